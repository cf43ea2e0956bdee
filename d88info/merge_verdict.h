// The short verdict d88info gives on several images: for each disk of the set
// found more than once, what a merge of its copies makes of each of its files.
#ifndef D88INFO_MERGE_VERDICT_H_
#define D88INFO_MERGE_VERDICT_H_

#include <cstdio>
#include <string>
#include <vector>

namespace d88info {

// Writes the merged verdicts on the images at `paths` to `out`, skipping those
// that cannot be opened (their reports say why) and any named a second time.
// False, with nothing written and the reason in *error, when the disks built
// from the dumps would pass the run's budget (diskset::BuildBudget).
bool reportMergedVerdicts(const std::vector<std::string>& paths, std::FILE* out,
                          std::string* error);

}  // namespace d88info

#endif  // D88INFO_MERGE_VERDICT_H_
