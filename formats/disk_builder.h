// The D88 disk a reader of another format builds, sector by sector, inside the
// bounds the D88 reader walks.
#ifndef FORMATS_DISK_BUILDER_H_
#define FORMATS_DISK_BUILDER_H_

#include <bitset>
#include <cstdint>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_format.h"
#include "d88/disk_writer.h"
#include "text/finding.h"

namespace formats {

class DiskBuilder {
 public:
  // Begins the track of `cylinder` and `head` (0 or 1), track index
  // 2 * cylinder + head: the records added next go into it. False, with the
  // reason in *reason, for a head past 1, an index past the D88 track table,
  // or a track begun before.
  bool beginTrack(std::int32_t cylinder, std::int32_t head, text::Finding* reason);

  // Adds a record to the track begun last. False, with the reason in *reason,
  // when no track is begun, or when the record would make its track hold more
  // than d88::kMaxConvertedTrackSize: the disk then stays within
  // d88::kMaxConvertedDiskSize, and each track within the D88 reader's walk.
  bool addRecord(d88::RecordContent record, text::Finding* reason);

  // Stores the records added so far as one D88 disk in *image, which is
  // replaced. A track without records is absent.
  void build(std::vector<std::uint8_t>* image) const;

 private:
  d88::DiskContent disk_;
  std::int32_t track_ = -1;
  std::bitset<d88::kTrackCount> begun_;
  std::int64_t trackBytes_ = 0;  // record bytes in the current track
};

// The sector size of size code n, 128 << n, for n 0..kMaxSizeCode.
constexpr std::int32_t kMaxSizeCode = 6;
constexpr std::int32_t sectorSize(std::int32_t n) { return 128 << n; }

}  // namespace formats

#endif  // FORMATS_DISK_BUILDER_H_
