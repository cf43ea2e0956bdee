/*
 * Turns a disk description into flux or cell images, with damage, wear and drive error added on
 * request. encodeTrack lays a track out as MFM, one vector element per cell, and notes where each
 * sector's fields start. For SCP, captureTrack joins one such copy per revolution plus one, wears
 * them, and times the transitions as a drifting, jittering drive would; writeScp then splits the
 * intervals by revolution. The HFE writers pack a single copy's cells as bits instead, so wear,
 * drift and jitter do not reach those files. Random draws start from the caller's seeds, so equal
 * input gives equal bytes.
 */
#include "testimages/flux_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fluxbuild {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Bitwise CRC with polynomial 0x1021, high bit first. Callers start from 0xFFFF and feed the three
// A1 syncs first, which brings the value to 0xCDB4 before the mark.
std::uint16_t crcUpdate(std::uint16_t crc, std::uint8_t byte) {
  crc = static_cast<std::uint16_t>(crc ^ byte << 8);
  for (int bit = 0; bit < 8; ++bit) {
    crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Cells of MFM bytes: each data bit after a clock bit that is 1 only between
// two zero data bits.
class CellWriter {
 public:
  // Appends to a vector it does not own, which must outlive the writer.
  explicit CellWriter(std::vector<std::uint8_t>* cells) : cells_(cells) {}
  void byte(std::uint8_t value, int count = 1) {
    for (int k = 0; k < count; ++k) {
      for (int bit = 7; bit >= 0; --bit) {
        const bool data = (value >> bit & 1) != 0;
        // The clock depends on the last data bit of the byte before, hence previous_. After a 0
        // bit, 0x4E becomes the cells 0x9254 and 0x00 becomes 0xAAAA.
        cells_->push_back(!previous_ && !data ? 1 : 0);
        cells_->push_back(data ? 1 : 0);
        previous_ = data;
      }
    }
  }
  // A1 with the clock bit between its bits 4 and 5 missing.
  void syncA1() { raw(0x4489, true); }
  // C2 with the clock bit between its bits 3 and 4 missing: the index mark's.
  void syncC2() { raw(0x5224, false); }
  // The index of the next cell to be written, which is how encodeTrack records the start of a
  // field.
  int position() const { return static_cast<int>(cells_->size()); }

 private:
  void raw(std::uint16_t cells, bool lastData) {
    for (int bit = 15; bit >= 0; --bit) cells_->push_back(cells >> bit & 1);
    // A1 ends in a 1 bit and C2 in a 0 bit. The byte that follows needs this to choose its first
    // clock cell.
    previous_ = lastData;
  }
  std::vector<std::uint8_t>* cells_;
  bool previous_ = false;
};

bool damaged(const std::vector<Damage>& damage, int r, DamageKind kind) {
  return std::any_of(damage.begin(), damage.end(),
                     [&](const Damage& d) { return d.r == r && d.kind == kind; });
}

// The cell where a damage of this kind strikes the sector.
int damageCell(const SectorPlace& place, DamageKind kind) {
  // A byte takes 16 cells, and 3 + 1 passes the syncs and the mark. These places must agree with
  // what encodeTrack spoils: the first CRC byte of the ID after C, H, R, N, data byte 7, and the
  // mark itself. The dropout starts at data byte 100 and the weak stretch at data byte 20.
  switch (kind) {
    case DamageKind::kId: return place.idCell + (3 + 1 + 4) * 16;
    case DamageKind::kData: return place.dataCell + (3 + 1 + 7) * 16;
    case DamageKind::kDropout: return place.dataCell + (3 + 1 + 100) * 16;
    case DamageKind::kDataMark: return place.dataCell + 3 * 16;
    case DamageKind::kWeak: return place.dataCell + (3 + 1 + 20) * 16;
  }
  return place.dataCell;
}

// Returns a reference, so a track the disk lacks needs an empty list that outlives the call.
// encodeTrack turns that list into a track with its index mark and gaps but no sectors.
const std::vector<d88build::Sector>& sectorsOf(const d88build::Disk& disk, int track) {
  static const std::vector<d88build::Sector> kNone;
  const auto it = disk.tracks.find(track);
  return it == disk.tracks.end() ? kNone : it->second;
}

// The damage of `diskTrack` that falls in the written copy `copy` of the track,
// the capture's first index standing at cell `indexCell` of copy 0.
std::vector<Damage> damageInCopy(const FluxOptions& options, int diskTrack, int physicalTrack,
                                 const std::vector<SectorPlace>& places, int indexCell, int copy) {
  std::vector<Damage> found;
  for (const Damage& d : options.damage) {
    // A negative physicalTrack in the damage matches whichever physical track is being captured.
    if (d.track != diskTrack || (d.physicalTrack >= 0 && d.physicalTrack != physicalTrack))
      continue;
    for (const SectorPlace& place : places) {
      if (place.r != d.r) continue;
      const int revolution = d.revolution == kEveryRevolution ? -1 : d.revolution;
      // Revolution n runs from indexCell in copy n to indexCell in copy n + 1, so a cell before
      // indexCell passes the head in the later copy. With the index at cell 50000, damage to
      // revolution 0 at cell 60000 goes into copy 0, but at cell 20000 into copy 1.
      const int wanted = revolution + (damageCell(place, d.kind) >= indexCell ? 0 : 1);
      // A negative revolution stands for all of them, so the damage goes into every copy.
      if (revolution < 0 || wanted == copy) found.push_back(d);
    }
  }
  return found;
}

// Overwrites bytes that must already be there; callers size the buffer first. Bits above the low
// 16 are dropped.
void putLe16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

void putLe32(Bytes& out, std::size_t at, std::uint32_t value) {
  putLe16(out, at, value & 0xFFFF);
  putLe16(out, at + 2, value >> 16);
}

// Version 3's opcodes as stored: each byte's bits in reverse.
std::uint8_t stored(std::uint8_t read) {
  // For example 0xF1, 11110001 in binary, is stored as 10001111, or 0x8F.
  std::uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit)
    out = static_cast<std::uint8_t>(out | ((read >> bit & 1) << (7 - bit)));
  return out;
}

// One side's cells from the start of the written track as version 3 stores
// them, with its opcodes.
Bytes version3Side(const std::vector<std::uint8_t>& cells, int indexCell) {
  Bytes out = {stored(0xF2), stored(72)};  // 2 µs cells: 72 ticks of 36 MHz
  // Rounded down to a multiple of 8 because opcodes go between bytes and the loop below meets such
  // cells one byte at a time.
  const int indexAt = indexCell / 8 * 8;
  constexpr int kRandAt = 97000, kSkipAt = 98000;
  int cell = 0;
  const auto pack = [&](int count, int skipped) {
    // The low `skipped` bits are filled with ones that are no cells, and the cells follow upwards,
    // the earliest in the lowest bit. A reader that failed to pass over the filler would see false
    // transitions. Cell bytes cannot be taken for opcodes, which begin with four ones as read, a
    // run the MFM cells do not contain.
    std::uint8_t byte = static_cast<std::uint8_t>((1 << skipped) - 1);
    for (int bit = skipped; bit < skipped + count; ++bit) {
      if (cells[static_cast<std::size_t>(cell++)] != 0)
        byte = static_cast<std::uint8_t>(byte | 1 << bit);
    }
    out.push_back(byte);
  };
  // Where the opcodes fall depends on indexCell and not on the cells' values, so sides written
  // with the same indexCell come out equally long. writeHfeVersion3 relies on this.
  while (cell < kTrackCells) {
    if (cell == indexAt) out.push_back(stored(0xF1));
    if (cell % 8000 == 0) out.push_back(stored(0xF0));
    if (cell == kRandAt) {
      out.push_back(stored(0xF4));
      // The opcode stands in for these 8 cells, whose real values are left out of the file.
      cell += 8;
    } else if (cell == kSkipAt) {
      // The opcode and its count of 3 are followed by a byte with 3 filler bits and 5 cells. From
      // here on the cell number is no longer a multiple of 8, so the last byte of the side may
      // hold fewer than 8 cells.
      out.insert(out.end(), {stored(0xF3), stored(3)});
      pack(5, 3);
    } else {
      pack(std::min(8, kTrackCells - cell), 0);
    }
  }
  return out;
}

// The tracks are ordered by index, so the last key is the highest. A disk without tracks gives 0,
// and the writers still produce at least one track.
int lastTrack(const d88build::Disk& disk) {
  return disk.tracks.empty() ? 0 : disk.tracks.rbegin()->first;
}

double unformattedRpm(const FluxOptions& options) {
  return options.unformattedRpm > 0 ? options.unformattedRpm : options.driveRpm;
}

// Flux of no format: transitions 1.5 to 5 of the drive's cells apart, at
// random, over revolutions as long as unformattedRpm says.
TrackCapture captureUnformatted(const FluxOptions& options, double tickNs, std::uint32_t seed) {
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
  const auto unit = [&state] {
    // The top 53 bits of the state, scaled by 2^-53, give a double from 0 up to but not including
    // 1.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  // The disk's cells are nominal at 300 rpm, so a faster drive sees them shorter: at 360 rpm they
  // last 5/6 as long.
  const double cellTicks = kCellNs * 300.0 / options.driveRpm / tickNs;
  // A minute is 60e9 ns, so 300 rpm with ticks of 25 ns gives 8,000,000 ticks a revolution.
  const auto revolutionTicks =
      static_cast<std::uint64_t>(std::llround(60e9 / unformattedRpm(options) / tickNs));
  TrackCapture capture;
  for (int r = 0; r <= options.revolutions; ++r) capture.indexTicks.push_back(r * revolutionTicks);
  std::uint64_t at = 0;
  for (;;) {
    const auto interval =
        static_cast<std::uint64_t>(std::llround((1.5 + 3.5 * unit()) * cellTicks));
    // No transition falls after the last index, so writeScp finds a revolution for every interval.
    if (at + interval > capture.indexTicks.back()) break;
    at += interval;
    capture.intervals.push_back(static_cast<std::uint32_t>(interval));
  }
  return capture;
}

// The texts, each a le16 length, the text and a NUL, then the footer: 6 le32
// text offsets, 2 le64 times, 4 version bytes and "FPCS".
void appendScpFooter(Bytes& out, const ScpFooter& footer) {
  const std::string* const texts[] = {&footer.manufacturer, &footer.model,       &footer.serial,
                                      &footer.creator,      &footer.application, &footer.comments};
  std::uint32_t offsets[6] = {};
  for (int k = 0; k < 6; ++k) {
    // An empty text is not written and its offset stays 0.
    if (texts[k]->empty()) continue;
    // Offsets count from the start of the file, so `out` has to hold the whole file so far.
    offsets[k] = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + 2);
    putLe16(out, out.size() - 2, static_cast<std::uint32_t>(texts[k]->size()));
    out.insert(out.end(), texts[k]->begin(), texts[k]->end());
    out.push_back(0);
  }
  const std::size_t at = out.size();
  out.resize(at + 0x30, 0);
  for (int k = 0; k < 6; ++k) putLe32(out, at + 4 * static_cast<std::size_t>(k), offsets[k]);
  const auto times = {footer.created, footer.modified};
  std::size_t timeAt = at + 0x18;
  for (const std::int64_t time : times) {
    putLe32(out, timeAt, static_cast<std::uint32_t>(time & 0xFFFFFFFF));
    putLe32(out, timeAt + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(time) >> 32));
    timeAt += 8;
  }
  out[at + 0x28] = footer.applicationVersion;
  out[at + 0x29] = footer.hardwareVersion;
  out[at + 0x2A] = footer.firmwareVersion;
  out[at + 0x2B] = footer.formatRevision;
  std::memcpy(out.data() + at + 0x2C, "FPCS", 4);
}

