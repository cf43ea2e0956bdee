// Worn captures of a disk of the set, each kind and level of wear: of the
// sectors worn, how many the best revolution gives, how many the rebuilding
// gives, and how many it gives wrong (checked against the truth), with the
// time of a clean and of each worn capture's decoding. The rows marked "ID"
// wear the ID field instead of the data field, each kind at level 2; a sector
// whose ID field no reading gives is lost, in no column but its own.
#include <chrono>
#include <cstdio>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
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
  return 0;
}
