// Merges two images made of the input and checks the merged image: it builds,
// and read back it holds each merged disk, recognised as the same disk of the
// set, with every record of its tracks.
//
// An input that starts with "MRG2" and a le32 length L holds the two images
// back to back, the first L bytes long; any other input is merged with its own
// first half.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "diskset/disk_plan.h"
#include "fuzz/fuzz_support.h"
#include "merge/disk_merge.h"
#include "merge/file_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  const std::uint8_t* first = data;
  std::size_t firstSize = size;
  const std::uint8_t* second = data;
  std::size_t secondSize = size / 2;
  if (size >= 8 && std::memcmp(data, "MRG2", 4) == 0) {
    const std::size_t length = std::min<std::size_t>(d88::decodeLe32(data + 4), size - 8);
    first = data + 8;
    firstSize = length;
    second = first + length;
    secondSize = size - 8 - length;
  }
  d88::D88Image images[2];
  fuzz::openInput(images[0], first, firstSize);
  fuzz::openInput(images[1], second, secondSize);
  const std::vector<merge::Input> inputs = {{"first", &images[0]}, {"second", &images[1]}};
  const std::vector<merge::MergedDisk> disks = merge::mergeInputs(inputs);
  for (const merge::MergedDisk& disk : disks) {
    for (const merge::FileVerdict& verdict : merge::judgeFiles(disk)) {
      if (verdict.sectorsFrom.size() != disk.sources.size()) std::abort();
    }
  }

  std::vector<std::uint8_t> built;
  d88::WriteResult result;
  if (!merge::buildImage(disks, &built, &result)) std::abort();
  d88::D88Image merged;
  fuzz::openInput(merged, built.data(), built.size());
  if (merged.diskCount() != static_cast<std::int32_t>(disks.size())) std::abort();
  std::vector<std::uint8_t> label(static_cast<std::size_t>(diskset::kLabelSector.maxBytes));
  std::vector<d88::SectorRecord> records(static_cast<std::size_t>(d88::kMaxWalkRecords));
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
  return 0;
}