// Hashes four numbers into one, so that a draw depends only on what it is for and not on how many
// draws came before it.
std::uint32_t mixed(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint64_t x = (std::uint64_t{a} << 32 | b) * 0x9E3779B97F4A7C15ull ^
                    (std::uint64_t{c} << 32 | d) * 0xC2B2AE3D27D4EB4Full;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<std::uint32_t>(x);
}

// The revolutions a capture of a worn disk may hold, so that those of each
// pass have places of their own.
constexpr std::uint32_t kRevolutionsPerPass = 1000;

// Wears the copies of the track in `cells` (copy k from cell k x kTrackCells)
// as `wear` says, marking in `heavy` the cells of heavy timing error.
void applyWear(const Wear& wear, const std::vector<d88build::Sector>& sectors,
               const std::vector<SectorPlace>& places, int diskTrack, int physicalTrack,
               std::vector<std::uint8_t>* cells, std::vector<std::uint8_t>* heavy) {
  // Whole copies only; captureTrack passes one more than the revolutions it captures.
  const int copies = static_cast<int>(cells->size()) / kTrackCells;
  for (std::size_t s = 0; s < sectors.size() && s < places.size(); ++s) {
    if (!worn(wear, diskTrack, sectors[s].r)) continue;
    // After the three syncs and the mark: the data, or C, H, R, N and the CRC.
    const int bytes = wear.idField ? 6 : static_cast<int>(sectors[s].data.size());
    const int field = (wear.idField ? places[s].idCell : places[s].dataCell) + (3 + 1) * 16;
    for (int copy = 0; copy < copies; ++copy) {
      // Seeded by copy and pass, so each revolution of each pass is worn differently, yet the same
      // again on a repeated run. Pass 2, copy 3 draws from 2003; a capture of 1000 copies or more
      // would run into the next pass's numbers.
      std::uint32_t state =
          mixed(wear.seed, static_cast<std::uint32_t>(physicalTrack),
                static_cast<std::uint32_t>(copy) + kRevolutionsPerPass * wear.pass,
                static_cast<std::uint32_t>(sectors[s].r));
      const auto next = [&state](int below) {
        // The low bits of such a generator repeat after short periods, so the draw leaves out the
        // lowest 8.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(below));
      };
      const int base = copy * kTrackCells + field;
      switch (wear.kind) {
        case WearKind::kScattered:
          for (int k = 0; k < wear.level; ++k) {
            // The draw lands on any cell of the field, then moves on to the next transition, since
            // only a transition can be lost or shifted.
            int at = base + next(bytes * 16);
            while ((*cells)[static_cast<std::size_t>(at)] == 0) ++at;
            (*cells)[static_cast<std::size_t>(at)] = 0;
            // A draw of 0, 1 or 2 becomes -1, 0 or +1. At 0 the transition stays cleared;
            // otherwise it reappears one cell earlier or later.
            const int moved = next(3) - 1;  // a transition lost, or moved a cell either way
            if (moved != 0) (*cells)[static_cast<std::size_t>(at + moved)] = 1;
          }
          break;
        case WearKind::kNoisy: {
          // At most the whole field: an ID field holds fewer bytes than the noise.
          const int length = std::min(8 * wear.level, bytes) * 16;
          // With level 2 and 256 data bytes, the noise covers 16 bytes or 256 cells, leaving 4096
          // - 256 = 3840 cells to place its start in. An ID field's 6 bytes are covered whole, so
          // room is 0 and no draw is made.
          const int room = bytes * 16 - length;
          const int at = base + (room > 0 ? next(room) : 0);
          // The cells stay as they are; captureTrack adds the extra timing error to the
          // transitions marked here.
          std::fill_n(heavy->begin() + at, length, 1);
          break;
        }
        case WearKind::kRandom:
          for (int k = 0; k < wear.level; ++k) {
            // Unlike `state`, this leaves out copy, pass and physical track, so the same bytes are
            // hit in every revolution and every pass while the transitions put there differ.
            // Including k gives each stretch of the sector its own draw.
            const std::uint32_t place =
                mixed(wear.seed, static_cast<std::uint32_t>(diskTrack),
                      static_cast<std::uint32_t>(sectors[s].r), static_cast<std::uint32_t>(k));
            // An ID field's 6 bytes are all one stretch.
            const int room = bytes - 6;
            const int at =
                base +
                (room > 0 ? static_cast<int>(place % static_cast<std::uint32_t>(room)) : 0) * 16;
            std::fill_n(cells->begin() + at, 6 * 16, 0);
            // Starts 1 or 2 cells in and then steps 2 to 4 cells, so the new transitions are never
            // in adjacent cells.
            for (int cell = at + 1 + next(2); cell < at + 6 * 16; cell += 2 + next(3)) {
              (*cells)[static_cast<std::size_t>(cell)] = 1;
            }
          }
          break;
      }
    }
  }
}

}  // namespace

