#include "collection/archive_entries.h"

#include <memory>
#include <utility>

#include "archive/archive_notes.h"
#include "cli/console.h"
#include "text/format.h"
#include "text/names.h"

namespace collection {

std::string entryName(const std::string& archivePath, const std::string& entry) {
  return archivePath + ":" + entry;
}

ArchiveReading readArchive(d88::ByteSource& file, const std::string& path,
                           const EntryVisit& visit) {
  ArchiveReading reading;
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(file, archive::kProgramBounds, nullptr, path);
  if (reader == nullptr) return reading;
  reading.isArchive = true;
  reading.path = path;
  for (;;) {
    archive::Entry entry;
    const archive::EntryStatus status = reader->next(&entry);
    const std::string name = entryName(path, entry.name);
    switch (status) {
      case archive::EntryStatus::kEntry: visit(name, std::move(entry.bytes)); break;
      case archive::EntryStatus::kPassedOver:
        entry.name = name;
        reading.passedOver.push_back(std::move(entry));
        break;
      case archive::EntryStatus::kDamaged:
        reading.damaged = true;
        reading.fault = std::move(entry);
        return reading;
      case archive::EntryStatus::kEnd: return reading;
    }
  }
}

namespace {

void say(std::FILE* stream, const archive::NoteText& note) {
  cli::writeMessage(stream, note.english.c_str(), note.japanese.c_str());
}

}  // namespace

bool sayArchiveNotes(const ArchiveReading& reading, const char* program, std::FILE* stream) {
  bool failed = reading.damaged;
  for (const archive::Entry& entry : reading.passedOver) {
    say(stream, archive::passedOverNote(program, text::printableName(entry.name), entry));
    failed = failed || archive::leavesDumpUnread(entry.problem);
  }
  if (reading.damaged) {
    say(stream, archive::damageNote(program, text::printableName(reading.path), reading.fault));
  }
  return failed;
}

}  // namespace collection
