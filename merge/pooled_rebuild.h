// A sector that no dump holds a good copy of, rebuilt from the readings that
// every capture among the dumps kept of it: the same vote, search and bound
// as within one capture, over the readings of all of them.
#ifndef MERGE_POOLED_REBUILD_H_
#define MERGE_POOLED_REBUILD_H_

#include <cstdint>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/disk_writer.h"
#include "flux/capture_report.h"
#include "merge/disk_merge.h"

namespace merge {

// What the readings of several captures gave of one sector together.
struct PooledSector {
  bool rebuilt = false;
  std::vector<std::uint8_t> data;  // without its CRC
  bool deleted = false;
  // How, each origin's `dump` 1 + the index of its capture in the list given.
  flux::Rebuilt how;
  std::vector<std::size_t> gave;  // the captures whose readings were taken, in order
};

// The sector rebuilt from the readings `kept` (one a capture; null where a
// capture kept none), when at least two captures kept some: at most
// flux::kMaxReadings readings, shared out among the captures one at a time,
// each counted as one of flux::kMaxWaysTried ways, then a vote and a search
// within what is left, proven by the CRC.
PooledSector rebuildTogether(const std::vector<const d88::UnreadSector*>& kept);

// Rebuilds the sector of `record` on `track` from the readings the captures
// of `sources` kept of it, as rebuildTogether does. When its CRC holds, *record holds the sector
// rebuilt, good, and *choice says from which sources and how; else neither changes.
bool rebuildPooled(const std::vector<Input>& inputs, const std::vector<Source>& sources,
                   std::int32_t track, SectorChoice* choice, d88::RecordContent* record);

}  // namespace merge

#endif  // MERGE_POOLED_REBUILD_H_
