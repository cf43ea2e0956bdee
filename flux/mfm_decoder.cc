#include "flux/mfm_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "flux/crc16.h"
#include "flux/no_coverage.h"

namespace flux {

namespace {

constexpr std::size_t kHistogramBins = 2048;

// Clock recovery: the share of each transition's phase error the clock takes
// at once, and the share by which it corrects its period. Small shares keep a
// transition's own jitter out of the clock while it follows a slow drift.
constexpr double kPhaseGain = 0.15;
constexpr double kPeriodGain = 0.01;
// The period's correction spread over the cells of a run, without a division.
constexpr double kPeriodGainPerCell[] = {
    0, kPeriodGain, kPeriodGain / 2, kPeriodGain / 3, kPeriodGain / 4, kPeriodGain / 5};
// The clock's period stays within this share of the cell the flux shows.
constexpr double kPeriodRange = 0.12;

// Added and taken away again, it rounds a double to the nearest whole number.
constexpr double kRoundingBias = 6755399441055744.0;  // 1.5 x 2^52

// The transitions whose cell starts the clock.
constexpr std::size_t kOpeningIntervals = 2048;

// Runs of more cells than this are no MFM: such a run stands as one of
// kMaxRunCells + 1 cells, whose field then fails its CRC.
constexpr std::int32_t kMaxRunCells = 5;

// Three A1 bytes with the clock bit missing, as cells.
constexpr std::uint64_t kSyncCells = 0x448944894489ull;
constexpr std::uint64_t kSyncMask = 0xFFFFFFFFFFFFull;

constexpr std::uint8_t kIdMark = 0xFE;
constexpr std::uint8_t kDataMark = 0xFB;
constexpr std::uint8_t kDeletedDataMark = 0xF8;
constexpr std::int32_t kIdFieldBytes = 4 + 2;
// A data mark belongs to the ID field before it when it starts within this
// many bytes after the ID's sync.
constexpr std::size_t kMaxIdToDataBytes = 100;

// The data bits of the four clock-and-data cell pairs of a byte's half.
constexpr std::array<std::uint8_t, 256> makeDataBits() {
  std::array<std::uint8_t, 256> table{};
  for (int cells = 0; cells < 256; ++cells) {
    table[static_cast<std::size_t>(cells)] = static_cast<std::uint8_t>(
        (cells >> 3 & 8) | (cells >> 2 & 4) | (cells >> 1 & 2) | (cells & 1));
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kDataBits = makeDataBits();

inline std::uint8_t decodeCells(std::uint32_t word) {
  return static_cast<std::uint8_t>(kDataBits[word >> 8 & 0xFF] << 4 | kDataBits[word & 0xFF]);
}

// Where a run of three A1 syncs ends.
struct Sync {
  std::size_t cell;    // the first cell after the sync
  std::uint64_t time;  // ticks from the first index pulse
};

// The cells recovered from a track's flux, the first of each 64 in a word's top
// bit.
class CellStream {
 public:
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
  std::uint8_t byte(std::size_t cell) const { return decodeCells(word(cell)); }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t cells_;
};

// Clock recovery: the cells of the flux, and where the syncs end. Nothing in the
// loop calls out, so that the clock's state stays in registers. Its branches
// are arithmetic rather than the input's structure: a fuzzing build leaves
// them without coverage feedback, which would cost it most of its speed.
FLUX_NO_COVERAGE CellStream recoverCells(const std::uint32_t* intervals, std::size_t count,
                                         double nominal, double opening, std::uint64_t keptUntil,
                                         std::vector<Sync>* syncs) {
  const double lowest = nominal * (1 - kPeriodRange);
  const double highest = nominal * (1 + kPeriodRange);
  // The clock starts from the cell of the track's first transitions, so that it
  // need not pull in from the mean of a speed that drifts.
  double cell = std::min(highest, std::max(lowest, opening > 0 ? opening : nominal));
  double inverse = 1 / cell;
  double phase = 0;  // the last transition's time after the clock's edge
  std::uint64_t time = 0;
  std::uint64_t shift = 0;
  std::size_t at = 0;  // cells so far
  // A transition adds at most kMaxRunCells + 1 cells. Three A1 syncs end at
  // most every A1, five transitions.
  std::vector<std::uint64_t> words(count * (kMaxRunCells + 1) / 64 + 2, 0);
  syncs->resize(count / 5 + 1);
  std::size_t syncCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    time += intervals[i];
    const double arrival = phase + intervals[i];
    // The nearest whole number of cells. The period changes slowly: its inverse
    // is taken again every few transitions, and no division lies on the path
    // from one transition to the next.
    if ((i & 15) == 0) inverse = 1 / cell;
    const double whole = arrival * inverse + kRoundingBias - kRoundingBias;
    if (whole < 0.5) {
      phase = arrival;  // a transition too close to the last one: noise
      continue;
    }
    std::int64_t cells;
    if (whole > kMaxRunCells) {
      // No flux for longer than MFM allows: the clock keeps its period and
      // starts again from this transition, after a run that no field holds.
      phase = 0;
      cells = kMaxRunCells + 1;
      shift = 0;
    } else {
      cells = static_cast<std::int64_t>(whole);
      const double error = arrival - whole * cell;
      phase = error * (1 - kPhaseGain);
      cell = std::min(highest, std::max(lowest, cell + kPeriodGainPerCell[cells] * error));
    }
    at += static_cast<std::size_t>(cells);
    words[(at - 1) >> 6] |= std::uint64_t{1} << (63 - ((at - 1) & 63));
    shift = shift << cells | 1;
    if ((shift & kSyncMask) == kSyncCells && time < keptUntil && syncCount < syncs->size()) {
      (*syncs)[syncCount++] = Sync{at, time};
    }
  }
  syncs->resize(syncCount);
  return CellStream(std::move(words), at);
}

}  // namespace

FLUX_NO_COVERAGE double estimateCellTicks(const std::uint32_t* intervals, std::size_t count) {
  std::vector<std::uint32_t> histogram(kHistogramBins, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (intervals[i] < kHistogramBins) ++histogram[intervals[i]];
  }
  std::size_t peak = 0;
  for (std::size_t bin = 2; bin < kHistogramBins; ++bin) {
    if (histogram[bin] > histogram[peak]) peak = bin;
  }
  if (histogram[peak] == 0) return 0;

  // The peak is two, three or four cells long: take the cell whose multiples
  // gather the most intervals, then its mean over them.
  double best = 0;
  std::uint64_t bestScore = 0;
  for (int multiple = 2; multiple <= 4; ++multiple) {
    const double cell = static_cast<double>(peak) / multiple;
    std::uint64_t score = 0;
    double cellSum = 0;
    for (int m = 2; m <= 4; ++m) {
      const auto low = static_cast<std::size_t>(std::max(1.0, std::ceil((m - 0.4) * cell)));
      const auto high = std::min(kHistogramBins - 1, static_cast<std::size_t>((m + 0.4) * cell));
      for (std::size_t bin = low; bin <= high; ++bin) {
        score += histogram[bin];
        cellSum += static_cast<double>(histogram[bin]) * static_cast<double>(bin) / m;
      }
    }
    if (score > bestScore) {
      bestScore = score;
      best = cellSum / static_cast<double>(score);
    }
  }
  return best;
}

TrackDecode decodeMfmTrack(const TrackFlux& flux, std::int32_t keptRevolutions) {
  TrackDecode result;
  const std::uint32_t* intervals = flux.intervals.data();
  const std::size_t count = flux.intervals.size();
  const double nominal = estimateCellTicks(intervals, count);
  if (nominal < 1 || flux.indexTimes.size() < 2) return result;
  result.cellNs = nominal * flux.tickNs;
  const std::size_t revolutions = flux.indexTimes.size() - 1;
  // Fields whose sync comes at or after this time are not kept.
  const std::uint64_t keptUntil =
      keptRevolutions >= 0 && static_cast<std::size_t>(keptRevolutions) < revolutions
          ? flux.indexTimes[static_cast<std::size_t>(keptRevolutions)]
          : std::numeric_limits<std::uint64_t>::max();

  const double opening = estimateCellTicks(intervals, std::min(count, kOpeningIntervals));
  std::vector<Sync> syncs;
  const CellStream stream = recoverCells(intervals, count, nominal, opening, keptUntil, &syncs);
  const std::size_t syncCount = syncs.size();

  // The fields after the syncs.
  const std::size_t maxIdToData = kMaxIdToDataBytes * 16;
  std::size_t consumed = 0;  // cells of fields already read
  bool haveId = false;
  std::size_t idCell = 0;
  std::size_t revolution = 0;
  for (std::size_t k = 0; k < syncCount; ++k) {
    const Sync& sync = syncs[k];
    if (sync.cell < consumed || sync.cell + 16 > stream.cells()) continue;
    const std::uint8_t mark = stream.byte(sync.cell);
    std::uint16_t crc = updateCrc(kCrcAfterSync, mark);
    if (mark == kIdMark) {
      haveId = false;
      if (sync.cell + 16 * (1 + kIdFieldBytes) > stream.cells()) continue;
      std::uint8_t id[kIdFieldBytes];
      for (std::int32_t b = 0; b < kIdFieldBytes; ++b) {
        id[b] = stream.byte(sync.cell + 16 * (1 + static_cast<std::size_t>(b)));
        crc = updateCrc(crc, id[b]);
      }
      consumed = sync.cell + 16 * (1 + kIdFieldBytes);
      if (crc != 0) {
        ++result.badIdFields;
        continue;
      }
      SectorRead read;
      read.c = id[0];
      read.h = id[1];
      read.r = id[2];
      read.n = id[3];
      while (revolution + 1 < revolutions && sync.time >= flux.indexTimes[revolution + 1]) {
        ++revolution;
      }
      read.revolution = static_cast<std::int32_t>(revolution);
      const double start = static_cast<double>(flux.indexTimes[revolution]);
      const double span = static_cast<double>(flux.indexTimes[revolution + 1]) - start;
      read.angle =
          span > 0 ? std::min(1.0, std::max(0.0, (static_cast<double>(sync.time) - start) / span))
                   : 0;
      result.reads.push_back(std::move(read));
      haveId = true;
      idCell = sync.cell;
    } else if ((mark == kDataMark || mark == kDeletedDataMark) && haveId &&
               sync.cell - idCell <= maxIdToData) {
      haveId = false;
      SectorRead& read = result.reads.back();
      if (read.n > kMaxSizeCode) continue;
      const std::size_t length = std::size_t{128} << read.n;
      const std::size_t end = sync.cell + 16 * (1 + length + 2);
      if (end > stream.cells()) continue;  // cut off by the capture's end
      read.data.resize(length);
      std::size_t cellAt = sync.cell + 16;
      for (std::size_t b = 0; b < length; ++b, cellAt += 16) {
        read.data[b] = stream.byte(cellAt);
        crc = updateCrc(crc, read.data[b]);
      }
      crc = updateCrc(crc, stream.byte(cellAt));
      crc = updateCrc(crc, stream.byte(cellAt + 16));
      read.hasData = true;
      read.dataGood = crc == 0;
      read.deleted = mark == kDeletedDataMark;
      consumed = end;
    }
  }
  // An ID field so near the capture's end that its data field could not be
  // read whole is no read of the sector.
  if (!result.reads.empty() && !result.reads.back().hasData) {
    const std::size_t length = std::size_t{128}
                               << std::min<std::int32_t>(result.reads.back().n, kMaxSizeCode);
    if (idCell + maxIdToData + 16 * (length + 3) > stream.cells()) result.reads.pop_back();
  }
  return result;
}

}  // namespace flux
