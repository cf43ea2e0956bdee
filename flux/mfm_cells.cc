#include "flux/mfm_cells.h"

#include <memory>

namespace flux {

// Nothing in the loop calls out, so that the clock's state stays in registers;
// the clock is made here rather than copied in, for a copy of an outside
// object kept its phase in memory.
// Its branches are arithmetic rather than the input's structure: a fuzzing
// build leaves them without coverage feedback, which would cost it most of its
// speed.
FLUX_NO_COVERAGE TrackCells recoverCells(const std::uint32_t* intervals, std::size_t count,
                                         double nominal, double start, const ClockGains& gains,
                                         std::uint64_t keptUntil) {
  ClockRecovery clock(nominal, start, gains);
  SyncDetector detector;
  std::uint64_t time = 0;
  std::size_t at = 0;  // cells so far
  // A transition adds at most kMaxRunCells + 1 cells. Three A1 syncs end at
  // most every A1, five transitions.
  std::vector<std::uint64_t> words(count * (kMaxRunCells + 1) / 64 + 2, 0);
  TrackCells track;
  // Room for the most, left uninitialised: a track holds a few dozen, and
  // zeroing room for them all would touch a megabyte a track.
  const std::size_t maxSyncs = count / 5 + 1;
  const std::unique_ptr<Sync[]> syncs(new Sync[maxSyncs]);
  std::size_t syncCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    time += intervals[i];
    const std::int32_t cells = clock.feed(intervals[i]);
    if (cells == 0) continue;
    at += static_cast<std::size_t>(cells);
    words[(at - 1) >> 6] |= std::uint64_t{1} << (63 - ((at - 1) & 63));
    if (detector.endsSync(cells) && time < keptUntil && syncCount < maxSyncs) {
      syncs[syncCount++] = Sync{at, time};
    }
  }
  track.syncs.assign(syncs.get(), syncs.get() + syncCount);
  track.stream = CellStream(std::move(words), at);
  return track;
}

}  // namespace flux
