// What the page shows of each disk in an image, as JSON: whether the file looks
// like a D88 image at all, and for every disk its sector map (the state of each
// sector R 1..16 of each track, and the file each belongs to) and the files it
// would give.
#ifndef WEB_DISK_MAP_H_
#define WEB_DISK_MAP_H_

#include <cstdint>
#include <string>

#include "d88/d88_image.h"

namespace web {

// The state of one sector, as a cell of the map.
enum class SectorState : int {
  kMissing = 0,  // no record with the sector's ID on its track
  kPresent = 1,
  kShort = 2,   // fewer data bytes than 128 << N
  kMarked = 3,  // a read status or a deleted-data mark set by the dumper
};

// Describes the image open in `image`, `fileSize` bytes long, as one JSON object:
//   verdict    "empty", "not-d88", "unrecognised" (no disk of the set) or "recognised"
//   diskCount, fileSize, firstSector and lastSector (the sector numbers R of a
//              map's columns)
//   disks      per disk: index, offset, name (non-ASCII bytes as \xNN), disk (the
//              letter, or null), tracks (rows of the map), files (name, length,
//              read, state "complete" / "zero-filled" / "skipped"), and per cell,
//              row by row, R kFirstSector..kLastSector: states (SectorState),
//              bytes (data bytes read), marks (status * 256 + deleted mark),
//              files (index into files, -1 for none)
// A cell stands for the sector the cutter reads there: ID C track / 2,
// H track % 2, R, N 1.
std::string describeImage(d88::D88Image& image, std::int64_t fileSize);

}  // namespace web

#endif  // WEB_DISK_MAP_H_
