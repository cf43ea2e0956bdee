#include "flux/mfm_decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "flux/mfm_cells.h"
#include "flux/mfm_fields.h"
#include "flux/no_coverage.h"

namespace flux {

namespace {

constexpr std::size_t kHistogramBins = 2048;

// The transitions whose cell starts the clock.
constexpr std::size_t kOpeningIntervals = 2048;

// Sets each read's revolution and where in it its ID stands, from the time its
// sync ended; the times rise.
void placeInRevolutions(const std::vector<std::uint64_t>& indexTimes,
                        const std::vector<std::uint64_t>& idTimes, std::vector<SectorRead>* reads) {
  const std::size_t revolutions = indexTimes.size() - 1;
  std::size_t revolution = 0;
  for (std::size_t k = 0; k < reads->size(); ++k) {
    const std::uint64_t time = idTimes[k];
    while (revolution + 1 < revolutions && time >= indexTimes[revolution + 1]) ++revolution;
    SectorRead& read = (*reads)[k];
    read.revolution = static_cast<std::int32_t>(revolution);
    const double start = static_cast<double>(indexTimes[revolution]);
    const double span = static_cast<double>(indexTimes[revolution + 1]) - start;
    read.angle =
        span > 0 ? std::min(1.0, std::max(0.0, (static_cast<double>(time) - start) / span)) : 0;
  }
}

// The same for the ID fields whose CRC failed.
void placeBadIds(const std::vector<std::uint64_t>& indexTimes, std::vector<BadIdRead>* badIds) {
  const std::size_t revolutions = indexTimes.size() - 1;
  std::size_t revolution = 0;
  for (BadIdRead& bad : *badIds) {
    while (revolution + 1 < revolutions && bad.idTime >= indexTimes[revolution + 1]) ++revolution;
    bad.revolution = static_cast<std::int32_t>(revolution);
    const double start = static_cast<double>(indexTimes[revolution]);
    const double span = static_cast<double>(indexTimes[revolution + 1]) - start;
    bad.angle = span > 0
                    ? std::min(1.0, std::max(0.0, (static_cast<double>(bad.idTime) - start) / span))
                    : 0;
  }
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

TrackDecode decodeMfmTrack(const TrackFlux& flux, std::int32_t keptRevolutions,
                           const ClockGains& gains) {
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

  // The clock starts from the cell of the track's first transitions, so that it
  // need not pull in from the mean of a speed that drifts.
  const double opening = estimateCellTicks(intervals, std::min(count, kOpeningIntervals));
  TrackFields fields = readFields(
      recoverCells(intervals, count, nominal, opening > 0 ? opening : nominal, gains, keptUntil));
  placeInRevolutions(flux.indexTimes, fields.idTimes, &fields.reads);
  placeBadIds(flux.indexTimes, &fields.badIds);
  result.badIdFields = fields.badIdFields;
  result.badIds = std::move(fields.badIds);
  result.reads = std::move(fields.reads);
  return result;
}

}  // namespace flux
