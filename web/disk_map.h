// What the page shows of each disk in an image, as JSON: whether the file looks
// like a D88 image at all, and for every disk its sector map (the state of each
// sector R 1..16 of each track, and the file each belongs to) and the files it
// would give.
#ifndef WEB_DISK_MAP_H_
#define WEB_DISK_MAP_H_

#include <cstdint>
#include <functional>
#include <string>

#include "d88/d88_image.h"

namespace web {

// Called before each track of each disk is described: disk `disk` of
// `diskCount`, track `track` of the disk's `trackCount` map rows.
using DescribeProgress = std::function<void(std::int32_t disk, std::int32_t diskCount,
                                            std::int32_t track, std::int32_t trackCount)>;

// Describes the image open in `image`, `fileSize` bytes long, as one JSON object:
//   verdict     "empty", "not-d88", "unrecognised" (no disk of the set) or "recognised"
//   fileSize, diskCount
//   setDisks    the letters of the set's disks, in order
//   cells       what a map's cells stand for: firstSector and lastSector (the
//               sector numbers R of the columns), n and bytes (the size code
//               and size of each sector read), states (the names of the cell
//               states, indexed by a disk's states) and ends (the names of the
//               ways a lookup ends, indexed by a disk's ends)
//   disks       per disk: index, offset, name (non-ASCII bytes as \xNN), disk (the
//               letter, or null), tracks (rows of the map), files (name, length,
//               read, wanted, state "complete" / "zero-filled" / "skipped"), and
//               per cell, row by row, R firstSector..lastSector: states, ends and
//               positions (how the lookup ended, at which record of the track),
//               bytes (data bytes it delivered), statuses and deleted (the read
//               status and the deleted-data mark of the record found, 0 for none),
//               owners (index into files, -1 for none)
// A cell stands for the sector the cutter reads there: ID C track / 2,
// H track % 2, R, N 1, as one lookup finds it.
std::string describeImage(d88::D88Image& image, std::int64_t fileSize,
                          const DescribeProgress& progress = {});

}  // namespace web

#endif  // WEB_DISK_MAP_H_
