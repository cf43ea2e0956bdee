// What the page shows of each disk in an image, as JSON: whether the file looks
// like a D88 image at all, and for every disk its sector map (the state of each
// sector R 1..16 of each track, and the file each belongs to) and the files it
// would give.
#ifndef WEB_DISK_MAP_H_
#define WEB_DISK_MAP_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "text/names.h"

namespace web {

// Called before each track of each disk is described: disk `disk` of
// `diskCount`, track `track` of the disk's `trackCount` map rows.
using DescribeProgress = std::function<void(std::int32_t disk, std::int32_t diskCount,
                                            std::int32_t track, std::int32_t trackCount)>;

// Describes the image open in `image`, `fileSize` bytes long, as one JSON object
// (keys in any order):
//   verdict     "empty", "not-d88", "unrecognised" (no disk of the set) or "recognised"
//   fileSize, diskCount
//   setDisks    the letters of the set's disks, in order
//   cells       what a map's cells stand for: firstSector and lastSector (the
//               sector numbers R of the columns), n and bytes (the size code
//               and size of each sector read), states (the names of the cell
//               states, indexed by a disk's states) and ends (the names of the
//               ways a lookup ends, indexed by a disk's ends)
//   disks       per disk: index, offset, name (as written), disk (the
//               letter, or null), tracks (rows of the map), label (the cell of
//               the label sector, track 0 R 16), files (name, length,
//               read, wanted, state "complete" / "rebuilt" (complete, some of
//               its sectors rebuilt by a capture's decoding) / "marked"
//               (complete, but with sectors of a read-error mark) /
//               "zero-filled" / "not-written" /
//               "skipped", account: the verdict in d88info's words, accountJa:
//               the same in Japanese), and
//               per cell, row by row, R firstSector..lastSector: states, ends and
//               positions (how the lookup ended, at which record of the track),
//               bytes (data bytes it delivered), statuses and deleted (the read
//               status and the deleted-data mark of the record found, 0 for none),
//               owners (index into files, -1 for none), ownerFrom (the offset
//               in that file of the cell's first byte, negative for the bytes a
//               file skips); and every record of
//               each track, in file order: recordCounts (per track, the records
//               its walk read), listed (per track, how many of them follow, at
//               most kMaxMapRecords), recordFields (for each record listed, C H
//               R N, density, deleted mark, status and data size) and
//               recordOffsets (where its header starts in the image)
// A cell stands for the sector the cutter reads there: ID C track / 2,
// H track % 2, R, N 1, as one lookup finds it (walkTrackCells, below: the
// source of the image holds the `fileSize` bytes).
// A disk's name is written as text::writtenText writes it with `decode`. The
// cells and files of the sectors `rebuilt` names (each of its disk) are said
// as rebuilt.
std::string describeImage(d88::D88Image& image, std::int64_t fileSize,
                          const DescribeProgress& progress = {},
                          text::ShiftJisDecoder decode = nullptr,
                          const std::vector<d88::RebuiltSector>& rebuilt = {});

// The most records of one track the description lists.
constexpr std::int32_t kMaxMapRecords = 64;
// The numbers recordFields holds for each record.
constexpr std::int32_t kRecordFields = 8;

// What the lookup of one cell's sector answers, as the map keeps it.
struct CellLookup {
  d88::WalkEnd end = d88::WalkEnd::kNotOpen;
  std::int32_t position = 0;  // of the record found, or where the lookup ended
  std::int32_t bytes = 0;     // data bytes delivered (at most 256); 0 unless found
  std::uint8_t status = 0;    // the read status and deleted-data mark of the
  std::uint8_t deleted = 0;   // record found, 0 for none
  bool rebuilt = false;       // a capture's decoding rebuilt the record found
  bool operator==(const CellLookup& other) const {
    return end == other.end && position == other.position && bytes == other.bytes &&
           status == other.status && deleted == other.deleted && rebuilt == other.rebuilt;
  }
};

constexpr std::int32_t kCellsPerTrack = diskset::kLastSector - diskset::kFirstSector + 1;

// The cells of one track, R kFirstSector..kLastSector.
struct TrackCells {
  std::array<CellLookup, kCellsPerTrack> cells;
  // False when reading the track met a fault, which a lookup's answer may hold.
  bool faultFree = true;
};

// The cells of `track` of the selected disk from one walk of the track that
// keeps the first record of each ID (the lookup's rule: the first match, unless
// a record claiming 0 records comes before it). The image's source holds
// `sourceSize` bytes. A cell whose data reaches past them, and every cell of a
// track whose walk met a fault, is looked up instead. `records` is scratch
// space of kMaxWalkRecords entries.
TrackCells walkTrackCells(d88::D88Image& image, std::int32_t track, std::int64_t sourceSize,
                          std::vector<d88::SectorRecord>* records);

// The same cells by one lookup each, as the cutter reads them.
TrackCells lookUpTrackCells(d88::D88Image& image, std::int32_t track,
                            std::vector<d88::SectorRecord>* records);

// What a file becomes, as the page shows it.
struct FileRun {
  diskset::FileOutcome outcome = diskset::FileOutcome::kUnfit;
  std::int32_t read = 0;    // the bytes of the run read
  std::int32_t wanted = 0;  // skip + length
  bool operator==(const FileRun& other) const {
    return outcome == other.outcome && read == other.read && wanted == other.wanted;
  }
};

// The run of `cut` over the map's rows of cells, as diskset::planFile reads it
// sector by sector; nothing when the run leaves the cells (another size code,
// a track past the rows, C or H not those of the track) or reads a cell of a
// track that met a fault, or when there is nothing to read.
std::optional<FileRun> runOverCells(const std::vector<TrackCells>& rows,
                                    const diskset::FileCut& cut);

}  // namespace web

#endif  // WEB_DISK_MAP_H_
