// The images inside an archive (zip, lzh, 7z, tar, cab, ISO 9660, and single
// files compressed with gzip, bzip2 or xz), each entry read into memory through
// libarchive. Nothing is ever extracted to disk: an entry's name is a name, not
// a path to follow.
#ifndef ARCHIVE_ARCHIVE_READER_H_
#define ARCHIVE_ARCHIVE_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"

namespace archive {

// What one entry may expand to: the largest dump any reader of the tool takes.
// A larger entry is passed over and named, whatever its header says its size is.
extern const std::int64_t kMaxEntryBytes;
// What one archive may expand to, over all its entries read: past it, the rest
// of the archive is passed over, so that a bomb costs no more than this.
extern const std::int64_t kMaxArchiveBytes;

// What next() found.
enum class EntryStatus {
  kEntry,       // a file entry, its bytes in Entry::bytes
  kPassedOver,  // a file entry not read, Entry::why says why (too large, an archive inside...)
  kEnd,         // the archive ended cleanly
  kDamaged,     // the archive cannot be read on: Entry::why says why, Entry::fault a read failure
};

struct Entry {
  std::string name;                 // the entry's path inside the archive, as stored
  std::vector<std::uint8_t> bytes;  // kEntry: the whole entry
  std::string why;                  // kPassedOver, kDamaged: in plain words
  d88::ReadFault fault;             // kDamaged by a failure to read the archive itself
};

class ArchiveReader {
 public:
  // The archive in `file`, which must outlive the reader, or nullptr when
  // libarchive reads no archive in it. A D88 image holding a disk of the set is
  // never an archive, whatever its bytes look like. *format (when given) names
  // the kind: "zip", "lha", "7-Zip", "tar (gzip)"...
  static std::unique_ptr<ArchiveReader> open(d88::ByteSource& file, std::string* format = nullptr);

  virtual ~ArchiveReader() = default;
  // The next entry, in the archive's order. Folders and links are passed by in
  // silence; after kEnd or kDamaged every call returns the same again.
  virtual EntryStatus next(Entry* entry) = 0;
};

}  // namespace archive

#endif  // ARCHIVE_ARCHIVE_READER_H_
