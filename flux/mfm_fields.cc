/*
 * Walks a track's syncs once, in stream order, and turns the bytes after each into fields. A good
 * ID opens a read, and the next data field near enough fills that same read, so the loop carries
 * the pending ID and the end of the last field from sync to sync. Reads and their times grow and
 * shrink together, because the decoder later pairs them by index to place each in its revolution.
 */
#include "flux/mfm_fields.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "flux/crc16.h"

namespace flux {

namespace {

constexpr std::int32_t kIdFieldBytes = 4 + 2;  // C, H, R, N, then the CRC

}  // namespace

TrackFields readFields(const TrackCells& cells) {
  TrackFields fields;
  const CellStream& stream = cells.stream;
  const std::size_t maxIdToData = kMaxIdToDataBytes * kCellsPerByte;
  std::size_t consumed = 0;  // cells of fields already read
  bool haveId = false;
  std::size_t idCell = 0;
  for (const Sync& sync : cells.syncs) {
    // A sync pattern inside a field already read is part of its contents, not a new field.
    if (sync.cell < consumed || sync.cell + kCellsPerByte > stream.cells()) continue;
    const std::uint8_t mark = stream.byte(sync.cell);
    std::uint16_t crc = updateCrc(kCrcAfterSync, mark);
    if (mark == kIdMark) {
      // Cleared before the CRC is known, so data after a bad ID cannot join the sector before it.
      haveId = false;
      const std::size_t end = sync.cell + kCellsPerByte * (1 + kIdFieldBytes);
      if (end > stream.cells()) continue;
      std::uint8_t id[kIdFieldBytes];
      for (std::int32_t b = 0; b < kIdFieldBytes; ++b) {
        id[b] = stream.byte(sync.cell + kCellsPerByte * (1 + static_cast<std::size_t>(b)));
        crc = updateCrc(crc, id[b]);
      }
      consumed = end;
      // Running the CRC over the stored CRC as well leaves 0 when the two agree.
      if (crc != 0) {
        ++fields.badIdFields;
        if (fields.badIds.size() < kMaxBadIdsKept) {
          BadIdRead bad;
          std::copy(id, id + kIdFieldBytes, bad.bytes);
          bad.idTime = sync.time;
          fields.badIds.push_back(bad);
        }
        continue;
      }
      SectorRead read;
      read.c = id[0];
      read.h = id[1];
      read.r = id[2];
      read.n = id[3];
      read.idTime = sync.time;
      fields.reads.push_back(std::move(read));
      fields.idTimes.push_back(sync.time);
      haveId = true;
      idCell = sync.cell;
    } else if ((mark == kDataMark || mark == kDeletedDataMark) && haveId &&
               sync.cell - idCell <= maxIdToData) {
      // One data field an ID: a second would overwrite the first.
      haveId = false;
      SectorRead& read = fields.reads.back();
      if (read.n > kMaxSizeCode) continue;
      const std::size_t length = std::size_t{128} << read.n;
      // Mark, data and CRC: for n = 2, 16 x (1 + 512 + 2) = 8240 cells.
      const std::size_t end = sync.cell + kCellsPerByte * (1 + length + 2);
      if (end > stream.cells()) continue;  // cut off by the capture's end
      read.data.resize(length);
      std::size_t cellAt = sync.cell + kCellsPerByte;
      for (std::size_t b = 0; b < length; ++b, cellAt += kCellsPerByte) {
        read.data[b] = stream.byte(cellAt);
        crc = updateCrc(crc, read.data[b]);
      }
      const std::uint8_t high = stream.byte(cellAt), low = stream.byte(cellAt + kCellsPerByte);
      crc = updateCrc(updateCrc(crc, high), low);
      read.storedCrc = static_cast<std::uint16_t>(high << 8 | low);
      read.hasData = true;
      read.dataGood = crc == 0;
      read.deleted = mark == kDeletedDataMark;
      consumed = end;
    }
  }
  if (!fields.reads.empty() && !fields.reads.back().hasData) {
    // Capped because n can be up to 255, far too wide a shift.
    const std::size_t length = std::size_t{128}
                               << std::min<std::int32_t>(fields.reads.back().n, kMaxSizeCode);
    // The latest mark allowed starts 1600 cells after the ID's sync; for n = 2 its field then ends
    // 16 x 515 = 8240 cells later.
    if (idCell + maxIdToData + kCellsPerByte * (length + 3) > stream.cells()) {
      fields.reads.pop_back();
      fields.idTimes.pop_back();
    }
  }
  return fields;
}

}  // namespace flux
