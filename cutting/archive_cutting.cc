#include "cutting/archive_cutting.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cli/console.h"
#include "cli/standard_output.h"
#include "cutting/cutter.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "text/names.h"

namespace cutting {

namespace {

int mib(std::int64_t bytes) { return static_cast<int>(bytes >> 20); }

void reportPassedOver(const char* archiveName, const archive::Entry& entry) {
  const std::string name = text::printableName(entry.name);
  const char* entryName = name.c_str();
  cli::flushStandardOutput();
  switch (entry.problem) {
    case archive::Problem::kTooLarge:
      cli::printMessage(stderr,
                        "d88cut: %s: %s is passed over: it expands past %d MiB, the most one "
                        "entry may\n",
                        archiveName, entryName, mib(archive::kMaxEntryBytes));
      break;
    case archive::Problem::kArchiveTooLarge:
      cli::printMessage(stderr,
                        "d88cut: %s: %s and the rest of the archive are passed over: it "
                        "expands past %d MiB, the most one archive may\n",
                        archiveName, entryName, mib(archive::kMaxArchiveBytes));
      break;
    case archive::Problem::kNestedArchive:
      cli::printMessage(stderr,
                        "d88cut: %s: %s is passed over: an archive inside an archive; unpack "
                        "it first\n",
                        archiveName, entryName);
      break;
    case archive::Problem::kEncrypted:
      cli::printMessage(stderr, "d88cut: %s: %s is passed over: it is encrypted\n", archiveName,
                        entryName);
      break;
    default:
      cli::printMessage(stderr, "d88cut: %s: %s is passed over: it cannot be read (%s)\n",
                        archiveName, entryName, text::printableText(entry.detail).c_str());
      break;
  }
}

void reportDamaged(const char* archiveName, const archive::Entry& entry) {
  cli::flushStandardOutput();
  if (entry.problem == archive::Problem::kReadFailure) {
    cli::printMessage(stderr,
                      "d88cut: %s: cannot read the file at offset %lld: %s; the rest of the "
                      "archive is not read\n",
                      archiveName, static_cast<long long>(entry.fault.offset),
                      d88::readErrorText(entry.fault.cause));
  } else if (entry.detail.empty()) {
    cli::printMessage(stderr, "d88cut: %s: the archive is damaged; the rest of it is not read\n",
                      archiveName);
  } else {
    cli::printMessage(stderr,
                      "d88cut: %s: the archive is damaged (%s); the rest of it is not read\n",
                      archiveName, text::printableText(entry.detail).c_str());
  }
}

// Cuts the disks of one entry's image: the exit status as cutDisks gives it.
int cutEntry(const char* archiveName, archive::Entry& entry, output::FileSink& sink) {
  const std::string name = text::printableName(entry.name);
  d88::D88Image image;
  diskset::DumpOpening opening;
  if (!diskset::openDump(image, std::make_unique<d88::OwnedMemorySource>(std::move(entry.bytes)),
                         &opening)) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88cut: %s: %s holds no disk image\n", archiveName, name.c_str());
    return 0;
  }
  const std::string imageName = std::string(archiveName) + ":" + name;
  const EntryOrigin origin{archiveName, name.c_str()};
  return cutDisks(image, imageName.c_str(), sink, &origin);
}

}  // namespace

namespace {

bool cutIfArchive(d88::FileSource& file, const char* path, output::ProtectedFile& keep,
                  int* status) {
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(file, nullptr, path);
  if (reader == nullptr) return false;
  output::WorkingFolderSink folder(std::move(keep));
  *status = cutArchive(*reader, path, folder);
  return true;
}

}  // namespace

// Here, beside the archives' cutting, so that only a program that cuts archives
// links libarchive.
int cutImage(d88::D88Image& image, const char* path) {
  return cutImageFile(image, path, cutIfArchive);
}

int cutArchive(archive::ArchiveReader& reader, const char* archiveName, output::FileSink& sink) {
  int status = 0;
  for (;;) {
    archive::Entry entry;
    switch (reader.next(&entry)) {
      case archive::EntryStatus::kEnd: return status;
      case archive::EntryStatus::kDamaged: reportDamaged(archiveName, entry); return 1;
      case archive::EntryStatus::kPassedOver: reportPassedOver(archiveName, entry); break;
      case archive::EntryStatus::kEntry:
        if (cutEntry(archiveName, entry, sink) != 0) status = 1;
        break;
    }
  }
}

}  // namespace cutting
