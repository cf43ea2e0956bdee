// What the merging harnesses check of a merge: every file's verdict names each
// source, the merged disks build, and read back each is the disk of the set
// it was merged as, with every record of its tracks.
#ifndef FUZZ_MERGE_CHECK_H_
#define FUZZ_MERGE_CHECK_H_

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "diskset/disk_plan.h"
#include "fuzz/fuzz_support.h"
#include "merge/disk_merge.h"
#include "verdict/merged_sources.h"

namespace fuzz {

inline void checkMerge(const std::vector<merge::Input>& inputs) {
  const std::vector<merge::MergedDisk> disks = merge::mergeInputs(inputs);
  for (const merge::MergedDisk& disk : disks) {
    for (const verdict::FileSources& sources : verdict::fileSources(disk)) {
      if (sources.sectorsFrom.size() != disk.sources.size()) std::abort();
    }
  }
  std::vector<std::uint8_t> built;
  d88::WriteResult result;
  if (!merge::buildImage(disks, &built, &result)) std::abort();
  d88::D88Image merged;
  openInput(merged, built.data(), built.size());
  if (merged.diskCount() != static_cast<std::int32_t>(disks.size())) std::abort();
  std::vector<std::uint8_t> label(static_cast<std::size_t>(diskset::kLabelSector.maxBytes));
  static std::vector<d88::SectorRecord> records(static_cast<std::size_t>(d88::kMaxWalkRecords));
  for (std::size_t i = 0; i < disks.size(); ++i) {
    if (!diskset::selectSetDisk(merged, static_cast<std::int32_t>(i))) std::abort();
    const diskset::DiskLabel* row = diskset::readLabel(merged, label.data()).row;
    if (row != &diskset::kDiskLabels[disks[i].row]) std::abort();
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      const d88::TrackWalk walk = merged.walkTrack(t, records.data(), d88::kMaxWalkRecords);
      const std::size_t held = disks[i].content.tracks[t].size();
      if (held !=
          (walk.end == d88::WalkEnd::kTrackAbsent ? 0 : static_cast<std::size_t>(walk.records))) {
        std::abort();
      }
    }
  }
}

}  // namespace fuzz

#endif  // FUZZ_MERGE_CHECK_H_