// Decides whether a sector is worn from the seed, disk track and R alone, so all copies, passes
// and physical tracks agree on which sectors are affected. The draw divided by 2^32 stays below 1:
// a share of 0 picks no sector and a share of 1 picks all.
bool worn(const Wear& wear, int diskTrack, int r) {
  const std::uint32_t draw = mixed(wear.seed, 0x5EC7u, static_cast<std::uint32_t>(diskTrack),
                                   static_cast<std::uint32_t>(r));
  return static_cast<double>(draw) / 4294967296.0 < wear.share;
}

// Writes one track from its start: gap, index mark, then each sector's ID and data fields.
// `damage` must already be narrowed to this track and copy, since only R is matched here. Damage
// replaces cells in place and never shifts them, so the places are the same with or without it;
// captureTrack depends on that.
TrackCells encodeTrack(const std::vector<d88build::Sector>& sectors,
                       const std::vector<Damage>& damage, std::uint32_t noise) {
  TrackCells track;
  track.cells.reserve(kTrackCells + 1024);
  CellWriter out(&track.cells);
  out.byte(0x4E, 80);
  out.byte(0x00, 12);
  for (int i = 0; i < 3; ++i) out.syncC2();
  out.byte(0xFC);
  out.byte(0x4E, 50);
  std::size_t fields = 0;
  for (const d88build::Sector& s : sectors) fields += 62 + s.data.size();
  // Per sector, 62 bytes surround the data: 12 + 3 + 5 + 2 for the ID, 22 + 12 between the fields,
  // and 3 + 1 + 2 for the syncs, mark and CRC. The 146 are the bytes before the first sector, 80 +
  // 12 + 3 + 1 + 50.
  const int room = kTrackCells / 16 - 146 - static_cast<int>(fields);
  // The gap shrinks when the track is crowded. In 6250 bytes, ten sectors of 512 leave 6250 - 146
  // - 5740 = 364, so 36 each, while sixteen of 256 leave 63 each and are held to 54.
  const int gap3 =
      sectors.empty() ? 0 : std::max(1, std::min(54, room / static_cast<int>(sectors.size())));

  for (const d88build::Sector& s : sectors) {
    SectorPlace place;
    place.r = s.r;
    out.byte(0x00, 12);
    place.idCell = out.position();
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < 3; ++i) {
      out.syncA1();
      // The syncs are written as raw cells, so their A1 values are fed to the CRC separately.
      crc = crcUpdate(crc, 0xA1);
    }
    const std::uint8_t id[] = {0xFE, s.c, s.h, s.r, s.n};
    for (std::uint8_t b : id) {
      out.byte(b);
      crc = crcUpdate(crc, b);
    }
    const bool idBad = damaged(damage, s.r, DamageKind::kId);
    // Only the written CRC is spoiled; C, H, R and N stay readable, but the check fails.
    out.byte(static_cast<std::uint8_t>((crc >> 8) ^ (idBad ? 0x24 : 0)));
    out.byte(static_cast<std::uint8_t>(crc & 0xFF));
    out.byte(0x4E, 22);
    out.byte(0x00, 12);
    place.dataCell = out.position();
    crc = 0xFFFF;
    for (int i = 0; i < 3; ++i) {
      out.syncA1();
      crc = crcUpdate(crc, 0xA1);
    }
    const std::uint8_t mark = s.deleted != 0 ? 0xF8 : 0xFB;
    // A damaged mark is written as a gap byte, so no data field can be recognised here. The CRC
    // still takes the intended mark.
    out.byte(damaged(damage, s.r, DamageKind::kDataMark) ? 0x4E : mark);
    crc = crcUpdate(crc, mark);
    const bool dataBad = damaged(damage, s.r, DamageKind::kData);
    for (std::size_t i = 0; i < s.data.size(); ++i) {
      // The CRC below is fed the true byte, so the altered byte 7 makes the data fail its check.
      out.byte(static_cast<std::uint8_t>(s.data[i] ^ (dataBad && i == 7 ? 0x5A : 0)));
      crc = crcUpdate(crc, s.data[i]);
    }
    out.byte(static_cast<std::uint8_t>(crc >> 8));
    out.byte(static_cast<std::uint8_t>(crc & 0xFF));
    out.byte(0x4E, gap3);
    // Done once the sector is complete, because it overwrites cells already written: 48 cells, or
    // three bytes, lose their transitions.
    if (damaged(damage, s.r, DamageKind::kDropout)) {
      const int from = damageCell(place, DamageKind::kDropout);
      std::fill_n(track.cells.begin() + from, 48, 0);
    }
    if (damaged(damage, s.r, DamageKind::kWeak)) {
      // 40 bytes of transitions 2 to 4 cells apart, as the noise falls.
      std::uint32_t state = noise * 2654435761u + static_cast<std::uint32_t>(s.r) * 40503u + 1;
      const int from = damageCell(place, DamageKind::kWeak);
      std::fill_n(track.cells.begin() + from, 40 * 16, 0);
      for (int at = from + 2; at < from + 40 * 16; at += 2 + static_cast<int>(state >> 16) % 3) {
        state = state * 1103515245u + 12345u;
        track.cells[static_cast<std::size_t>(at)] = 1;
      }
    }
    track.places.push_back(place);
  }
  while (out.position() < kTrackCells) out.byte(0x4E);
  // Cuts the track to exactly one revolution, because gap bytes may run past the end and an
  // overfull track keeps only what fits. Copies can then be joined, with copy k starting at k x
  // kTrackCells.
  track.cells.resize(kTrackCells);
  return track;
}

