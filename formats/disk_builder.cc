/*
 * Collects sector records track by track and turns them into one D88 disk image. A reader begins a
 * track, adds that track's records in the order it meets them, repeats this for further tracks,
 * then builds. A refusal comes with a reason and leaves the records collected before it as they
 * were, so a reader that stops early can still build what it has.
 */
#include "formats/disk_builder.h"

#include <cstdio>
#include <utility>

#include "d88/d88_image.h"

namespace formats {

// Within these bounds the D88 reader walks every record of a track, and the
// writer stores every disk.
static_assert(d88::kMaxConvertedTrackSize < d88::kMaxWalkBytes &&
                  d88::kMaxConvertedTrackSize / d88::kSectorHeaderSize < d88::kMaxWalkRecords - 1,
              "a converted track lies within the reader's walk");
static_assert(d88::kMaxConvertedDiskSize <= d88::kMaxBuiltDiskSize,
              "a converted disk is one the writer stores");

bool DiskBuilder::beginTrack(std::int32_t cylinder, std::int32_t head, text::Finding* reason) {
  if (head < 0 || head > 1) {
    *reason = text::Finding("cylinder %d has head %d; a disk has heads 0 and 1", cylinder, head);
    return false;
  }
  // Heads alternate within a cylinder: cylinder 3 head 1 is track 7.
  const std::int32_t track = 2 * cylinder + head;
  if (cylinder < 0 || track >= d88::kTrackCount) {
    *reason = text::Finding("cylinder %d lies past the %d tracks of a D88 disk", cylinder,
                            d88::kTrackCount);
    return false;
  }
  if (begun_[static_cast<std::size_t>(track)]) {
    *reason = text::Finding("cylinder %d head %d comes a second time", cylinder, head);
    return false;
  }
  begun_[static_cast<std::size_t>(track)] = true;
  track_ = track;
  // The size limit is per track, so the count starts again from zero.
  trackBytes_ = 0;
  return true;
}

bool DiskBuilder::addRecord(d88::RecordContent record, text::Finding* reason) {
  if (track_ < 0) {
    *reason = text::Finding("a sector comes before any track");
    return false;
  }
  // A record costs its header as well as its data. Testing before adding keeps trackBytes_ within
  // the limit, and a refused record changes no count.
  const std::int64_t size = d88::kSectorHeaderSize + static_cast<std::int64_t>(record.data.size());
  if (trackBytes_ + size > d88::kMaxConvertedTrackSize) {
    *reason = text::Finding("track %d would hold more than the %lld bytes of any floppy's track",
                            track_, static_cast<long long>(d88::kMaxConvertedTrackSize));
    return false;
  }
  trackBytes_ += size;
  std::vector<d88::RecordContent>& records = disk_.tracks[track_];
  records.push_back(std::move(record));
  return true;
}

void DiskBuilder::build(std::vector<std::uint8_t>* image) const {
  image->clear();
  // Within the bounds checked as the records came, the writer cannot refuse.
  d88::appendDisk(disk_, image);
}

}  // namespace formats
