/*
 * Recovers a sector's field from readings whose CRC failed. readingOf and decodeStretch both give
 * a field as its bytes, the two CRC bytes last, with one doubt value a byte; takeDoubt carries the
 * doubt of a second decoding over to a first. rebuildFromReadings then votes byte by byte and
 * proves the result by its CRC, trying changes to the least certain bytes when that fails. The
 * times decodeStretch searches must be those transitionTimes gave for the same flux, as one index
 * serves both.
 */
#include "flux/sector_readings.h"

#include <algorithm>
#include <cmath>

#include "flux/crc16.h"
#include "flux/mfm_cells.h"
#include "flux/mfm_fields.h"

namespace flux {

namespace {

// The stretch begins this many bytes before the ID's sync ends, so that the
// clock is locked on the gap's zeros before the sync.
constexpr std::size_t kLeadBytes = 40;
// The alternatives the search combines, the least certain bytes first.
constexpr std::size_t kSearchAlternatives = 5;

// A clock cell stands before each data cell, so the bits are the odd cells, at + 1 to at + 15,
// highest bit first. `at` must be the byte's first cell, with 16 cells present from there.
std::uint8_t byteAt(const std::vector<std::uint8_t>& cells, std::size_t at) {
  std::uint8_t value = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    value = static_cast<std::uint8_t>(value << 1 | cells[at + 2 * k + 1]);
  }
  return value;
}

std::uint8_t doubtAt(const std::vector<std::uint8_t>& doubt, std::size_t at) {
  return *std::max_element(doubt.begin() + static_cast<std::ptrdiff_t>(at),
                           doubt.begin() + static_cast<std::ptrdiff_t>(at + kCellsPerByte));
}

// One value seen at a byte of the readings: how many gave it, how doubtful.
struct Tally {
  std::uint8_t value = 0;
  std::int32_t count = 0;
  std::int32_t doubt = 0;
};

struct Alternative {
  std::size_t at = 0;
  std::uint8_t value = 0;
  std::int32_t margin = 0;  // the vote's lead over this value
  std::int32_t doubt = 0;   // the winner's doubt less this value's: higher is less certain
};

// The subsets of `count` alternatives, fewest first, then in order of their
// members.
std::vector<std::vector<std::size_t>> subsetsOf(std::size_t count) {
  std::vector<std::vector<std::size_t>> subsets;
  // Bit k of the mask picks alternative k. Once sorted, a count of 3 gives {0}, {1}, {2}, {0,1},
  // {0,2}, {1,2}, {0,1,2}; a count of 0 gives none.
  for (unsigned mask = 1; mask < (1u << count); ++mask) {
    std::vector<std::size_t> members;
    for (std::size_t k = 0; k < count; ++k) {
      if ((mask >> k & 1u) != 0) members.push_back(k);
    }
    subsets.push_back(std::move(members));
  }
  std::sort(subsets.begin(), subsets.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return subsets;
}

}  // namespace

// Running the CRC on over the stored CRC, high byte first, leaves 0 when it matches, so `bytes`
// must end with those two bytes. The mark is summed too: bytes that pass under one mark fail under
// the other.
bool dataCrcHolds(const std::vector<std::uint8_t>& bytes, bool deleted) {
  const std::uint16_t crc = updateCrc(
      updateCrc(kCrcAfterSync, deleted ? kDeletedDataMark : kDataMark), bytes.data(), bytes.size());
  return crc == 0;
}

bool idCrcHolds(const std::vector<std::uint8_t>& bytes) {
  return updateCrc(updateCrc(kCrcAfterSync, kIdMark), bytes.data(), bytes.size()) == 0;
}

DataReading readingOf(const SectorRead& read, std::int32_t physicalTrack) {
  DataReading reading;
  reading.bytes = read.data;
  reading.bytes.push_back(static_cast<std::uint8_t>(read.storedCrc >> 8));
  reading.bytes.push_back(static_cast<std::uint8_t>(read.storedCrc & 0xFF));
  reading.doubt.assign(reading.bytes.size(), 0);
  reading.deleted = read.deleted;
  reading.revolution = read.revolution;
  reading.physicalTrack = physicalTrack;
  return reading;
}

std::vector<std::uint64_t> transitionTimes(const TrackFlux& flux) {
  std::vector<std::uint64_t> times(flux.intervals.size());
  std::uint64_t time = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Entry i is the end of interval i: intervals 100, 150 and 200 give 100, 250 and 450.
    // decodeStretch's binary search needs this rising order.
    time += flux.intervals[i];
    times[i] = time;
  }
  return times;
}