TrackCapture captureTrack(const d88build::Disk& disk, int diskTrack, int physicalTrack,
                          const FluxOptions& options, double tickNs, std::uint32_t seed) {
  const std::vector<d88build::Sector>& sectors = sectorsOf(disk, diskTrack);
  // indexAt is a share of the track; the remainder makes 1.0 the same place as 0.
  const int indexCell = static_cast<int>(std::lround(options.indexAt * kTrackCells)) % kTrackCells;
  // An undamaged encoding comes first, because damageInCopy needs the places to decide which copy
  // a damage belongs to.
  const std::vector<SectorPlace> places = encodeTrack(sectors).places;
  std::vector<std::uint8_t> cells;
  // One copy more than the revolutions, as the capture starts at indexCell in copy 0 and ends at
  // the same cell of the last copy.
  for (int copy = 0; copy <= options.revolutions; ++copy) {
    const TrackCells written = encodeTrack(
        sectors, damageInCopy(options, diskTrack, physicalTrack, places, indexCell, copy),
        seed * 31u + static_cast<std::uint32_t>(copy));
    cells.insert(cells.end(), written.cells.begin(), written.cells.end());
  }
  // Left empty when there is no wear, which the transition loop tests before looking a cell up.
  std::vector<std::uint8_t> heavy;
  if (!options.wear.empty()) {
    heavy.assign(cells.size(), 0);
    for (const Wear& wear : options.wear) {
      applyWear(wear, sectors, places, diskTrack, physicalTrack, &cells, &heavy);
    }
  }

  // The disk passes the head at the drive's speed, which wanders slowly about
  // it: time of cell j is the integral of the cell's length up to it, taken
  // exactly every kStep cells and in a straight line between.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  const auto unit = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  const double cellNs = kCellNs * 300.0 / options.driveRpm;
  // A drift period of 2.3 revolutions keeps successive revolutions from having the same speed
  // pattern.
  const double period = 2.3 * kTrackCells;
  const double phase = 2 * kPi * unit();
  // The swing is chosen so that the slope of exactTime is cellNs x (1 + driftShare x sin(...)): a
  // cell's length varies by at most driftShare either way.
  const double swing = options.driftShare * period / (2 * kPi);
  const auto exactTime = [&](double j) {
    return cellNs * (j + swing * (std::cos(phase) - std::cos(2 * kPi * j / period + phase)));
  };
  constexpr int kStep = 64;
  // Two extra knots, because timeOf also reads the knot after the cell's own.
  std::vector<double> knots(cells.size() / kStep + 2);
  for (std::size_t k = 0; k < knots.size(); ++k)
    knots[k] = exactTime(static_cast<double>(k * kStep));
  const auto timeOf = [&](int j) {
    const std::size_t k = static_cast<std::size_t>(j / kStep);
    return knots[k] + (knots[k + 1] - knots[k]) * (j % kStep) / kStep;
  };
  const auto ticks = [&](double ns) {
    return static_cast<std::int64_t>(std::llround(ns / tickNs));
  };

  TrackCapture capture;
  const double start = timeOf(indexCell);
  for (int r = 0; r <= options.revolutions; ++r) {
    // Times count from the first index, which is therefore tick 0.
    capture.indexTicks.push_back(
        static_cast<std::uint64_t>(ticks(timeOf(indexCell + r * kTrackCells) - start)));
  }
  std::int64_t last = 0;
  const int end = indexCell + options.revolutions * kTrackCells;
  for (int j = indexCell; j < end; ++j) {
    if (cells[static_cast<std::size_t>(j)] == 0) continue;
    double jitter = (2 * unit() - 1) * options.jitterNs;
    // Heavy timing error: up to 0.45 of a cell more.
    if (!heavy.empty() && heavy[static_cast<std::size_t>(j)] != 0) {
      jitter += (2 * unit() - 1) * 0.45 * cellNs;
    }
    // Each transition's jitter is added to its own ideal time, so errors do not build up. The
    // lower bound of last + 1 keeps the times rising and every interval at least one tick, even
    // when jitter would swap two transitions.
    const std::int64_t at = std::max<std::int64_t>(last + 1, ticks(timeOf(j) - start + jitter));
    capture.intervals.push_back(static_cast<std::uint32_t>(at - last));
    last = at;
  }
  return capture;
}

