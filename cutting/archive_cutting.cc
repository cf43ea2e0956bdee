/*
 * Cuts every disk image found inside an archive into a file sink. cutImage hands cutIfArchive to
 * cutImageFile as the step tried before the file is read as an image. When that step opens an
 * archive, cutArchive pulls the entries one at a time, and cutEntry opens each as a dump in memory
 * and runs cutDisks on it. One entry that fails makes the whole status 1 without stopping the
 * rest; damage to the archive ends the loop.
 */
#include "cutting/archive_cutting.h"

#include <memory>
#include <string>
#include <utility>

#include "archive/archive_notes.h"
#include "cutting/cutter.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "text/names.h"

namespace cutting {

namespace {

void say(const CutEvents& events, text::Finding note) {
  if (!events) return;
  CutEvent event;
  event.kind = CutEvent::Kind::kNote;
  event.finding = std::move(note);
  events(event);
}

// Cuts the disks of one entry's image: the exit status as cutDisks gives it.
int cutEntry(const char* archiveName, archive::Entry& entry, output::FileSink& sink,
             const CutEvents& events) {
  const std::string name = text::printableName(entry.name);
  d88::D88Image image;
  diskset::DumpOpening opening;
  if (!diskset::openDump(image, std::make_unique<d88::OwnedMemorySource>(std::move(entry.bytes)),
                         &opening)) {
    say(events, text::Finding("d88cut: %s: %s holds no disk image\n", archiveName, name));
    // An entry that opens as no dump counts as no failure, so a text file among the images leaves
    // the status at 0.
    return 0;
  }
  const std::string imageName = std::string(archiveName) + ":" + name;
  // The origin only borrows the characters of `name`, which must therefore live until cutDisks
  // returns.
  const EntryOrigin origin{archiveName, name.c_str()};
  return cutDisks(image, imageName.c_str(), sink, events, &origin);
}

}  // namespace

namespace {

bool cutIfArchive(d88::FileSource& file, const char* path, output::ProtectedFile& keep,
                  const CutEvents& events, int* status) {
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(file, archive::kProgramBounds, nullptr, path);
  // `keep` is moved from only past this point, because on false the caller goes on to use it.
  if (reader == nullptr) return false;
  output::WorkingFolderSink folder(std::move(keep));
  *status = cutArchive(*reader, path, folder, events);
  return true;
}

}  // namespace

// Here, beside the archives' cutting, so that only a program that cuts archives
// links libarchive.
int cutImage(d88::D88Image& image, const char* path, const CutEvents& events) {
  return cutImageFile(image, path, events, cutIfArchive);
}

int cutArchive(archive::ArchiveReader& reader, const char* archiveName, output::FileSink& sink,
               const CutEvents& events) {
  int status = 0;
  for (;;) {
    archive::Entry entry;
    switch (reader.next(&entry)) {
      case archive::EntryStatus::kEnd: return status;
      case archive::EntryStatus::kDamaged:
        say(events, archive::damageNote("d88cut", archiveName, entry));
        return 1;
      case archive::EntryStatus::kPassedOver:
        say(events,
            archive::passedOverNote(
                "d88cut", std::string(archiveName) + ":" + text::printableName(entry.name), entry));
        // Not every entry passed over is a failure: only a problem that leaves a dump unread
        // raises the status.
        if (archive::leavesDumpUnread(entry.problem)) status = 1;
        break;
      case archive::EntryStatus::kEntry:
        if (cutEntry(archiveName, entry, sink, events) != 0) status = 1;
        break;
    }
  }
}

}  // namespace cutting
