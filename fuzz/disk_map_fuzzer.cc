// The page's map from one walk a track against the lookups it stands for: on
// any input taken as an image, every cell of every track of the first disks
// equals its own lookup, and every file's run over the cells equals the cutter's.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "fuzz/fuzz_support.h"
#include "web/disk_map.h"

namespace {

// Each lookup walks up to 1 MiB: a few disks keep an input within a second.
constexpr std::int32_t kDisksChecked = 2;

std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::D88Image image;
  fuzz::openInput(image, data, size);
  for (std::int32_t disk = 0; disk < image.diskCount() && disk < kDisksChecked; ++disk) {
    if (!diskset::selectSetDisk(image, disk)) continue;
    std::vector<web::TrackCells> rows;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
      const web::TrackCells walked =
          web::walkTrackCells(image, track, static_cast<std::int64_t>(size), &records);
      const web::TrackCells looked = web::lookUpTrackCells(image, track, &records);
      if (walked.cells != looked.cells) std::abort();
      rows.push_back(walked);
    }
    const diskset::DiskLabel* row = diskset::readLabel(image, buffer.data()).row;
    if (row == nullptr || row->cutList == nullptr) continue;
    diskset::forEachCut(*row->cutList, [&](const diskset::FileCut& cut) {
      const std::optional<web::FileRun> run = web::runOverCells(rows, cut);
      if (!run) return;
      const diskset::FilePlan plan =
          diskset::planFile(image, cut, buffer.data(), diskset::kTransferBufferSize);
      if (!(*run == web::FileRun{plan.outcome, plan.run.bytes, plan.wanted})) std::abort();
    });
  }
  return 0;
}