// Builds the file in one buffer, filling in offsets, counts and the checksum as they become known.
// The offset table has room for 168 entries, formatted and unformatted together.
Bytes writeScp(const d88build::Disk& disk, const FluxOptions& options) {
  const int diskTracks = lastTrack(disk) + 1;
  const int formatted = options.cylinders80 ? 2 * diskTracks : diskTracks;
  const int entries = formatted + options.unformattedTracks;
  Bytes out(0x10 + 4 * 168, 0);
  std::memcpy(out.data(), "SCP", 3);
  out[3] = options.scpFooter.write ? 0 : 0x22;
  out[4] = 0x80;
  out[5] = static_cast<std::uint8_t>(options.revolutions);
  out[6] = 0;
  out[7] = static_cast<std::uint8_t>(entries - 1);
  out[8] = static_cast<std::uint8_t>(0x01 | (options.cylinders80 ? 0x02 : 0) |
                                     (options.driveRpm > 330 ? 0x04 : 0) |
                                     (options.scpFooter.write ? 0x20 : 0));
  out[9] = static_cast<std::uint8_t>(options.scpValueBits == 16 ? 0 : options.scpValueBits);
  out[10] = 0;
  out[11] = static_cast<std::uint8_t>(options.scpResolution);
  // A resolution of 0 means ticks of 25 ns, 1 means 50 ns, and so on.
  const double tickNs = 25.0 * (options.scpResolution + 1);
  const std::uint64_t range = options.scpValueBits == 16 ? 0x10000 : 0x100;
  for (int entry = 0; entry < entries; ++entry) {
    const int cylinder = entry / 2, head = entry % 2;
    // With 80 cylinders, two neighbouring physical cylinders read the same disk cylinder: entries
    // 5 and 7, cylinders 2 and 3 of head 1, both carry disk track 3.
    const int diskTrack = options.cylinders80 ? 2 * (cylinder / 2) + head : entry;
    const std::uint32_t seed = options.seed * 1000u + static_cast<std::uint32_t>(entry);
    const TrackCapture capture = entry < formatted
                                     ? captureTrack(disk, diskTrack, entry, options, tickNs, seed)
                                     : captureUnformatted(options, tickNs, seed);
    const std::size_t header = out.size();
    putLe32(out, 0x10 + 4 * static_cast<std::size_t>(entry), static_cast<std::uint32_t>(header));
    out.resize(header + 4 + 12 * static_cast<std::size_t>(options.revolutions), 0);
    std::memcpy(out.data() + header, "TRK", 3);
    out[header + 3] = static_cast<std::uint8_t>(entry);
    std::uint64_t at = 0;
    std::size_t next = 0;
    for (int r = 0; r < options.revolutions; ++r) {
      // Kept as an index and not a pointer, since appending the values below may move the buffer.
      const std::size_t entryAt = header + 4 + 12 * static_cast<std::size_t>(r);
      const std::size_t dataAt = out.size();
      std::uint32_t count = 0;
      // The first value of a revolution counts from its index, not from the last transition before
      // it.
      std::uint64_t previous = capture.indexTicks[static_cast<std::size_t>(r)];
      // A transition exactly on the closing index belongs to the revolution that ends there, so
      // the next one cannot begin with a value of 0.
      while (next < capture.intervals.size() &&
             at + capture.intervals[next] <= capture.indexTicks[static_cast<std::size_t>(r) + 1]) {
        at += capture.intervals[next++];
        std::uint64_t value = at - previous;
        // Taken from the true time, so the tick added below does not shift later transitions.
        previous = at;
        // A value of 0 adds the range to the next, which cannot be 0: a
        // multiple of the range is one tick longer.
        if (value % range == 0) ++value;
        // In 16 bits, 70000 ticks become a 0 and 4464; 65536 is first raised to 65537 and becomes
        // a 0 and 1. The zeros are counted as values too.
        for (; value >= range; value -= range, ++count) {
          out.insert(out.end(), static_cast<std::size_t>(options.scpValueBits / 8), 0);
        }
        // The values go high byte first, unlike the little-endian header fields.
        if (options.scpValueBits == 16) out.push_back(static_cast<std::uint8_t>(value >> 8));
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        ++count;
      }
      putLe32(out, entryAt,
              static_cast<std::uint32_t>(capture.indexTicks[static_cast<std::size_t>(r) + 1] -
                                         capture.indexTicks[static_cast<std::size_t>(r)]));
      putLe32(out, entryAt + 4, count);
      // The data offset is relative to this track's own header, not to the file.
      putLe32(out, entryAt + 8, static_cast<std::uint32_t>(dataAt - header));
    }
  }
  // The footer must come before the sum, which covers every byte from 0x10 to the end of the file.
  if (options.scpFooter.write) appendScpFooter(out, options.scpFooter);
  std::uint32_t sum = 0;
  for (std::size_t i = 0x10; i < out.size(); ++i) sum += out[i];
  putLe32(out, 0x0C, sum);
  return out;
}

