// The short verdict d88info prints on several images: for each disk of the set
// found more than once, what a merge of its copies makes of each of its files
// (judged in verdict/merged_disk_verdicts.h).
#ifndef D88INFO_MERGED_REPORT_H_
#define D88INFO_MERGED_REPORT_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report/disk_report.h"

namespace d88info {

// Writes the merged verdicts on the images opened from `paths` (in the same
// order) to `out`, merging once an image named a second time.
void reportMergedVerdicts(const std::vector<std::string>& paths,
                          const std::vector<std::unique_ptr<report::OpenedImage>>& images,
                          std::FILE* out);

}  // namespace d88info

#endif  // D88INFO_MERGED_REPORT_H_
