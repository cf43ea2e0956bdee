/*
 * Pools the readings that several captures kept of one bad sector and tries to make a good sector
 * of them. The merge enters through rebuildPooled, which looks up one list of readings a source
 * and hands them to rebuildTogether; that draws a bounded share from each and lets
 * flux::rebuildFromReadings decide. The caller's choice and record are written only after a
 * success.
 */
#include "merge/pooled_rebuild.h"

#include <algorithm>

#include "d88/converted_dump.h"
#include "flux/sector_readings.h"

namespace merge {

namespace {

// The pointer returned points into `input`, so the inputs must outlive its use.
const d88::UnreadSector* unreadOf(const Input& input, std::int32_t disk, std::int32_t track,
                                  const d88::RecordContent& record) {
  for (const d88::UnreadSector& s : input.unread) {
    if (s.disk == disk && d88::isSector(s, track, record)) return &s;
  }
  return nullptr;
}

// How many of each list's readings the pool takes: one from each in turn,
// up to flux::kMaxReadings in all.
std::vector<std::size_t> sharesOf(const std::vector<const d88::UnreadSector*>& giving) {
  // With lists of 3 and 1 readings and room for 3, the first pass takes one of each and the second
  // one more of the first: shares {2, 1}. A pass that takes nothing ends the loop.
  std::vector<std::size_t> shares(giving.size(), 0);
  std::size_t taken = 0;
  for (bool more = true; more && taken < flux::kMaxReadings;) {
    more = false;
    for (std::size_t g = 0; g < giving.size() && taken < flux::kMaxReadings; ++g) {
      if (shares[g] < giving[g]->readings.size()) {
        ++shares[g];
        ++taken;
        more = true;
      }
    }
  }
  return shares;
}

}  // namespace

PooledSector rebuildTogether(const std::vector<const d88::UnreadSector*>& kept) {
  PooledSector pooled;
  std::vector<const d88::UnreadSector*> giving;
  // Places in `kept`, side by side with `giving`, since skipped entries shift the indices.
  std::vector<std::size_t> givers;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (kept[k] == nullptr || kept[k]->readings.empty()) continue;
    giving.push_back(kept[k]);
    givers.push_back(k);
  }
  // One capture's readings alone gave what its own decoding found.
  if (giving.size() < 2) return pooled;

  const std::vector<std::size_t> shares = sharesOf(giving);
  std::vector<flux::DataReading> readings, others;
  const d88::UnreadSector& first = *giving.front();
  pooled.how.id = flux::SectorName{first.c, first.h, first.r, first.n};
  for (std::size_t g = 0; g < giving.size(); ++g) {
    // With more captures than kMaxReadings, the last ones get no share and are not named as
    // givers.
    if (shares[g] > 0) pooled.gave.push_back(givers[g]);
    for (std::size_t k = 0; k < shares[g]; ++k) {
      const flux::DataReading& reading = giving[g]->readings[k];
      readings.push_back(reading);
      pooled.how.from.push_back(flux::ReadingOrigin{static_cast<std::int32_t>(givers[g]) + 1,
                                                    reading.revolution + 1, reading.physicalTrack});
    }
    // Second decodings are not shared out: earlier captures fill the limit first.
    for (const flux::DataReading& other : giving[g]->secondDecodings) {
      if (others.size() < flux::kMaxReadings) others.push_back(other);
    }
  }
  const auto tried = static_cast<std::int32_t>(readings.size());
  // Each pooled reading has already used one way, so the search gets only the rest.
  const flux::RebuildResult result =
      flux::rebuildFromReadings(readings, others, flux::kMaxWaysTried - tried);
  if (!result.rebuilt) return pooled;
  pooled.rebuilt = true;
  pooled.how.way = result.bySearch ? flux::RebuildWay::kSearch : flux::RebuildWay::kVote;
  pooled.how.readings = tried;
  pooled.how.candidates = result.candidates;
  pooled.how.ways = tried + result.ways;
  // The last two bytes are the CRC, which a record does not store.
  pooled.data.assign(result.bytes.begin(), result.bytes.end() - 2);
  pooled.deleted = result.deleted;
  return pooled;
}

bool rebuildPooled(const std::vector<Input>& inputs, const std::vector<Source>& sources,
                   std::int32_t track, SectorChoice* choice, d88::RecordContent* record) {
  std::vector<const d88::UnreadSector*> kept;
  // Null entries stay in, so that an index in `kept` is also the source's index, as pooledFrom
  // needs.
  for (const Source& source : sources) {
    kept.push_back(
        unreadOf(inputs[static_cast<std::size_t>(source.input)], source.disk, track, *record));
  }
  PooledSector pooled = rebuildTogether(kept);
  if (!pooled.rebuilt) return false;
  // The choice's source and the record's density stay those of the copy kept before.
  choice->quality = CopyQuality::kGood;
  choice->pooledFrom.assign(pooled.gave.begin(), pooled.gave.end());
  choice->pooled = std::move(pooled.how);
  record->data = std::move(pooled.data);
  record->deleted = pooled.deleted ? d88::kDeletedMark : 0;
  record->status = d88::kStatusGood;
  return true;
}

}  // namespace merge
