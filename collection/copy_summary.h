// What a run over a collection keeps of each copy of a disk of the set: per file
// its verdict, and per sector of its run a digest and whether the copy is good.
// The image itself is closed once this is taken.
#ifndef COLLECTION_COPY_SUMMARY_H_
#define COLLECTION_COPY_SUMMARY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "verdict/file_verdict.h"

namespace collection {

// One sector of a file's run in one copy.
struct SectorDigest {
  std::uint64_t first = 0;  // two digests of its data and deleted mark, told apart
  std::uint64_t second = 0;
  bool good = false;     // found, whole, without a read-error mark
  bool rebuilt = false;  // good, and rebuilt by a capture's decoding: read right at no time
  // Not good: the readings a capture kept of it, which a merge pools with
  // other captures' (null when none were kept).
  std::shared_ptr<const d88::UnreadSector> readings;
};

struct FileCopy {
  std::string name;
  std::int32_t length = 0;
  verdict::Outcome outcome = verdict::Outcome::kSkipped;
  std::vector<SectorDigest> sectors;  // the run's sectors, in run order
};

struct DiskCopy {
  std::int32_t row = 0;   // in diskset::kDiskLabels
  std::int32_t disk = 0;  // the disk's index in its image
  std::vector<FileCopy> files;
};

// The disks of the set in the open image, in disk order, summarised. The image's
// source holds `sourceSize` bytes; `found` says, of a capture, which sectors its
// decoding rebuilt and which it kept without a good copy, with their readings.
// *readFault, when given, holds the first failure to read a part of the image
// on the way.
std::vector<DiskCopy> summariseDisks(d88::D88Image& image, std::int64_t sourceSize,
                                     const d88::DumpFindings& found,
                                     d88::ReadFault* readFault = nullptr);

// True when the dump opened as `opening` says looks like a disk image at all:
// some format read it, reading it failed, or it holds disks whose headers all
// lie whole within the file. Many a text file passes for a D88 disk whose size
// runs far past the file's end: in a collection, it is none.
bool looksLikeImage(d88::D88Image& image, const diskset::DumpOpening& opening,
                    std::int64_t sourceSize);

}  // namespace collection

#endif  // COLLECTION_COPY_SUMMARY_H_
