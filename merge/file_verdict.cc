/*
 * Turns the sector choices of a merged disk into verdicts. judgeFiles takes the cut list of the
 * disk's row, and judge tallies the choices that runOf finds for each file; findFaults scans the
 * whole disk instead. RunSector entries point into disk.choices, so the MergedDisk must outlive
 * them unchanged.
 */
#include "merge/file_verdict.h"

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"

namespace merge {

namespace {

// The sectors of the run of `cut`, as d88cut reads it: pieces of 128 << N bytes
// over the set's sector range, until skip + length bytes are covered.
std::vector<RunSector> runOf(const MergedDisk& disk, const diskset::FileCut& cut) {
  std::vector<RunSector> sectors;
  // Skipped bytes count towards the run: with N = 1, skip 16 and length 500 need 516 bytes, so
  // three sectors, not two.
  for (const d88::RunPosition& at :
       diskset::runPositions(cut, std::int64_t{cut.skip} + cut.length)) {
    const d88::SectorId id{static_cast<std::uint8_t>(at.c), static_cast<std::uint8_t>(at.h),
                           static_cast<std::uint8_t>(at.r), static_cast<std::uint8_t>(cut.n)};
    // The casts above keep only the low eight bits, so c = 256 would look up cylinder 0 and could
    // match the wrong sector.
    const bool inRange = at.c >= 0 && at.c <= 255 && at.h >= 0 && at.h <= 255;
    sectors.push_back({at, cut.n, inRange ? findChoice(disk, at.track, id) : nullptr});
  }
  return sectors;
}

FileVerdict judge(const MergedDisk& disk, const diskset::FileCut& cut) {
  FileVerdict verdict;
  verdict.name = cut.name;
  verdict.length = cut.length;
  const std::size_t sources = disk.sources.size();
  verdict.sectorsFrom.assign(sources, 0);
  verdict.wholeAlone.assign(sources, true);
  const std::vector<RunSector> run = runOf(disk, cut);
  for (const RunSector& sector : run) {
    const SectorChoice* choice = sector.choice;
    if (choice == nullptr || choice->quality != CopyQuality::kGood)
      verdict.faults.push_back(sector);
    if (choice != nullptr && !choice->differing.empty()) verdict.disagreements.push_back(sector);
    if (choice != nullptr) ++verdict.sectorsFrom[static_cast<std::size_t>(choice->source)];
    for (std::size_t s = 0; s < sources; ++s) {
      bool agrees = false;
      if (choice != nullptr) {
        for (std::int32_t a : choice->agreeing)
          agrees = agrees || a == static_cast<std::int32_t>(s);
      }
      // choose fills agreeing from good copies alone, so a missing, marked or short sector clears
      // the flag of every source, even the one it was kept from.
      if (!agrees) verdict.wholeAlone[s] = false;
    }
  }
  verdict.complete = !run.empty() && verdict.faults.empty();
  // An empty run never enters the loop, which would leave every flag true.
  if (run.empty()) verdict.wholeAlone.assign(sources, false);
  return verdict;
}

}  // namespace

std::vector<FileVerdict> judgeFiles(const MergedDisk& disk) {
  std::vector<FileVerdict> verdicts;
  const diskset::CutList* list = diskset::kDiskLabels[disk.row].cutList;
  if (list == nullptr) return verdicts;
  diskset::forEachCut(*list,
                      [&](const diskset::FileCut& cut) { verdicts.push_back(judge(disk, cut)); });
  return verdicts;
}

DiskFaults findFaults(const MergedDisk& disk) {
  DiskFaults faults;
  // Sectors that no source holds have no choice here, so they appear in neither list.
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    for (std::size_t i = 0; i < disk.choices[t].size(); ++i) {
      const SectorChoice& choice = disk.choices[t][i];
      if (choice.quality != CopyQuality::kGood) faults.notGood.push_back({t, i});
      // differing is filled only when a good copy was kept, so no record enters both lists.
      if (!choice.differing.empty()) faults.disagreeing.push_back({t, i});
    }
  }
  return faults;
}

}  // namespace merge
