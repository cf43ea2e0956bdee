// The images inside an archive as inputs of a run: each entry read in turn,
// named ARCHIVE:ENTRY, and what the archive passed over or where it broke off,
// as findings that whichever program reads it says.
#ifndef COLLECTION_ARCHIVE_ENTRIES_H_
#define COLLECTION_ARCHIVE_ENTRIES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "d88/byte_source.h"
#include "text/finding.h"

namespace collection {

// What an archive's reading passed over, and the fault it ended in: the
// reader's entries without their bytes, each named ARCHIVE:ENTRY.
struct ArchiveReading {
  bool isArchive = false;
  std::string path;  // the archive's
  std::vector<archive::Entry> passedOver;
  bool damaged = false;  // the archive could not be read to its end: `fault` says why
  archive::Entry fault;
};

// "ARCHIVE:ENTRY".
std::string entryName(const std::string& archivePath, const std::string& entry);

// When `file` (read from `path`) is an archive, hands each entry's name and
// bytes to `visit` in the archive's order, and says what was passed over and
// how the archive ended. Only one entry's bytes are held at a time.
using EntryVisit = std::function<void(const std::string& name, std::vector<std::uint8_t> bytes)>;
ArchiveReading readArchive(d88::ByteSource& file, const std::string& path, const EntryVisit& visit);

// How a run opens archives: readArchive, or none where they come unpacked (the
// page, whose second module unpacks them, and whose first must not hold
// libarchive).
using ArchiveOpener = ArchiveReading (*)(d88::ByteSource& file, const std::string& path,
                                         const EntryVisit& visit);

// What `reading` passed over and any fault it ended in, each a line led by
// `program` ("d88info"), in the archive's order.
std::vector<text::Finding> archiveNotes(const ArchiveReading& reading, const char* program);

// True when the archive ended in a fault or an entry that may hold a dump was
// left unread.
bool archiveFailed(const ArchiveReading& reading);

}  // namespace collection

#endif  // COLLECTION_ARCHIVE_ENTRIES_H_
