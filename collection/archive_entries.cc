/*
 * Walks an archive in its own order, handing each readable entry's bytes to a visitor at once and
 * gathering passed-over entries and any closing fault in an ArchiveReading. The notes and the
 * failure verdict come from that record alone, so they need neither the reader nor the file. A
 * file that no reader opens leaves isArchive false, which lets the caller read it as a plain dump.
 */
#include "collection/archive_entries.h"

#include <memory>
#include <utility>

#include "archive/archive_notes.h"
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
    // Built before the switch, because its cases move the entry away.
    const std::string name = entryName(path, entry.name);
    switch (status) {
      case archive::EntryStatus::kEntry: visit(name, std::move(entry.bytes)); break;
      case archive::EntryStatus::kPassedOver:
        entry.name = name;
        reading.passedOver.push_back(std::move(entry));
        break;
      case archive::EntryStatus::kDamaged:
        reading.damaged = true;
        // The fault keeps the entry's own name, and archiveNotes passes the archive's path with
        // it.
        reading.fault = std::move(entry);
        return reading;
      case archive::EntryStatus::kEnd: return reading;
    }
  }
}

std::vector<text::Finding> archiveNotes(const ArchiveReading& reading, const char* program) {
  std::vector<text::Finding> notes;
  for (const archive::Entry& entry : reading.passedOver) {
    notes.push_back(archive::passedOverNote(program, text::printableName(entry.name), entry));
  }
  if (reading.damaged) {
    notes.push_back(archive::damageNote(program, text::printableName(reading.path), reading.fault));
  }
  return notes;
}

bool archiveFailed(const ArchiveReading& reading) {
  bool failed = reading.damaged;
  for (const archive::Entry& entry : reading.passedOver) {
    failed = failed || archive::leavesDumpUnread(entry.problem);
  }
  return failed;
}

}  // namespace collection
