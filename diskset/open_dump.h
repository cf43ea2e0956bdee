// Opening a dump of the set, whatever the format it was saved in: every format
// bids over the file, and the readings are tried from the highest bid down; D88
// first when it holds a disk of the set, as it always has.
#ifndef DISKSET_OPEN_DUMP_H_
#define DISKSET_OPEN_DUMP_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "d88/disk_writer.h"
#include "text/finding.h"

namespace diskset {

// A format a dump may come in, D88 among them. Each bids over the source (how
// sure it is, d88::kBid...) and reads it into one D88 disk in memory.
struct DumpFormat {
  const char* name;
  // `asD88` is the same source opened as D88, which D88's own bid looks at.
  int (*bid)(d88::ByteSource& source, d88::D88Image& asD88);
  d88::ConvertedDump (*read)(d88::ByteSource& source);
};

// D88's bids: a disk of the set in it outbids every other format; a file its
// disks fill exactly outbids a signature whose reading finds no disk of the
// set; any other file that opens as D88 is D88 when nothing else reads it.
constexpr int kBidD88SetDisk = 1000;
constexpr int kBidD88WholeFile = 150;
constexpr int kBidD88AnyFile = 1;

// Every format, D88 first; among equal bids the earlier row is read first.
extern const DumpFormat kDumpFormats[];
extern const std::int32_t kDumpFormatCount;

// What one run may build in memory, in all, from the dumps it opens: the disks
// converted from other formats (D88 files are read where they lie). A disk
// converted holds at most d88::kMaxConvertedDiskSize.
constexpr std::int64_t kMaxBuiltPerRun = std::int64_t{64} << 20;

// The bytes a run has yet to build; shared by every openDump of one run.
class BuildBudget {
 public:
  explicit BuildBudget(std::int64_t limit = kMaxBuiltPerRun) : limit_(limit), left_(limit) {}
  // True, taking them, when `bytes` fit in what is left.
  bool take(std::int64_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  std::int64_t limit() const { return limit_; }

 private:
  std::int64_t limit_;
  std::int64_t left_;
};

// "the disks built from the dumps would pass 64 MiB, the most one run builds":
// what a program says of the dump that passes the budget.
text::Finding overBudgetFinding(const BuildBudget& budget);

// How a dump was opened.
struct DumpOpening {
  // The format the image was converted from, or nullptr for a D88 image read
  // as it stands.
  const char* format = nullptr;
  d88::DumpFindings found;     // what the conversion found
  text::Finding stopped;       // why it stopped early, or none
  std::int64_t imageSize = 0;  // a conversion's D88 bytes
  // What the run's BuildBudget is charged for it: the D88 bytes, and the
  // readings a capture hands on for a merge (found.unread).
  std::int64_t heldBytes = 0;
  // A failure to read the file while another format read it: the file is then
  // read as D88 alone.
  d88::ReadFault readFault;
  // A part of the dump that failed to read while the rest was (a stream file
  // of a set, whose track is missing), as d88::ConvertedDump::partFault; the
  // run fails with it said.
  text::Finding partFault;
  bool capture = false;  // the format is a flux capture's
  // The formats whose bid was a signature's but whose reading was not taken,
  // each with what it said, in the order they were read.
  struct Passed {
    const char* format;
    text::Finding said;
  };
  std::vector<Passed> passedOver;
  // True when the disk converted would pass the run's BuildBudget: it is not
  // kept, and the image stays the file read as D88.
  bool overBudget = false;
};

// What keeping the image opened from an archive entry of `entryBytes` costs
// the run beside the disk built: nothing when it was converted (the disk built
// stands for it), else the entry itself, held whole while its image is read.
// Every program charges it to the same BuildBudget, as a disk built, so that
// d88info --set promises what d88merge holds.
inline std::int64_t heldEntryBytes(const DumpOpening& opening, std::int64_t entryBytes) {
  return opening.format == nullptr && !opening.overBudget ? entryBytes : 0;
}

// An archive entry's bytes as a source to keep: no room past them, where the
// budget can hold them at all.
std::unique_ptr<d88::ByteSource> heldEntry(std::vector<std::uint8_t> bytes);

// True when some disk of the open image carries a label of the set.
bool holdsSetDisk(d88::D88Image& image);

// Opens `file` in `image` as D88, then reads it through the formats of
// kDumpFormats from the highest bid down: the first reading that holds a disk of
// the set is taken; when none does, the highest bid of a signature, if it
// outbids D88, and else D88. A read failure ends the search with the file read
// as D88. *opening says which, what was passed over, and any read failure.
// A disk converted is charged to *budget, when given. Not done, with the reader
// closed, when the file cannot be read as D88 (as D88Image::openSource).
d88::ReadOutcome openDump(d88::D88Image& image, std::unique_ptr<d88::ByteSource> file,
                          DumpOpening* opening, BuildBudget* budget = nullptr);

}  // namespace diskset

#endif  // DISKSET_OPEN_DUMP_H_
