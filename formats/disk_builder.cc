#include "formats/disk_builder.h"

#include <cstdio>
#include <utility>

#include "d88/d88_image.h"
#include "text/format.h"

namespace formats {

bool DiskBuilder::beginTrack(std::int32_t cylinder, std::int32_t head, std::string* reason) {
  if (head < 0 || head > 1) {
    *reason = text::format("cylinder %d has head %d; a disk has heads 0 and 1",
                           static_cast<int>(cylinder), static_cast<int>(head));
    return false;
  }
  const std::int32_t track = 2 * cylinder + head;
  if (cylinder < 0 || track >= d88::kTrackCount) {
    *reason = text::format("cylinder %d lies past the %d tracks of a D88 disk",
                           static_cast<int>(cylinder), static_cast<int>(d88::kTrackCount));
    return false;
  }
  if (begun_[static_cast<std::size_t>(track)]) {
    *reason = text::format("cylinder %d head %d comes a second time", static_cast<int>(cylinder),
                           static_cast<int>(head));
    return false;
  }
  begun_[static_cast<std::size_t>(track)] = true;
  track_ = track;
  trackBytes_ = 0;
  return true;
}

bool DiskBuilder::addRecord(d88::RecordContent record, std::string* reason) {
  if (track_ < 0) {
    *reason = "a sector comes before any track";
    return false;
  }
  std::vector<d88::RecordContent>& records = disk_.tracks[track_];
  const std::int64_t size = d88::kSectorHeaderSize + static_cast<std::int64_t>(record.data.size());
  // The reader walks a track's records only so far: a record past that bound
  // could never be read.
  if (static_cast<std::int64_t>(records.size()) + 1 > d88::kMaxWalkRecords - 1 ||
      trackBytes_ >= d88::kMaxWalkBytes) {
    *reason =
        text::format("track %d holds more than the D88 reader walks", static_cast<int>(track_));
    return false;
  }
  if (diskBytes_ + size > d88::kMaxBuiltDiskSize) {
    *reason = text::format("the disk would pass %lld bytes",
                           static_cast<long long>(d88::kMaxBuiltDiskSize));
    return false;
  }
  trackBytes_ += size;
  diskBytes_ += size;
  records.push_back(std::move(record));
  return true;
}

void DiskBuilder::build(std::vector<std::uint8_t>* image) const {
  image->clear();
  // Within the bounds checked as the records came, the writer cannot refuse.
  d88::appendDisk(disk_, image);
}

}  // namespace formats
