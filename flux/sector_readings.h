// Every reading of a sector that no revolution read right, aligned at its data
// mark, and the decoding of its stretch of flux again with other clock
// settings, marking the cells that were doubtful.
#ifndef FLUX_SECTOR_READINGS_H_
#define FLUX_SECTOR_READINGS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/converted_dump.h"
#include "flux/clock_recovery.h"
#include "flux/mfm_decoder.h"

namespace flux {

// No sector is tried more ways than this in all (its readings, their second
// decodings, the vote and the search), nor the search more than
// kMaxSearchCandidates: a wrong value passes a CRC-16 by chance 1 in 65,536.
constexpr std::int32_t kMaxWaysTried = 32;
constexpr std::int32_t kMaxSearchCandidates = 16;
// Readings of one sector kept for the vote; more only add to the bad reads.
constexpr std::size_t kMaxReadings = 16;

// One revolution's reading of a data field, from the byte after its mark.
using DataReading = d88::SectorReading;

// Whether the data CRC over the A1 syncs, the mark and the bytes holds.
bool dataCrcHolds(const std::vector<std::uint8_t>& bytes, bool deleted);

// Whether an ID field's CRC over the A1 syncs, FE and its six bytes (C, H, R,
// N, then the CRC) holds.
bool idCrcHolds(const std::vector<std::uint8_t>& bytes);

// The reading a first decoding gave of a field whose CRC failed, without
// doubt yet.
DataReading readingOf(const SectorRead& read, std::int32_t physicalTrack);

// The transitions of a track's flux, as ticks from the first index pulse to
// each: what finding a sector's stretch of flux needs.
std::vector<std::uint64_t> transitionTimes(const TrackFlux& flux);

// Decodes again the stretch of flux of the sector whose ID sync ended at
// `idTime`, with `gains`, its clock starting from `cellTicks`: the data field
// of `length` bytes after the first data mark past the ID. False when no data
// mark is found in the stretch.
bool decodeStretch(const TrackFlux& flux, const std::vector<std::uint64_t>& times,
                   std::uint64_t idTime, double cellTicks, std::size_t length,
                   const ClockGains& gains, DataReading* reading);

// Takes the doubt of `stretch`, a decoding of the same field as `first` with
// the usual gains, into `first`: where their bytes differ, the byte is as
// doubtful as can be.
void takeDoubt(const DataReading& stretch, DataReading* first);

// What a rebuild from the readings gave.
struct RebuildResult {
  bool rebuilt = false;
  bool bySearch = false;
  std::int32_t candidates = 0;  // of the search, tried
  std::int32_t ways = 0;        // the vote and the candidates, tried
  std::vector<std::uint8_t> bytes;
  bool deleted = false;
};

// A vote byte by byte over `readings` (the most common value wins, the least
// doubtful of equals); when its CRC fails, a search over at most
// min(kMaxSearchCandidates, waysLeft - 1) candidates changing the vote's least
// certain bytes to other values `readings` and `others` (second decodings
// whose CRC failed) gave. Tries nothing when waysLeft is below 1. The readings
// are of an ID field's six bytes when `idField` is set, and its CRC proves them.
RebuildResult rebuildFromReadings(const std::vector<DataReading>& readings,
                                  const std::vector<DataReading>& others, std::int32_t waysLeft,
                                  bool idField = false);

}  // namespace flux

#endif  // FLUX_SECTOR_READINGS_H_
