// The verdicts on several images at once: for each disk of the set that more
// than one of them holds, what a merge of its copies makes of each of its files.
#ifndef VERDICT_MERGED_DISK_VERDICTS_H_
#define VERDICT_MERGED_DISK_VERDICTS_H_

#include <vector>

#include "merge/disk_merge.h"
#include "verdict/merged_files.h"

namespace verdict {

struct MergedDiskVerdict {
  merge::MergedDisk disk;         // the disk merged from two or more sources
  std::vector<MergedFile> files;  // its files, in cutting order
};

// The disks of the set held by two or more of `inputs` (counting a disk an
// input holds twice as two), merged, in the order merge::mergeInputs gives them.
std::vector<MergedDiskVerdict> judgeMergedDisks(const std::vector<merge::Input>& inputs);

}  // namespace verdict

#endif  // VERDICT_MERGED_DISK_VERDICTS_H_
