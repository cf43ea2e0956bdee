/*
 * Merges the inputs, passes over disks with a single source and pairs each remaining disk with the
 * verdicts on its files.
 */
#include "verdict/merged_disk_verdicts.h"

#include <utility>

namespace verdict {

std::vector<MergedDiskVerdict> judgeMergedDisks(const std::vector<merge::Input>& inputs) {
  std::vector<MergedDiskVerdict> verdicts;
  for (merge::MergedDisk& disk : merge::mergeInputs(inputs)) {
    if (disk.sources.size() < 2) continue;
    // Judged before the disk is moved into the result, which would empty it.
    std::vector<MergedFile> files = judgeMergedFiles(disk);
    verdicts.push_back({std::move(disk), std::move(files)});
  }
  return verdicts;
}

}  // namespace verdict