namespace {

// Version 3 keeps the cells in order from the track's start and marks the index with an opcode,
// where writeHfe rotates the cells to begin at the index.
Bytes writeHfeVersion3(const d88build::Disk& disk, const FluxOptions& options) {
  const int cylinders = lastTrack(disk) / 2 + 1;
  const int indexCell = static_cast<int>(std::lround(options.indexAt * kTrackCells)) % kTrackCells;
  std::vector<Bytes> sides;
  for (int diskTrack = 0; diskTrack < 2 * cylinders; ++diskTrack) {
    const std::vector<d88build::Sector>& sectors = sectorsOf(disk, diskTrack);
    // There is a single copy and no shift for the index, so damage appears when it is for
    // revolution 0 or for every revolution.
    const TrackCells written = encodeTrack(
        sectors, damageInCopy(options, diskTrack, diskTrack, encodeTrack(sectors).places, 0, 0));
    sides.push_back(version3Side(written.cells, indexCell));
  }
  // One size serves all sides, since version3Side places its opcodes alike on each of them.
  const std::size_t sideBytes = sides[0].size();
  const std::size_t blocks = (sideBytes + 255) / 256;
  Bytes out(1024 + static_cast<std::size_t>(cylinders) * blocks * 512, 0);
  std::fill_n(out.begin(), 1024, 0xFF);
  std::memcpy(out.data(), "HXCHFEV3", 8);
  out[0x08] = 0;
  out[0x09] = static_cast<std::uint8_t>(cylinders);
  out[0x0A] = 2;
  out[0x0B] = 0;
  putLe16(out, 0x0C, 250);
  putLe16(out, 0x0E, 300);
  out[0x10] = 0;
  out[0x11] = 1;
  putLe16(out, 0x12, 1);
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    const std::size_t base = 1024 + static_cast<std::size_t>(cylinder) * blocks * 512;
    // Each list entry holds the track's start in 512-byte blocks, then the length of both sides
    // together without the padding.
    putLe16(out, 512 + 4 * static_cast<std::size_t>(cylinder),
            static_cast<std::uint32_t>(base / 512));
    putLe16(out, 512 + 4 * static_cast<std::size_t>(cylinder) + 2,
            static_cast<std::uint32_t>(2 * sideBytes));
    for (int side = 0; side < 2; ++side) {
      const Bytes& bytes = sides[static_cast<std::size_t>(2 * cylinder + side)];
      for (std::size_t i = 0; i < sideBytes && i < bytes.size(); ++i) {
        // Each 512-byte block holds 256 bytes of side 0 and then 256 of side 1. Byte 300 of side 1
        // therefore lands at 512 + 256 + 44 = 812 from the base.
        out[base + i / 256 * 512 + static_cast<std::size_t>(side) * 256 + i % 256] = bytes[i];
      }
    }
  }
  return out;
}

}  // namespace