// On failure *reading is untouched. On success its bytes, doubt and deleted flag are set, while
// the revolution and physical track are left to the caller.
bool decodeStretch(const TrackFlux& flux, const std::vector<std::uint64_t>& times,
                   std::uint64_t idTime, double cellTicks, std::size_t length,
                   const ClockGains& gains, DataReading* reading) {
  if (cellTicks < 1 || times.size() != flux.intervals.size()) return false;
  const auto lead = static_cast<std::uint64_t>(kLeadBytes * kCellsPerByte * cellTicks);
  // Near the start of the track the lead is cut short, as the unsigned difference would wrap.
  const std::uint64_t from = idTime > lead ? idTime - lead : 0;
  std::size_t at =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) - times.begin());
  const std::size_t cellsWanted =
      (kLeadBytes + kMaxIdToDataBytes + 1 + length + 2 + 4) * kCellsPerByte;
  ClockRecovery clock(cellTicks, cellTicks, gains);
  SyncDetector detector;
  std::vector<std::uint8_t> cells, doubt;
  cells.reserve(cellsWanted + kMaxRunCells + 1);
  doubt.reserve(cellsWanted + kMaxRunCells + 1);
  std::vector<std::size_t> syncs;
  for (; at < times.size() && cells.size() < cellsWanted; ++at) {
    const std::int32_t run = clock.feed(flux.intervals[at]);
    if (run == 0) {
      // A run of 0 adds no cell, so the doubt goes to the last cell already there.
      if (!doubt.empty()) doubt.back() = 255;
      continue;
    }
    // How far the transition fell from where the clock expected it, in cells; too long a run
    // counts as half a cell. Half a cell gives 0.5 * 510 = 255, the greatest doubt, and a tenth
    // gives 51.
    const double off = run > kMaxRunCells
                           ? 0.5
                           : std::fabs(clock.phase()) / (1 - gains.phaseAdjust) / clock.period();
    cells.insert(cells.end(), static_cast<std::size_t>(run - 1), 0);
    cells.push_back(1);
    doubt.insert(doubt.end(), static_cast<std::size_t>(run), 0);
    doubt.back() = static_cast<std::uint8_t>(std::min(255.0, off * 510));
    // Taken after the run is added, so the entry is the first cell of the byte after the sync.
    if (detector.endsSync(run)) syncs.push_back(cells.size());
  }
  bool idSeen = false;
  std::size_t idCell = 0;
  for (const std::size_t sync : syncs) {
    if (sync + kCellsPerByte > cells.size()) break;
    const std::uint8_t mark = byteAt(cells, sync);
    if (mark == kIdMark) {
      idSeen = true;
      idCell = sync;
      continue;
    }
    // The lead can take in a data mark from before the ID, which is not this sector's.
    if (!idSeen || (mark != kDataMark && mark != kDeletedDataMark)) continue;
    if (sync - idCell > kMaxIdToDataBytes * kCellsPerByte) return false;
    const std::size_t end = sync + kCellsPerByte * (1 + length + 2);
    if (end > cells.size()) return false;
    reading->bytes.resize(length + 2);
    reading->doubt.resize(length + 2);
    for (std::size_t b = 0; b < length + 2; ++b) {
      const std::size_t cell = sync + kCellsPerByte * (1 + b);
      reading->bytes[b] = byteAt(cells, cell);
      reading->doubt[b] = doubtAt(doubt, cell);
    }
    reading->deleted = mark == kDeletedDataMark;
    return true;
  }
  return false;
}

// Where the sizes differ, `first` is left as it is. Otherwise its doubt must already hold one
// entry a byte, as readingOf makes it.
void takeDoubt(const DataReading& stretch, DataReading* first) {
  if (stretch.bytes.size() != first->bytes.size()) return;
  for (std::size_t b = 0; b < first->bytes.size(); ++b) {
    first->doubt[b] = stretch.bytes[b] != first->bytes[b] ? 255 : stretch.doubt[b];
  }
}

