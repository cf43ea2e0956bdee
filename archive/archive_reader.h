// The images inside an archive (zip, lzh, 7z, tar, cab, ISO 9660, rar, cpio,
// and single files compressed with gzip, bzip2, xz, lzma or compress), each
// entry read into memory through libarchive. Nothing is ever extracted to disk:
// an entry's name is a name, not a path to follow.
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

// What a reader may expand, given by its caller: the programs give
// kProgramBounds, a test megabytes that show the same.
struct Bounds {
  std::int64_t entryBytes;    // one entry; a larger one is passed over
  std::int64_t archiveBytes;  // the archive, over all its entries read
};
// kMaxEntryBytes and kMaxArchiveBytes. The notes name the bound an entry passed.
extern const Bounds kProgramBounds;

// What next() found.
enum class EntryStatus {
  kEntry,       // a file entry, its bytes in Entry::bytes
  kPassedOver,  // a file entry not read, Entry::problem says why (too large, an archive inside...)
  kEnd,         // the archive ended cleanly
  kDamaged,  // the archive cannot be read on: Entry::problem says why, Entry::fault a read failure
};

// Why an entry was passed over or the archive stopped, worded by
// archive_notes.h.
// The page's scripts name these by their order (web/archive_reading.js).
enum class Problem {
  kNone,
  kTooLarge,          // the entry expands past Bounds::entryBytes
  kTooLargeWithDisk,  // the same, and a disk of the set is in what was read of it
  kArchiveTooLarge,   // the archive expands past Bounds::archiveBytes: this entry and the rest
  kNestedArchive,     // the entry is an archive itself, not opened
  kEncrypted,         // the entry is encrypted
  kUnreadable,        // libarchive cannot read this entry (an unsupported method, a bad check)
  kDamaged,           // the archive cannot be read on (kDamaged): libarchive's words in detail
  kReadFailure,       // reading the archive's file failed (kDamaged): Entry::fault says where
  // A tar ends where an entry does, without its end mark (kDamaged): perhaps
  // cut there, what followed lost. Entry::name is the last entry's.
  kEndsUnmarked,
};

// The kind of a failure libarchive reports (kUnreadable, kDamaged), told from
// its error number and, where that says too little, its words.
enum class Failure {
  kNone,
  kDamagedData,  // the data fails its checks or cannot be decoded
  kCutShort,     // the data ends before the entry or the archive does
  kWrongSize,    // the data expands to another size than its header says
  kUnsupported,  // a method or a variant libarchive does not read
};

struct Entry {
  // The entry's path inside the archive, its bytes as stored (Shift_JIS is
  // common), but for LHA's: written in CP932 by the archivers of DOS and
  // Windows, they arrive in UTF-8 where the system has a C.UTF-8 locale.
  std::string name;
  std::vector<std::uint8_t> bytes;  // kEntry: the whole entry
  d88::ReadFault fault;             // kDamaged by a failure to read the archive itself
  Problem problem = Problem::kNone;
  // libarchive's own words on an entry it cannot read or a damaged archive, or
  // empty, and the kind of failure they tell.
  std::string detail;
  Failure failure = Failure::kNone;
  // kTooLarge, kArchiveTooLarge: the bound the entry or the archive passed.
  std::int64_t bound = 0;
};

class ArchiveReader {
 public:
  // The archive in `file`, which must outlive the reader, or nullptr when
  // libarchive reads no archive in it. A D88 image holding a disk of the set is
  // never an archive, whatever its bytes look like, and a file is no archive
  // merely because it is not compressed: a single file counts only when a
  // compression filter was found. *format (when given) names the kind: "zip",
  // "lha", "7-Zip", "tar (gzip)", "gzip"... The entry of a single compressed
  // file is named after `archiveName` (a path or a name) without its
  // compression suffix, or "data" when no name is given. The entries are read
  // within `bounds`.
  static std::unique_ptr<ArchiveReader> open(d88::ByteSource& file, const Bounds& bounds,
                                             std::string* format = nullptr,
                                             const std::string& archiveName = std::string());

  virtual ~ArchiveReader() = default;
  // The next entry, in the archive's order. Folders and links are passed by in
  // silence; after kEnd or kDamaged every call returns the same again.
  virtual EntryStatus next(Entry* entry) = 0;
};

// The name of the single file a compressed file holds: the last part of
// `archiveName` less a compression suffix (.gz, .bz2, .xz, .lzma, .Z; .tgz and
// the like become .tar), or "data" when that leaves nothing.
std::string singleFileName(const std::string& archiveName);

}  // namespace archive

#endif  // ARCHIVE_ARCHIVE_READER_H_
