// Double-density MFM decoding of one physical track's flux: its cell time,
// then cells (flux/clock_recovery.h, flux/mfm_cells.h), then syncs and fields
// (flux/mfm_fields.h), then each field's place in the revolutions.
#ifndef FLUX_MFM_DECODER_H_
#define FLUX_MFM_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flux/clock_recovery.h"

namespace flux {

// Data fields are read for size codes up to this: 8,192 bytes, the largest
// sector of the D88 disks built here. An ID field naming a larger size is read,
// its data field never.
constexpr std::int32_t kMaxSizeCode = 6;

// One physical track as a continuous stream of flux transitions over all the
// revolutions captured.
struct TrackFlux {
  // Time from each transition to the next, in ticks; the first is counted from
  // the first index pulse.
  std::vector<std::uint32_t> intervals;
  // Ticks from the first index pulse to each index pulse: one more entry than
  // there are revolutions, the last one ending the capture.
  std::vector<std::uint64_t> indexTimes;
  double tickNs = 25.0;
};

// An ID field whose CRC was good, and the data field that followed it.
struct SectorRead {
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  std::int32_t revolution = 0;  // the revolution the ID field stands in, from 0
  double angle = 0;             // where in that revolution, 0 at its index to 1
  bool hasData = false;         // a whole data field with its CRC was read
  bool dataGood = false;
  bool deleted = false;  // the data mark was F8
  std::vector<std::uint8_t> data;
  std::uint16_t storedCrc = 0;  // the data field's CRC as read
  std::uint64_t idTime = 0;     // ticks from the first index pulse to the end of the ID's sync
};

// An ID field whose CRC failed: its bytes C, H, R, N and CRC as read.
struct BadIdRead {
  std::uint8_t bytes[6] = {};
  std::int32_t revolution = 0;  // from 0
  double angle = 0;             // where in that revolution, 0 at its index to 1
  std::uint64_t idTime = 0;     // ticks from the first index pulse to the end of its sync
};

// A track keeps at most this many ID fields failing their CRC for their rebuild.
constexpr std::size_t kMaxBadIdsKept = 256;

struct TrackDecode {
  double cellNs = 0;  // the cell time found in the track's flux; 0 when none
  std::int32_t badIdFields = 0;
  std::vector<SectorRead> reads;
  std::vector<BadIdRead> badIds;  // the first kMaxBadIdsKept, in stream order
};

// The cell time of the flux, in ticks, from a histogram of its intervals: the
// cell whose multiples 2, 3 and 4 gather the most intervals. 0 when the flux
// shows no such cell.
double estimateCellTicks(const std::uint32_t* intervals, std::size_t count);

// Decodes every ID and data field of the track, in stream order, of the fields
// whose sync stands in the first `keptRevolutions` revolutions (all when
// negative), the clock recovering the cells with `gains`. Time and memory are
// linear in the number of intervals.
TrackDecode decodeMfmTrack(const TrackFlux& flux, std::int32_t keptRevolutions = -1,
                           const ClockGains& gains = ClockGains());

}  // namespace flux

#endif  // FLUX_MFM_DECODER_H_
