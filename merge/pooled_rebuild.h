// A sector that no dump holds a good copy of, rebuilt from the readings that
// every capture among the dumps kept of it: the same vote, search and bound
// as within one capture, over the readings of all of them.
#ifndef MERGE_POOLED_REBUILD_H_
#define MERGE_POOLED_REBUILD_H_

#include <cstdint>
#include <vector>

#include "d88/disk_writer.h"
#include "merge/disk_merge.h"

namespace merge {

// Rebuilds the sector of `record` on `track` from the readings the captures
// of `sources` kept of it, when at least two of them kept some: at most
// flux::kMaxReadings readings, shared out among the captures, each counted as
// one of flux::kMaxWaysTried ways, then a vote and a search within what is
// left. When its CRC holds, *record holds the sector rebuilt, good, and
// *choice says from which sources and how; else neither changes.
bool rebuildPooled(const std::vector<Input>& inputs, const std::vector<Source>& sources,
                   std::int32_t track, SectorChoice* choice, d88::RecordContent* record);

}  // namespace merge

#endif  // MERGE_POOLED_REBUILD_H_
