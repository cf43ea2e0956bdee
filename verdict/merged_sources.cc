/*
 * Looks up the merge's choice for each sector a file's run covers and sums the choices up by file
 * and by source. fileSources goes through the cut list and sourcesOf tallies one run, found by
 * runOf; findFaults makes the same two tests over all the disk's records, whether a file uses them
 * or not. The RunSectors point into the MergedDisk's choices, so the disk must outlive the results
 * and stay unchanged.
 */
#include "verdict/merged_sources.h"

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"

namespace verdict {

using merge::CopyQuality;
using merge::MergedDisk;
using merge::SectorChoice;

namespace {

// The sectors of the run of `cut`, as d88cut reads it: pieces of 128 << N bytes
// over the set's sector range, until skip + length bytes are covered.
std::vector<RunSector> runOf(const MergedDisk& disk, const diskset::FileCut& cut) {
  std::vector<RunSector> sectors;
  for (const d88::RunPosition& at :
       diskset::runPositions(cut, std::int64_t{cut.skip} + cut.length)) {
    const d88::SectorId id{static_cast<std::uint8_t>(at.c), static_cast<std::uint8_t>(at.h),
                           static_cast<std::uint8_t>(at.r), static_cast<std::uint8_t>(cut.n)};
    // The ID's fields are bytes: a C of 256 would be cut to 0 and match another sector, so a C or
    // H out of range counts as held by no source.
    const bool inRange = at.c >= 0 && at.c <= 255 && at.h >= 0 && at.h <= 255;
    sectors.push_back({at, cut.n, inRange ? merge::findChoice(disk, at.track, id) : nullptr});
  }
  return sectors;
}

FileSources sourcesOf(const MergedDisk& disk, const diskset::FileCut& cut) {
  FileSources file;
  file.name = cut.name;
  file.length = cut.length;
  const std::size_t sources = disk.sources.size();
  file.sectorsFrom.assign(sources, 0);
  // Each source starts as whole and loses that at the first sector where it is not among the
  // agreeing ones; a sector without a choice clears them all.
  file.wholeAlone.assign(sources, true);
  const std::vector<RunSector> run = runOf(disk, cut);
  for (const RunSector& sector : run) {
    const SectorChoice* choice = sector.choice;
    if (choice == nullptr || choice->quality != CopyQuality::kGood) file.faults.push_back(sector);
    if (choice != nullptr && !choice->differing.empty()) file.disagreements.push_back(sector);
    if (choice != nullptr) ++file.sectorsFrom[static_cast<std::size_t>(choice->source)];
    for (std::size_t s = 0; s < sources; ++s) {
      bool agrees = false;
      if (choice != nullptr) {
        for (std::int32_t a : choice->agreeing)
          agrees = agrees || a == static_cast<std::int32_t>(s);
      }
      if (!agrees) file.wholeAlone[s] = false;
    }
  }
  // An empty run has no faults and would leave every source whole, so it is ruled out here and on
  // the next line.
  file.complete = !run.empty() && file.faults.empty();
  if (run.empty()) file.wholeAlone.assign(sources, false);
  return file;
}

}  // namespace

std::vector<FileSources> fileSources(const MergedDisk& disk) {
  std::vector<FileSources> files;
  const diskset::CutList* list = diskset::kDiskLabels[disk.row].cutList;
  if (list == nullptr) return files;
  diskset::forEachCut(*list,
                      [&](const diskset::FileCut& cut) { files.push_back(sourcesOf(disk, cut)); });
  return files;
}

DiskFaults findFaults(const MergedDisk& disk) {
  DiskFaults faults;
  for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
    for (std::size_t i = 0; i < disk.choices[t].size(); ++i) {
      const SectorChoice& choice = disk.choices[t][i];
      // The two tests are independent, so one record can be entered in both lists.
      if (choice.quality != CopyQuality::kGood) faults.notGood.push_back({t, i});
      if (!choice.differing.empty()) faults.disagreeing.push_back({t, i});
    }
  }
  return faults;
}

}  // namespace verdict
