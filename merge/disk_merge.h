// Building the most complete copy of each disk of the set from several dumps:
// every sector is taken from the best copy any dump holds of it.
//
// A copy is good when it is found by the reader, holds the whole of its nominal
// size (128 << N) and carries no read error mark (status kStatusGood; a deleted
// mark alone is no error). Good copies beat all others. Among good copies that
// differ (in their data or their deleted mark), the one most sources agree on
// wins, a tie going to the earliest source. When no copy is good, the fullest
// one stays, with its marks: the longest, then one without an error mark, then
// the earliest.
//
// Within one track of one source only the first record of each ID counts, as
// only that one is ever found by the reader; later records of the same ID, and
// records past one whose record count is 0, are left out and listed as skipped.
//
// A failure to read ends what a source gives of its disk: the copies it read
// before the fault serve, and nothing from the fault on; the other sources give
// the rest.
//
// A sector that no source holds a good copy of, and that several captures
// kept with their readings, is rebuilt from all their readings together, as
// a capture's decoding rebuilds one from its own (merge/pooled_rebuild.h).
#ifndef MERGE_DISK_MERGE_H_
#define MERGE_DISK_MERGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "d88/disk_writer.h"
#include "flux/capture_report.h"

namespace merge {

// A merge takes at most this many records of a track from each source: a
// standard track holds 16, and the lookups that read a track's copies cost the
// square of its records.
constexpr std::int32_t kMaxRecordsPerTrack = 64;

// A merged disk holds at most this many bytes, header included: several times
// any floppy, and far less than d88::kMaxBuiltDiskSize, so that a merge of
// hostile images stays small.
constexpr std::int64_t kMaxMergedDiskSize = std::int64_t{16} << 20;

// One dump: an open image, named for the reports, with the sectors its
// capture's decoding rebuilt, and those it kept without a good copy with
// their readings, when it is a capture.
struct Input {
  std::string name;
  d88::D88Image* image = nullptr;
  std::vector<d88::RebuiltSector> rebuilt;
  std::vector<d88::UnreadSector> unread;
};

// A disk of the set as one input holds it.
struct Source {
  std::int32_t input = 0;  // index into the inputs
  std::int32_t disk = 0;   // the disk's index in that input's image
  d88::DiskView view;      // its header, read once
};

// A failure to read an input, met while the merge looked for the set's disks:
// the disk takes no part.
struct InputFault {
  std::int32_t input = 0;   // index into the inputs
  std::int32_t disk = 0;    // the disk's index in that input's image
  std::int32_t track = -1;  // the track whose reading failed, or -1 for the disk's header
  d88::ReadFault fault;
};

// A failure to read a source of a merged disk: nothing of that source is taken
// from the fault on.
struct SourceFault {
  std::int32_t source = 0;  // index into MergedDisk::sources
  std::int32_t track = 0;
  d88::ReadFault fault;
};

// The quality of one copy of a sector, best first.
enum class CopyQuality {
  kGood,
  kMarked,  // whole, but with a read error mark
  kShort,   // less data than its nominal size, marked or not
};

// What the merge kept for one sector, and what the other sources held of it.
struct SectorChoice {
  std::int32_t source = 0;                    // index into MergedDisk::sources of the copy kept
  CopyQuality quality = CopyQuality::kShort;  // of the copy kept
  // The sources whose good copies hold the kept data (the kept source first),
  // and those whose good copies hold other data.
  std::vector<std::int32_t> agreeing;
  std::vector<std::int32_t> differing;
  // Every source that holds a copy, in source order.
  std::vector<std::int32_t> holders;
  // The sources of `agreeing` whose copy a capture's decoding rebuilt, each
  // with how it was rebuilt.
  struct RebuiltCopy {
    std::int32_t source = 0;
    text::Finding how;
  };
  std::vector<RebuiltCopy> rebuilt;
  // When no source held a good copy and the readings of several captures
  // rebuilt it together, its CRC holding: the sources whose readings it was
  // rebuilt from, and how (each origin's `dump` is 1 + the source's index).
  std::vector<std::int32_t> pooledFrom;
  flux::Rebuilt pooled;
};

// True when the copy kept is good and every good copy that agrees with it was
// rebuilt, or the readings of several captures rebuilt it: no dump read the
// sector right at once.
bool rebuiltOnly(const SectorChoice& choice);

// Why a record of a source takes no part in the merge.
enum class SkipReason {
  kDuplicateId,  // an earlier record of the track has the same ID
  kUnreachable,  // a lookup of its ID ends before it (a record count of 0)
  kPastLimit,    // it lies past kMaxRecordsPerTrack records
};

struct SkippedRecord {
  std::int32_t source = 0;
  std::int32_t track = 0;
  std::int32_t position = 0;  // in the source's track, in file order
  d88::SectorId id = {0, 0, 0, 0};
  SkipReason reason = SkipReason::kDuplicateId;
};

// One disk of the set, merged.
struct MergedDisk {
  std::int32_t row = 0;  // the disk's row in diskset::kDiskLabels: 0 for disk A
  // Where the disk was found: by input, then by disk index.
  std::vector<Source> sources;
  // The merged disk, and for each of its records, in the same places, what was
  // chosen for it.
  d88::DiskContent content;
  std::vector<SectorChoice> choices[d88::kTrackCount];
  std::vector<SkippedRecord> skipped;
  std::vector<SourceFault> readFaults;  // at most one a source
  // The disk would pass kMaxMergedDiskSize: the tracks from this one on are
  // left empty. -1 when every track is merged.
  std::int32_t tooLargeFromTrack = -1;
};

// The merged disks, in set order (disk A first), one for each disk of the set
// that any input holds, and in *unread (when given) the disks whose header or
// label could not be read. Each input's image must be open; the merge selects
// its disks in turn and leaves no particular one selected.
std::vector<MergedDisk> mergeInputs(const std::vector<Input>& inputs,
                                    std::vector<InputFault>* unread = nullptr);

// The choice kept for sector (c, h, r, n) of `track`, or nullptr when no source
// holds it.
const SectorChoice* findChoice(const MergedDisk& disk, std::int32_t track, const d88::SectorId& id);

// The merged disks as one D88 image, in order, into *image. False when a disk
// cannot be stored (appendDisk's result in *result), with *image then empty.
bool buildImage(const std::vector<MergedDisk>& disks, std::vector<std::uint8_t>* image,
                d88::WriteResult* result);

}  // namespace merge

#endif  // MERGE_DISK_MERGE_H_
