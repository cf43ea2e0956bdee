// The files of a synthetic collection of dumps, as a collector keeps them: copies
// of the set's five disks, damaged copies, other disks, blank disks, disks of
// other geometries, dumps in the other formats and files that are no image.
// Every byte comes from the Rng handed in, so one seed gives one collection.
#ifndef TESTIMAGES_COLLECTION_IMAGES_H_
#define TESTIMAGES_COLLECTION_IMAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "testimages/d88_builder.h"

namespace collbuild {

using d88build::Bytes;

// splitmix64: small, fast, and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // 0 .. n-1, for n >= 1.
  int below(int n);
  // true `percent` times in 100.
  bool chance(int percent) { return below(100) < percent; }
  void fill(std::uint8_t* bytes, std::size_t count);

 private:
  std::uint64_t state_;
};

enum class Kind {
  kSetCopy,        // one disk of the set, complete
  kSetImage,       // the set's five disks in one image
  kDamagedCopy,    // one disk of the set as a bad dump gives it
  kOtherDisk,      // one to four disks of no set: other labels, other data
  kBlankDisk,      // a disk formatted and never written, or not even formatted
  kOtherGeometry,  // a disk of another geometry (2DD, 2HD, one side)
  kDump,           // a disk of the set in another format (raw, ImageDisk, TeleDisk, flux)
  kNotImage,       // text, random bytes, an empty file
};
constexpr int kKindCount = 8;

// The ways a damaged copy differs from the disk, one a copy.
enum class Harm {
  kMarked,     // sectors with a read error mark, read wrong
  kMissing,    // sectors not there
  kShort,      // sectors of 128 bytes
  kDiffering,  // sectors read wrong, no mark
  kDeleted,    // sectors with a deleted-data mark
  kDuplicate,  // a second record of the same ID, read wrong
  kTruncated,  // the file cut short
  kLabel,      // a byte of the label read wrong: the disk is not recognised
};
constexpr int kHarmCount = 8;
const char* harmName(Harm harm);

// The dump formats besides D88, in the order dumps take them.
constexpr int kDumpFormatCount = 6;
const char* dumpFormatName(int format);

struct MadeFile {
  Kind kind = Kind::kNotImage;
  std::string stem;       // a name a collector might give it, without extension
  std::string extension;  // with its dot
  std::string detail;     // the harm, the geometry, the format or what the bytes are
  int setDisk = -1;       // 0..4 for a copy or dump of one disk of the set
  Bytes bytes;
};

MadeFile setCopy(int row, Rng& rng);
MadeFile setImage(Rng& rng);
MadeFile damagedCopy(int row, Harm harm, Rng& rng);
MadeFile otherDisk(Rng& rng);
MadeFile blankDisk(Rng& rng);
MadeFile otherGeometry(Rng& rng);
// Disk `row` of the set in dump format `format` (0 .. kDumpFormatCount-1).
MadeFile setDump(int row, int format, Rng& rng);
MadeFile notImage(Rng& rng);

}  // namespace collbuild

#endif  // TESTIMAGES_COLLECTION_IMAGES_H_
