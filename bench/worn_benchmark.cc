// Worn captures of a disk of the set, each kind and level of wear: of the
// sectors worn, how many the best revolution gives, how many the rebuilding
// gives, and how many it gives wrong (checked against the truth), with the
// time of a clean and of each worn capture's decoding. The rows marked "ID"
// wear the ID field instead of the data field, each kind at level 2; a sector
// whose ID field no reading gives is lost, in no column but its own. Then two
// captures of the same worn disk merged: how many sectors neither gives back
// alone, and how many the merge rebuilds from the readings of both.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "d88/byte_source.h"
#include "diskset/catalogue.h"
#include "diskset/open_dump.h"
#include "flux/capture_reader.h"
#include "merge/disk_merge.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "testimages/worn_tally.h"

namespace {

double secondsToRead(const d88build::Bytes& bytes, flux::Capture* capture) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    d88::MemorySource source(bytes.data(), bytes.size());
    *capture = flux::readScp(source);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = took.count() < best ? took.count() : best;
  }
  return best;
}

struct MergeTally {
  int alone = 0;   // worn sectors without a good copy in either capture
  int pooled = 0;  // of them, rebuilt from the readings of both
  int wrong = 0;   // of every sector, good with other bytes than written
};

// Two captures of `disk`, worn alike in places of their own, merged.
MergeTally mergeTwo(const d88build::Disk& disk, fluxbuild::Wear wear, int revolutions) {
  std::vector<d88build::Bytes> bytes;
  std::vector<std::unique_ptr<d88::D88Image>> images;
  std::vector<merge::Input> inputs;
  for (std::uint32_t pass = 0; pass < 2; ++pass) {
    wear.pass = pass;
    fluxbuild::FluxOptions options;
    options.revolutions = revolutions;
    options.seed = 1 + 100 * pass;
    options.wear = {wear};
    bytes.push_back(fluxbuild::writeScp(disk, options));
  }
  for (const d88build::Bytes& capture : bytes) {
    images.push_back(std::make_unique<d88::D88Image>());
    diskset::DumpOpening opening;
    diskset::openDump(*images.back(),
                      std::make_unique<d88::MemorySource>(capture.data(), capture.size()),
                      &opening);
    inputs.push_back({"", images.back().get(), opening.found.rebuilt, opening.found.unread});
  }
  MergeTally tally;
  const std::vector<merge::MergedDisk> merged = merge::mergeInputs(inputs);
  if (merged.size() != 1) return tally;
  for (const auto& [track, sectors] : disk.tracks) {
    for (const d88build::Sector& sector : sectors) {
      const merge::SectorChoice* choice =
          merge::findChoice(merged.front(), track, {sector.c, sector.h, sector.r, sector.n});
      if (choice == nullptr) continue;
      const auto at = static_cast<std::size_t>(choice - merged.front().choices[track].data());
      const d88::RecordContent& record = merged.front().content.tracks[track][at];
      if (record.status == d88::kStatusGood && record.data != sector.data) ++tally.wrong;
      const bool pooled = !choice->pooledFrom.empty();
      tally.alone += pooled || choice->quality != merge::CopyQuality::kGood;
      tally.pooled += pooled;
    }
  }
  return tally;
}

}  // namespace

int main() {
  const d88build::Disk disk = d88build::standardDisk(1);
  const char* const kinds[] = {"scattered", "noisy", "random"};
  for (const int revolutions : {3, 5}) {
    fluxbuild::FluxOptions options;
    options.revolutions = revolutions;
    flux::Capture capture;
    const double clean = secondsToRead(fluxbuild::writeScp(disk, options), &capture);
    std::printf("%d revolutions; clean capture decoded in %.3f s\n", revolutions, clean);
    std::printf(
        "| wear | damaged | best revolution | rebuilt | still marked | lost | wrong | time |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    const auto row = [&](int kind, int level, bool idField) {
      fluxbuild::Wear wear;
      wear.kind = static_cast<fluxbuild::WearKind>(kind);
      wear.level = level;
      wear.seed = 7;
      wear.idField = idField;
      options.wear = {wear};
      const double took = secondsToRead(fluxbuild::writeScp(disk, options), &capture);
      const fluxbuild::WornTally tally = fluxbuild::tallyWorn(disk, wear, capture);
      std::printf("| %s:%d%s | %d | %d | %d | %d | %d | %d | %.3f s |\n", kinds[kind], level,
                  idField ? " ID" : "", tally.damaged, tally.bestRevolution, tally.rebuilt,
                  tally.marked, tally.missing, tally.wrong, took);
    };
    for (int kind = 0; kind < 3; ++kind) {
      for (int level = 1; level <= 3; ++level) row(kind, level, false);
    }
    for (int kind = 0; kind < 3; ++kind) row(kind, 2, true);
  }
  // The label's sector spared, so that the merge finds the disk.
  d88build::Disk labelled = disk;
  d88build::putLabel(labelled, diskset::kDiskLabels[0].label);
  std::printf("\ntwo captures of one worn disk, merged\n");
  std::printf(
      "| wear | revolutions | no good copy in either alone | rebuilt from both | wrong |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const int revolutions : {2, 3}) {
    for (int kind = 0; kind < 3; ++kind) {
      for (int level = 1; level <= 3; ++level) {
        fluxbuild::Wear wear;
        wear.kind = static_cast<fluxbuild::WearKind>(kind);
        wear.level = level;
        wear.seed = 7;
        while (fluxbuild::worn(wear, 0, 16)) ++wear.seed;
        const MergeTally tally = mergeTwo(labelled, wear, revolutions);
        std::printf("| %s:%d | %d | %d | %d | %d |\n", kinds[kind], level, revolutions, tally.alone,
                    tally.pooled, tally.wrong);
      }
    }
  }
  return 0;
}
