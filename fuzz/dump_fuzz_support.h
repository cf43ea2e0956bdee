// What the harnesses of the other formats' readers share: the D88 image a
// reading built, walked track by track, must hold what the reading says.
#ifndef FUZZ_DUMP_FUZZ_SUPPORT_H_
#define FUZZ_DUMP_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "d88/disk_writer.h"

namespace fuzz {

// Walks every track of the disk in `dump.image`: one disk, within the built
// bound, every track walked to its record count, and as many records in all as
// the reading counted sectors.
inline void checkConvertedDump(const d88::ConvertedDump& dump) {
  static std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  if (dump.image.size() > static_cast<std::size_t>(d88::kMaxConvertedDiskSize)) std::abort();
  const d88::DumpFindings& found = dump.found;
  // A dump may hold more track records than a D88 disk has tracks: empty ones
  // past the table are read, counted and passed over.
  if (found.sectors < 0 || found.deleted > found.sectors || found.dataErrors > found.sectors ||
      found.tracks < 0) {
    std::abort();
  }
  d88::D88Image image;
  if (!image.openSource(
          std::make_unique<d88::MemorySource>(dump.image.data(), dump.image.size())) ||
      image.diskCount() != 1 || !image.selectDisk(0)) {
    std::abort();
  }
  std::int64_t walked = 0;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    const d88::TrackWalk walk = image.walkTrack(t, records.data(), d88::kMaxWalkRecords);
    if (walk.end == d88::WalkEnd::kTrackAbsent) continue;
    if (walk.end != d88::WalkEnd::kCountReached || walk.records == 0) std::abort();
    for (std::int32_t i = 0; i < walk.records; ++i) {
      const d88::SectorRecord& record = records[static_cast<std::size_t>(i)];
      if (record.id.n > 6 || record.dataSize != 128 << record.id.n) std::abort();
    }
    walked += walk.records;
  }
  if (walked != found.sectors) std::abort();
}

}  // namespace fuzz

#endif  // FUZZ_DUMP_FUZZ_SUPPORT_H_