RebuildResult rebuildFromReadings(const std::vector<DataReading>& readings,
                                  const std::vector<DataReading>& others, std::int32_t waysLeft,
                                  bool idField) {
  RebuildResult result;
  if (readings.empty() || waysLeft < 1) return result;
  // Reads result.deleted when called, so the vote on the mark below must come before the first
  // call.
  const auto holds = [&](const std::vector<std::uint8_t>& bytes) {
    return idField ? idCrcHolds(bytes) : dataCrcHolds(bytes, result.deleted);
  };
  const std::size_t length = readings.front().bytes.size();
  std::int32_t deleted = 0;
  for (const DataReading& reading : readings) deleted += reading.deleted ? 1 : -1;
  result.deleted = deleted > 0;

  std::vector<std::uint8_t> vote(length);
  std::vector<Alternative> alternatives;
  std::vector<Tally> tallies;
  for (std::size_t b = 0; b < length; ++b) {
    tallies.clear();
    // Readings of another length than the first are left out. With weight 0 a value enters with no
    // votes and no doubt, so `others` offer values to the search without swaying the vote.
    const auto tally = [&](const DataReading& reading, std::int32_t weight) {
      if (reading.bytes.size() != length) return;
      const std::uint8_t value = reading.bytes[b];
      auto it = std::find_if(tallies.begin(), tallies.end(),
                             [value](const Tally& t) { return t.value == value; });
      if (it == tallies.end()) it = tallies.insert(tallies.end(), Tally{value, 0, 0});
      it->count += weight;
      it->doubt += weight > 0 ? reading.doubt[b] : 0;
    };
    for (const DataReading& reading : readings) tally(reading, 1);
    for (const DataReading& reading : others) tally(reading, 0);
    const Tally* winner = &tallies.front();
    for (const Tally& t : tallies) {
      if (t.count > winner->count || (t.count == winner->count && t.doubt < winner->doubt)) {
        winner = &t;
      }
    }
    vote[b] = winner->value;
    // Readings 4E, 4E and 4F with doubts 10, 20 and 5 make 4E the winner with doubt 30, and 4F an
    // alternative of margin 1 and doubt 25.
    for (const Tally& t : tallies) {
      if (&t == winner) continue;
      alternatives.push_back(
          Alternative{b, t.value, winner->count - t.count, winner->doubt - t.doubt});
    }
  }
  result.ways = 1;
  if (holds(vote)) {
    result.rebuilt = true;
    result.bytes = std::move(vote);
    return result;
  }

  // The vote has used one way: waysLeft 1 leaves a budget of 0 and no candidate is tried, while 32
  // gives min(16, 31) = 16.
  const std::int32_t budget = std::min(kMaxSearchCandidates, waysLeft - 1);
  std::stable_sort(alternatives.begin(), alternatives.end(),
                   [](const Alternative& a, const Alternative& b) {
                     return a.margin != b.margin ? a.margin < b.margin : a.doubt > b.doubt;
                   });
  const std::size_t used = std::min(alternatives.size(), kSearchAlternatives);
  // Five alternatives have 31 subsets; when none clash, a budget of 16 goes to the 5 singles, the
  // 10 pairs and the first triple.
  for (const std::vector<std::size_t>& subset : subsetsOf(used)) {
    if (result.candidates >= budget) break;
    std::vector<std::uint8_t> candidate = vote;
    bool clash = false;
    for (std::size_t k = 0; k < subset.size() && !clash; ++k) {
      for (std::size_t j = 0; j < k; ++j) {
        clash = clash || alternatives[subset[j]].at == alternatives[subset[k]].at;
      }
      candidate[alternatives[subset[k]].at] = alternatives[subset[k]].value;
    }
    // One byte cannot take two values, so such a subset is skipped and costs nothing of the
    // budget.
    if (clash) continue;
    ++result.candidates;
    ++result.ways;
    if (holds(candidate)) {
      result.rebuilt = true;
      result.bySearch = true;
      result.bytes = std::move(candidate);
      return result;
    }
  }
  return result;
}

}  // namespace flux
