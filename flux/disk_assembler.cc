/*
 * Merges the sector reads of many revolutions and tracks into one candidate per C, H, R and N,
 * then turns the candidates into a D88 disk and a report. For a track, addTrack first tries to
 * rebuild failed ID fields, then files the reads, and last decodes the failed data again, so that
 * a good copy found on the way spares that work. The candidates live in sectors_, and once one is
 * good its later reads are passed over. finish comes after the last addTrack: it votes over the
 * readings still without a good copy, then orders, limits and writes out the sectors.
 */
#include "flux/disk_assembler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"

namespace flux {

namespace {

// Distinct bad copies kept per sector; more only add to the count of bad reads.
constexpr std::size_t kMaxVariants = 8;
// Records kept per track: far more than a track holds.
constexpr std::size_t kMaxRecordsPerTrack = 1024;
// ID fields within this share of a revolution of each other are of one
// sector: far less than a sector's length, far more than a speed's drift.
constexpr double kSameIdAngle = 0.02;

// C takes the top byte and N the lowest, so C 1, H 0, R 5, N 1 gives 0x01000501, and the map runs
// in C, H, R, N order.
std::uint32_t keyOf(std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n) {
  return static_cast<std::uint32_t>(c) << 24 | static_cast<std::uint32_t>(h) << 16 |
         static_cast<std::uint32_t>(r) << 8 | n;
}

std::uint32_t keyOf(const SectorRead& read) { return keyOf(read.c, read.h, read.r, read.n); }

// Angles are shares of a revolution: 0.500 and 0.515 are one place, 0.500 and 0.530 are two.
bool near(double a, double b) { return std::fabs(a - b) < kSameIdAngle; }

}  // namespace

void DiskAssembler::addTrack(std::int32_t physicalTrack, TrackDecode&& decoded,
                             const TrackFlux* flux) {
  badIdFields_ += decoded.badIdFields;
  // Readings whose CRC failed wait until the track's good copies are known.
  struct Pending {
    std::uint32_t key;
    DataReading reading;
    std::uint64_t idTime;
  };
  std::vector<Pending> pending;
  std::vector<std::uint64_t> times;
  // Without flux this stays 0, and the tests for at least one tick per cell then keep the flux
  // from being decoded again. A cell of 2000 ns at 25 ns a tick gives 80.
  const double cellTicks = flux != nullptr ? decoded.cellNs / flux->tickNs : 0;
  // This runs before the reads are filed: a sector made good here has its failed reads from this
  // track passed over below.
  if (!decoded.badIds.empty() && flux != nullptr && cellTicks >= 1) {
    times = transitionTimes(*flux);
    rebuildIds(physicalTrack, decoded, flux, times, cellTicks);
  }
  for (SectorRead& read : decoded.reads) {
    // The reading is taken before addRead, which may move the data out of `read`.
    if (read.hasData && !read.dataGood) {
      pending.push_back(Pending{keyOf(read), readingOf(read, physicalTrack), read.idTime});
    }
    addRead(physicalTrack, std::move(read));
  }
  if (pending.empty()) return;
  for (Pending& waiting : pending) {
    // addRead has already made this entry. It may be good by now through another revolution, an
    // earlier track or the second decoding of an earlier pending reading.
    Candidate& sector = sectors_[waiting.key];
    if (sector.good) continue;
    // The times are worked out once, when first needed, and shared by the track's remaining
    // readings.
    if (flux != nullptr && times.empty()) times = transitionTimes(*flux);
    keepReading(sector, std::move(waiting.reading), flux, times, cellTicks, waiting.idTime);
  }
}

// Tries to turn one failed reading into a good copy by decoding its flux again, and otherwise
// keeps it for the vote in rebuild. It counts into sector.ways, which rebuild draws on too, so the
// limit kMaxWaysTried spans both.
void DiskAssembler::keepReading(Candidate& sector, DataReading&& reading, const TrackFlux* flux,
                                const std::vector<std::uint64_t>& times, double cellTicks,
                                std::uint64_t idTime) {
  ++sector.ways;  // the reading itself, its CRC failing
  const ReadingOrigin origin{0, reading.revolution + 1, reading.physicalTrack};
  if (flux != nullptr && cellTicks >= 1 && sector.readings.size() < kMaxReadings) {
    // The bytes end with the two CRC bytes, which are not part of the sector's length.
    const std::size_t length = reading.bytes.size() - 2;
    // The usual gains first: that decoding's doubt is the reading's.
    const ClockGains usual;
    // With three entries in the table, k runs from 0 to 3: 0 stands for the usual gains, and 1 to
    // 3 pick entries 0 to 2.
    for (std::size_t k = 0; k <= std::size(kSecondDecodingGains); ++k) {
      // Room is kept for the vote.
      if (sector.ways + 1 >= kMaxWaysTried) break;
      DataReading again;
      // A stretch that gives no decoding is not counted as a way.
      if (!decodeStretch(*flux, times, idTime, cellTicks, length,
                         k == 0 ? usual : kSecondDecodingGains[k - 1], &again)) {
        continue;
      }
      ++sector.ways;
      if (dataCrcHolds(again.bytes, again.deleted)) {
        sector.good = true;
        sector.goodRevolution = reading.revolution;
        sector.goodPhysical = reading.physicalTrack;
        sector.deleted = again.deleted;
        // The CRC has done its work, and the record must hold the data alone.
        again.bytes.resize(length);
        sector.data = std::move(again.bytes);
        sector.rebuilt = true;
        // The present reading is not in sector.readings yet, hence the one added: with two kept
        // before, this is reading 3.
        sector.rebuild = Rebuilt{sector.id,
                                 RebuildWay::kSecondDecoding,
                                 static_cast<std::int32_t>(sector.readings.size()) + 1,
                                 0,
                                 sector.ways,
                                 {origin},
                                 {}};
        sector.variants.clear();
        sector.readings.clear();
        sector.secondDecodings.clear();
        return;
      }
      if (k == 0) {
        takeDoubt(again, &reading);
      } else if (again.bytes != reading.bytes && sector.secondDecodings.size() < kMaxReadings) {
        sector.secondDecodings.push_back(std::move(again));
      }
    }
  }
  // Past the limit the reading is dropped, though it stays counted in sector.ways.
  if (sector.readings.size() < kMaxReadings) sector.readings.push_back(std::move(reading));
}

// Groups the failed ID reads by angle, votes on the bytes of each group, and has the data after a
// rebuilt ID read by readAfterId.
void DiskAssembler::rebuildIds(std::int32_t physicalTrack, const TrackDecode& decoded,
                               const TrackFlux* flux, const std::vector<std::uint64_t>& times,
                               double cellTicks) {
  // The places whose ID no revolution read right, each of its own readings.
  std::vector<BadIdPlace> places;
  for (const BadIdRead& bad : decoded.badIds) {
    const bool readRight =
        std::any_of(decoded.reads.begin(), decoded.reads.end(),
                    [&](const SectorRead& read) { return near(read.angle, bad.angle); });
    if (readRight) continue;
    // A place keeps the angle of its first read, and later ones are measured against that: after
    // 0.300, a read at 0.315 joins it and one at 0.325 opens a new place.
    auto place = std::find_if(places.begin(), places.end(),
                              [&](const BadIdPlace& p) { return near(p.angle, bad.angle); });
    if (place == places.end()) place = places.insert(places.end(), BadIdPlace{bad.angle, {}});
    if (place->reads.size() < kMaxReadings) place->reads.push_back(bad);
  }
  for (const BadIdPlace& place : places) {
    // One reading alone gives no vote: it is what failed.
    if (place.reads.size() < 2) continue;
    std::vector<DataReading> readings;
    Rebuilt id;
    for (const BadIdRead& bad : place.reads) {
      DataReading reading;
      // The six bytes are C, H, R, N and the two CRC bytes; with equal doubt, none of them is
      // favoured.
      reading.bytes.assign(bad.bytes, bad.bytes + 6);
      reading.doubt.assign(6, 0);
      reading.revolution = bad.revolution;
      readings.push_back(std::move(reading));
      id.from.push_back(ReadingOrigin{0, bad.revolution + 1, physicalTrack});
    }
    const auto tried = static_cast<std::int32_t>(readings.size());
    // The readings themselves count as ways, so the search gets what is left of the limit.
    const RebuildResult result = rebuildFromReadings(readings, {}, kMaxWaysTried - tried, true);
    // The size code is checked here because readAfterId shifts by it to get the data length.
    if (!result.rebuilt || result.bytes[3] > kMaxSizeCode) continue;
    id.id = SectorName{result.bytes[0], result.bytes[1], result.bytes[2], result.bytes[3]};
    id.way = result.bySearch ? RebuildWay::kSearch : RebuildWay::kVote;
    id.readings = tried;
    id.candidates = result.candidates;
    id.ways = tried + result.ways;
    readAfterId(physicalTrack, place, id, *flux, times, cellTicks);
  }
}

// Decodes the data behind a rebuilt ID in each revolution that read the place, stopping at the
// first whose CRC holds. Failed ones are counted and kept just as those of a normal read are.
void DiskAssembler::readAfterId(std::int32_t physicalTrack, const BadIdPlace& place,
                                const Rebuilt& id, const TrackFlux& flux,
                                const std::vector<std::uint64_t>& times, double cellTicks) {
  const std::uint32_t key = keyOf(id.id.c, id.id.h, id.id.r, id.id.n);
  // An existing candidate keeps its ID and angle; a new one takes the angle of the place.
  auto [it, added] = sectors_.try_emplace(key);
  Candidate& sector = it->second;
  if (added) {
    sector.key = key;
    sector.id = id.id;
    sector.angle = place.angle;
  }
  if (sector.good) return;
  // Set before the data is known: should a later vote rebuild the data, finish can still report
  // how the ID was found.
  sector.idRebuild = {id};
  // Size code 1 gives 256 bytes, 2 gives 512 and 3 gives 1024.
  const std::size_t length = std::size_t{128} << id.id.n;
  for (const BadIdRead& bad : place.reads) {
    DataReading reading;
    if (!decodeStretch(flux, times, bad.idTime, cellTicks, length, ClockGains(), &reading)) {
      continue;
    }
    reading.revolution = bad.revolution;
    reading.physicalTrack = physicalTrack;
    if (dataCrcHolds(reading.bytes, reading.deleted)) {
      sector.good = true;
      // The data read right, but the sector counts as rebuilt so that finish reports it along with
      // its rebuilt ID.
      sector.rebuilt = true;
      sector.goodRevolution = bad.revolution;
      sector.goodPhysical = physicalTrack;
      sector.deleted = reading.deleted;
      reading.bytes.resize(length);
      sector.data = std::move(reading.bytes);
      sector.rebuild = Rebuilt{id.id, RebuildWay::kReadRight,
                               1,     0,
                               1,     {ReadingOrigin{0, bad.revolution + 1, physicalTrack}},
                               {}};
      sector.variants.clear();
      sector.readings.clear();
      sector.secondDecodings.clear();
      return;
    }
    // These reads do not pass through addRead, so the bad count and the variants are kept up here.
    ++sector.badReads;
    // A copy without the CRC, since the whole reading, CRC included, goes on to keepReading.
    std::vector<std::uint8_t> data(reading.bytes.begin(), reading.bytes.end() - 2);
    auto variant = std::find_if(
        sector.variants.begin(), sector.variants.end(),
        [&](const Variant& v) { return v.deleted == reading.deleted && v.data == data; });
    if (variant != sector.variants.end()) {
      ++variant->count;
    } else if (sector.variants.size() < kMaxVariants) {
      sector.variants.push_back(Variant{std::move(data), reading.deleted, 1});
    }
    keepReading(sector, std::move(reading), &flux, times, cellTicks, bad.idTime);
    // keepReading may have found a good copy by a second decoding, which makes the other
    // revolutions needless.
    if (sector.good) return;
  }
}

// Votes over all the readings gathered from every track added, which is why finish calls it and
// addTrack does not. On failure the sector stays as it was but for the ways spent.
void DiskAssembler::rebuild(Candidate& sector) {
  const RebuildResult result =
      rebuildFromReadings(sector.readings, sector.secondDecodings, kMaxWaysTried - sector.ways);
  sector.ways += result.ways;
  if (!result.rebuilt) return;
  sector.good = true;
  sector.rebuilt = true;
  sector.deleted = result.deleted;
  sector.data.assign(result.bytes.begin(), result.bytes.end() - 2);
  sector.rebuild = Rebuilt{sector.id,
                           result.bySearch ? RebuildWay::kSearch : RebuildWay::kVote,
                           static_cast<std::int32_t>(sector.readings.size()),
                           result.candidates,
                           sector.ways,
                           {},
                           {}};
  for (const DataReading& reading : sector.readings) {
    sector.rebuild.from.push_back(ReadingOrigin{0, reading.revolution + 1, reading.physicalTrack});
  }
}

// Copies an unread sector's readings out for the caller while the running total allows. One that
// would pass the limit leaves *handed as it is, so a smaller sector after it may still fit.
void DiskAssembler::handOn(const Candidate& sector, std::int32_t track, std::int64_t* handed,
                           std::vector<d88::UnreadSector>* unread) {
  // A sector whose ID was found but whose data never was has nothing to hand on.
  if (sector.readings.empty()) return;
  d88::UnreadSector kept{0,           track,       sector.id.c,     sector.id.h,
                         sector.id.r, sector.id.n, sector.readings, sector.secondDecodings};
  const std::int64_t bytes = d88::readingBytes(kept);
  if (*handed + bytes > d88::kMaxHandedReadingBytes) return;
  *handed += bytes;
  unread->push_back(std::move(kept));
}

// Files one read under its ID. The first good copy wins, so the order of the calls decides between
// two good ones.
void DiskAssembler::addRead(std::int32_t physicalTrack, SectorRead&& read) {
  auto [it, added] = sectors_.try_emplace(keyOf(read));
  Candidate& sector = it->second;
  if (added) {
    sector.key = it->first;
    sector.id = SectorName{read.c, read.h, read.r, read.n};
    sector.angle = read.angle;
  }
  // Returning here also leaves badReads at the number of failures before the good copy.
  if (sector.good) return;
  if (read.hasData && read.dataGood) {
    sector.good = true;
    sector.goodRevolution = read.revolution;
    sector.goodPhysical = physicalTrack;
    sector.deleted = read.deleted;
    sector.data = std::move(read.data);
    sector.variants.clear();
    return;
  }
  // An ID without a data field counts as a bad read too, but gives no variant.
  ++sector.badReads;
  if (!read.hasData) return;
  // Variants stay in the order first seen, which settles ties when finish picks one.
  for (Variant& variant : sector.variants) {
    if (variant.deleted == read.deleted && variant.data == read.data) {
      ++variant.count;
      return;
    }
  }
  if (sector.variants.size() < kMaxVariants) {
    sector.variants.push_back(Variant{std::move(read.data), read.deleted, 1});
  }
}

d88::DiskContent DiskAssembler::finish(CaptureReport* report,
                                       std::vector<d88::UnreadSector>* unread) {
  // The votes come first, because they decide which sectors are written as good below.
  for (auto& [key, sector] : sectors_) {
    if (!sector.good && !sector.readings.empty()) rebuild(sector);
  }
  // The pointers lead into sectors_, whose entries stay in place as nothing is added or removed
  // from here on.
  std::vector<const Candidate*> byTrack[d88::kTrackCount];
  for (const auto& [key, sector] : sectors_) {
    // The track comes from the ID, not from where the head stood: C 39, H 1 gives track 79.
    const std::int32_t track = 2 * sector.id.c + sector.id.h;
    if (track >= d88::kTrackCount || sector.id.n > kMaxSizeCode ||
        byTrack[track].size() >= kMaxRecordsPerTrack) {
      ++report->sectorsLeftOut;
      continue;
    }
    byTrack[track].push_back(&sector);
  }

  d88::DiskContent disk;
  report->badIdFields = badIdFields_;
  // Runs on over all the tracks, as the limit on handed readings is for the whole disk.
  std::int64_t handed = 0;
  for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
    std::vector<const Candidate*>& sectors = byTrack[track];
    if (sectors.empty()) continue;
    // Around the track from the index; of IDs read at one place, in ID order.
    std::sort(sectors.begin(), sectors.end(), [](const Candidate* a, const Candidate* b) {
      // Keys are unique in the map, so no two sectors compare equal and the order is fixed.
      return a->angle != b->angle ? a->angle < b->angle : a->key < b->key;
    });
    TrackReport summary;
    summary.track = track;
    std::int64_t trackBytes = 0;
    for (const Candidate* sector : sectors) {
      // Every track holds no more than a floppy's track can, and so lies within
      // the reader's walk.
      const std::int64_t recordBytes = d88::kSectorHeaderSize + (std::int64_t{128} << sector->id.n);
      // A sector too big for the room left is passed over, and a shorter one after it may still be
      // taken.
      if (trackBytes + recordBytes > d88::kMaxConvertedTrackSize) {
        ++report->sectorsLeftOut;
        continue;
      }
      trackBytes += recordBytes;
      ++summary.sectors;
      d88::RecordContent record;
      record.c = sector->id.c;
      record.h = sector->id.h;
      record.r = sector->id.r;
      record.n = sector->id.n;
      record.density = d88::kDensityDouble;
      if (sector->good) {
        ++summary.good;
        record.data = sector->data;
        record.deleted = sector->deleted ? d88::kDeletedMark : 0;
        // Tested before the recovered case, so a rebuilt sector is listed once, as rebuilt.
        if (sector->rebuilt) {
          summary.rebuilt.push_back(sector->rebuild);
          summary.rebuilt.back().idField = sector->idRebuild;
        } else if (sector->badReads > 0 || sector->goodRevolution > 0) {
          // Listed when a read failed before the good one or the good one came after the first
          // revolution. Revolution 0 is reported as 1.
          summary.recovered.push_back(Recovery{sector->id, sector->goodRevolution + 1,
                                               sector->goodPhysical, sector->badReads});
        }
      } else {
        // The copy most reads agree on; the first of equals.
        const Variant* chosen = nullptr;
        for (const Variant& variant : sector->variants) {
          if (chosen == nullptr || variant.count > chosen->count) chosen = &variant;
        }
        record.status = d88::kStatusDataError;
        if (chosen != nullptr) {
          record.data = chosen->data;
          record.deleted = chosen->deleted ? d88::kDeletedMark : 0;
        } else {
          // No data was read at all, so zeros fill the record to the length its size code gives.
          record.data.assign(std::size_t{128} << sector->id.n, 0);
        }
        summary.unrecovered.push_back(
            Unrecovered{sector->id, sector->badReads, chosen != nullptr ? chosen->count : 0});
        if (unread != nullptr) handOn(*sector, track, &handed, unread);
      }
      disk.tracks[track].push_back(std::move(record));
    }
    // A track whose sectors were all left out gets no entry in the report.
    if (summary.sectors > 0) report->tracks.push_back(std::move(summary));
  }
  return disk;
}

}  // namespace flux