Bytes writeHfe(const d88build::Disk& disk, const FluxOptions& options) {
  if (options.hfeVersion3) return writeHfeVersion3(disk, options);
  const int formatted = lastTrack(disk) / 2 + 1;
  const int cylinders = formatted + options.unformattedTracks;
  constexpr int kSideBytes = kTrackCells / 8;
  // An unformatted cylinder's length in cells as a drive at unformattedRpm
  // would give it.
  const int unformattedBytes =
      static_cast<int>(std::lround(kSideBytes * options.driveRpm / unformattedRpm(options)));
  Bytes out(1024, 0xFF);
  std::memcpy(out.data(), "HXCPICFE", 8);
  out[0x08] = 0;
  out[0x09] = static_cast<std::uint8_t>(cylinders);
  out[0x0A] = 2;
  out[0x0B] = 0;  // ISO MFM
  putLe16(out, 0x0C, 250);
  putLe16(out, 0x0E, static_cast<std::uint32_t>(options.hfeHeaderRpm));
  out[0x10] = 0;
  out[0x11] = 0;
  putLe16(out, 0x12, 1);
  const int indexCell = static_cast<int>(std::lround(options.indexAt * kTrackCells)) % kTrackCells;
  // Declared outside the loops so the sequence runs on, giving each unformatted side different
  // transitions.
  std::uint32_t noise = options.seed * 2654435761u + 5;
  for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
    const int sideBytes = cylinder < formatted ? kSideBytes : unformattedBytes;
    const std::size_t base = out.size();
    // The new bytes must be zero because `put` only sets bits.
    out.resize(base + static_cast<std::size_t>((sideBytes + 255) / 256) * 512, 0);
    putLe16(out, 512 + 4 * static_cast<std::size_t>(cylinder),
            static_cast<std::uint32_t>(base / 512));
    putLe16(out, 512 + 4 * static_cast<std::size_t>(cylinder) + 2,
            static_cast<std::uint32_t>(2 * sideBytes));
    // Sets one cell's bit, the earliest cell in the lowest bit, within the same alternating
    // 256-byte halves that version 3 uses.
    const auto put = [&](int side, int cell) {
      const int byte = cell / 8;
      out[base + static_cast<std::size_t>(byte / 256 * 512 + side * 256 + byte % 256)] |=
          static_cast<std::uint8_t>(1 << (cell % 8));
    };
    for (int side = 0; side < 2; ++side) {
      if (cylinder >= formatted) {
        // Transitions 2 to 5 cells apart, at random.
        for (int cell = 0;; cell += 2 + static_cast<int>(noise >> 16) % 4) {
          noise = noise * 1103515245u + 12345u;
          if (cell >= 8 * sideBytes) break;
          put(side, cell);
        }
        continue;
      }
      const int diskTrack = 2 * cylinder + side;
      const std::vector<d88build::Sector>& sectors = sectorsOf(disk, diskTrack);
      const TrackCells written = encodeTrack(
          sectors, damageInCopy(options, diskTrack, diskTrack, encodeTrack(sectors).places, 0, 0));
      for (int i = 0; i < kTrackCells; ++i) {
        // Rotates the track so that the file's cell 0 is the one at the index; the cells before
        // indexCell wrap round to the end.
        if (written.cells[static_cast<std::size_t>((i + indexCell) % kTrackCells)] != 0) {
          put(side, i);
        }
      }
    }
  }
  return out;
}

}  // namespace fluxbuild
