// The cells of a track's flux and where its A1 syncs end: what clock recovery
// gives out, held for the field decoding above it.
#ifndef FLUX_MFM_CELLS_H_
#define FLUX_MFM_CELLS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "flux/clock_recovery.h"
#include "flux/no_coverage.h"

namespace flux {

// The data bits of the four clock-and-data cell pairs of a byte's half.
constexpr std::array<std::uint8_t, 256> makeDataBits() {
  std::array<std::uint8_t, 256> table{};
  for (int cells = 0; cells < 256; ++cells) {
    table[static_cast<std::size_t>(cells)] = static_cast<std::uint8_t>(
        (cells >> 3 & 8) | (cells >> 2 & 4) | (cells >> 1 & 2) | (cells & 1));
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kDataBits = makeDataBits();

// The cells of a track, the first of each 64 in a word's top bit; a 1 is a
// transition.
class CellStream {
 public:
  CellStream() = default;
  CellStream(std::vector<std::uint64_t>&& words, std::size_t cells)
      : words_(std::move(words)), cells_(cells) {}
  std::size_t cells() const { return cells_; }
  // The 16 cells from `cell` on, the first in bit 15; the caller makes sure
  // they are there.
  std::uint32_t word(std::size_t cell) const {
    const std::size_t at = cell >> 6;
    const unsigned skip = cell & 63;
    std::uint64_t bits = words_[at] << skip;
    if (skip > 48) bits |= words_[at + 1] >> (64 - skip);
    return static_cast<std::uint32_t>(bits >> 48);
  }
  // The data bits of the byte whose 16 cells start at `cell`.
  std::uint8_t byte(std::size_t cell) const {
    const std::uint32_t cells = word(cell);
    return static_cast<std::uint8_t>(kDataBits[cells >> 8 & 0xFF] << 4 | kDataBits[cells & 0xFF]);
  }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t cells_ = 0;
};

// Where a run of three A1 syncs ends.
struct Sync {
  std::size_t cell;    // the first cell after the sync
  std::uint64_t time;  // ticks from the first index pulse
};

// Watches the runs of cells go by for three A1 bytes with their clock bit
// missing (cells 0x4489 three times).
class SyncDetector {
 public:
  // Takes the next run (as ClockRecovery::feed gives it, not 0); true when it
  // ends a sync. A run longer than MFM allows breaks any sync under way.
  bool endsSync(std::int32_t cells) {
    if (cells > kMaxRunCells) shift_ = 0;
    shift_ = shift_ << cells | 1;
    return (shift_ & kSyncMask) == kSyncCells;
  }

 private:
  static constexpr std::uint64_t kSyncCells = 0x448944894489ull;
  static constexpr std::uint64_t kSyncMask = 0xFFFFFFFFFFFFull;
  std::uint64_t shift_ = 0;
};

struct TrackCells {
  CellStream stream;
  std::vector<Sync> syncs;  // in stream order
};

// Runs a clock (ClockRecovery(nominal, start, gains)) over the intervals: their
// cells, and the syncs ending before `keptUntil` ticks from the first index
// pulse. Time and memory are linear in `count`.
TrackCells recoverCells(const std::uint32_t* intervals, std::size_t count, double nominal,
                        double start, const ClockGains& gains, std::uint64_t keptUntil);

}  // namespace flux

#endif  // FLUX_MFM_CELLS_H_
