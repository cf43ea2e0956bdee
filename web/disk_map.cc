/*
 * Turns an open disk image into one JSON text: a header that names the codes used, then one object
 * per disk, then a verdict on the whole file. For each disk it selects the disk, reads its tracks
 * into rows of cells, matches the label against the set and lays the files of the cut list over
 * those cells. One walk of a track normally answers for a whole row; single lookups take over
 * where the walk can't be relied on. The later steps work on the selected disk and share one
 * scratch list of records, so selection comes first and the steps run one after another.
 */
#include "web/disk_map.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "messages/language.h"
#include "text/names.h"
#include "verdict/file_verdict.h"
#include "web/json_writer.h"

namespace web {

namespace {

using d88::SectorLookup;
using d88::SectorRecord;
using d88::WalkEnd;
using diskset::kFirstSector;
using diskset::kLastSector;

// One row of the map is one track, so the flat per-cell arrays are split by this width.
constexpr std::int32_t kSectorsPerRow = kCellsPerTrack;
// The cells stand for the set's sectors, all of N 1.
constexpr std::int32_t kCellN = 1;
// 128 << 1 = 256 bytes, the full size of a cell; a found record that delivers less is drawn as
// short.
constexpr std::int32_t kCellBytes = 128 << kCellN;

// The state of one sector, as a cell of the map; the JSON names each.
enum class SectorState : int { kMissing, kPresent, kShort, kMarked, kRebuilt };
// The order must follow SectorState: a cell's state is written as its number, and the reader of
// the JSON finds the name by that index.
const char* const kStateNames[] = {
    "missing",  // the lookup found no record with the sector's ID
    "present",
    "short",    // the record found delivered fewer data bytes than 128 << N
    "marked",   // the record found carries a read status or a deleted-data mark
    "rebuilt",  // present, rebuilt from the readings of one capture or several, its CRC holding
};

// How a lookup ended, by name; a cell's `ends` value indexes this table.
struct EndName {
  WalkEnd end;
  const char* name;
};
// The position of an entry is the code written for a cell, so describeImage writes the names in
// this same order. A WalkEnd missing from the table would come out as -1.
constexpr EndName kEndNames[] = {
    {WalkEnd::kFound, "found"},
    {WalkEnd::kNotOpen, "not-open"},
    {WalkEnd::kTrackIndex, "track-index"},
    {WalkEnd::kTrackAbsent, "track-absent"},
    {WalkEnd::kTrackOutsideDisk, "track-outside-disk"},
    {WalkEnd::kCountZero, "count-zero"},
    {WalkEnd::kCountReached, "count-reached"},
    {WalkEnd::kWalkBound, "walk-bound"},
    {WalkEnd::kEndOfFile, "end-of-file"},
    {WalkEnd::kReadError, "read-error"},
};

int endIndex(WalkEnd end) {
  for (std::size_t i = 0; i < std::size(kEndNames); ++i) {
    if (kEndNames[i].end == end) return static_cast<int>(i);
  }
  return -1;
}

// One entry per cut, in the order of the cut list; its index in the vector is the number the
// owners array stores for the file's cells.
struct FileInfo {
  std::string name;
  // The length from the cut list, without the bytes skipped at the start; the verdict's `wanted`
  // is what counts those in on the cell path.
  std::int32_t length;
  verdict::FileVerdict verdict;  // what d88cut makes of the file
  std::string japanese;          // the verdict's words in Japanese
};

// The state a cell is drawn in.
SectorState stateOf(const CellLookup& cell) {
  // The order of the tests decides between states that hold together. A record of 128 bytes with a
  // read status is short, not marked, and a rebuilt record with a deleted-data mark is marked, not
  // rebuilt.
  if (cell.end != WalkEnd::kFound) return SectorState::kMissing;
  if (cell.bytes < kCellBytes) return SectorState::kShort;
  if (cell.status != 0 || cell.deleted != 0) return SectorState::kMarked;
  return cell.rebuilt ? SectorState::kRebuilt : SectorState::kPresent;
}

// The index of the cell of track `track`, R `r`, or -1 outside the rows.
int cellIndex(std::int32_t track, std::int32_t r, std::int32_t rows) {
  // With R 1 to 16, track 2 R 5 gives 2 * 16 + 4 = 36. Callers use the -1 to leave out sectors
  // that have no cell.
  if (track < 0 || track >= rows || r < kFirstSector || r > kLastSector) return -1;
  return track * kSectorsPerRow + (r - kFirstSector);
}

// Describes the disks of one image one after another. Its two flags gather over all the describe
// calls, while the scratch space and the list of rebuilt sectors are refilled for each disk. It
// keeps references to the image, the progress callback and the full rebuilt list, so these must
// outlive it.
class DiskDescriber {
 public:
  DiskDescriber(d88::D88Image& image, std::int64_t fileSize, const DescribeProgress& progress,
                text::ShiftJisDecoder decode, const std::vector<d88::RebuiltSector>& rebuilt)
      : image_(image),
        fileSize_(fileSize),
        progress_(progress),
        decode_(decode),
        allRebuilt_(rebuilt),
        records_(d88::kMaxWalkRecords),
        buffer_(diskset::kTransferBufferSize) {}

  bool looksLikeD88() const { return looksLikeD88_; }
  bool recognised() const { return recognised_; }

  // Disk `index` as one JSON object; selects it.
  void describe(std::int32_t index, JsonWriter* json) {
    json->beginObject().key("index").number(index);
    json->key("offset").number(image_.diskOffset(index));
    // A disk that can't be selected still gets an object, with no rows and no files, so the
    // indices in the disks array stay in step with the image. The name and the per-cell arrays are
    // left out of it.
    if (!diskset::selectSetDisk(image_, index)) {
      json->key("tracks").number(0).key("disk").null().key("files").beginArray().endArray();
      json->endObject();
      return;
    }
    json->key("name").string(text::writtenText(image_.diskName(), decode_));

    // The map ends at the last track that holds a record; empty tracks before it keep their rows.
    // Records on tracks 0 and 5 alone give 6 rows. Asking for one record is enough to tell whether
    // a track has any.
    std::int32_t rows = 0;
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      if (image_.listSectorRecords(t, records_.data(), 1).records > 0) rows = t + 1;
    }
    const std::int64_t size = image_.diskSize();
    // One disk that passes is enough for the whole file: a known media type, a size that at least
    // covers the header, an end within the file, and at least one record.
    if (d88::mediaTypeName(image_.mediaType()) != nullptr && size >= d88::kDiskHeaderSize &&
        image_.diskOffset(index) + size <= fileSize_ && rows > 0) {
      looksLikeD88_ = true;
    }

    // Must come before the walk below, since markRebuilt reads this list, and so does the judging
    // of files later.
    rebuilt_ = verdict::rebuiltOnDisk(allRebuilt_, index);
    std::vector<TrackCells> tracks;
    for (std::int32_t t = 0; t < rows; ++t) {
      if (progress_) progress_(index, image_.diskCount(), t, rows);
      tracks.push_back(walkTrackCells(image_, t, fileSize_, &records_));
      markRebuilt(t, &tracks.back());
    }

    const diskset::DiskLabel* row = diskset::readLabel(image_, buffer_.data()).row;
    std::vector<FileInfo> files;
    // One entry per cell, in the same order as the cells are written. The 0 in ownerFrom means
    // nothing where owners holds -1.
    std::vector<int> owners(static_cast<std::size_t>(rows) * kSectorsPerRow, -1);
    std::vector<int> ownerFrom(owners.size(), 0);
    if (row != nullptr) {
      // A known label counts as recognised even when its disk has no cut list; such a disk has a
      // letter and an empty list of files.
      recognised_ = true;
      json->key("disk").string(std::string(1, row->letter));
      if (row->cutList != nullptr) {
        files = describeFiles(*row->cutList, tracks, &owners, &ownerFrom);
      }
    } else {
      json->key("disk").null();
    }
    // When there are no rows, the label's cell below is -1, as track 0 is then outside the map.
    json->key("tracks").number(rows);
    json->key("label").number(
        cellIndex(diskset::kLabelSector.track, diskset::kLabelSector.r, rows));
    json->key("files").beginArray();
    for (const FileInfo& f : files) {
      json->beginObject().key("name").string(f.name).key("length").number(f.length);
      json->key("read").number(f.verdict.read).key("wanted").number(f.verdict.wanted);
      json->key("state").string(verdict::stateName(f.verdict));
      json->key("account").string(verdict::verdictWords(f.verdict));
      json->key("accountJa").string(f.japanese).endObject();
    }
    json->endArray();
    writeCells(tracks, json);
    json->key("owners").numbers(owners).key("ownerFrom").numbers(ownerFrom);
    writeRecords(index, rows, json);
    json->endObject();
  }

 private:
  // Every record of each track, in file order, up to kMaxMapRecords a track.
  void writeRecords(std::int32_t index, std::int32_t rows, JsonWriter* json) {
    std::vector<std::int64_t> counts, listed, fields, offsets;
    for (std::int32_t t = 0; t < rows; ++t) {
      // The walk may count more records than it was given room for, so the count and the number
      // listed are kept apart, and only the listed entries of records_ are read.
      const d88::TrackWalk walk = image_.walkTrack(t, records_.data(), kMaxMapRecords);
      const std::int32_t shown = std::min(walk.records, kMaxMapRecords);
      counts.push_back(walk.records);
      listed.push_back(shown);
      // Starts at the header of the track's first record, counted from the start of the image, not
      // of the disk.
      std::int64_t pos = std::int64_t{image_.diskOffset(index)} + image_.trackOffset(t);
      for (std::int32_t i = 0; i < shown; ++i) {
        const SectorRecord& record = records_[static_cast<std::size_t>(i)];
        // kRecordFields numbers per record, in one flat array over all tracks. A reader steps
        // through it by the `listed` counts, so a change to the fields or their order must be made
        // in the header's constant and in the page as well.
        fields.insert(fields.end(),
                      {record.id.c, record.id.h, record.id.r, record.id.n, record.density,
                       record.deleted, record.status, record.dataSize});
        offsets.push_back(pos);
        // The next header follows directly after this record's data, so a record of 256 data bytes
        // moves the position on by the header size plus 256.
        pos += d88::kSectorHeaderSize + record.dataSize;
      }
    }
    json->key("recordCounts").numbers(counts).key("listed").numbers(listed);
    json->key("recordFields").numbers(fields).key("recordOffsets").numbers(offsets);
  }

  // The per-cell arrays, row by row.
  static void writeCells(const std::vector<TrackCells>& tracks, JsonWriter* json) {
    // Every vector gets one entry per cell, so the same index refers to the same sector in all six
    // and in owners and ownerFrom.
    std::vector<int> states, ends, positions, bytes, statuses, deleted;
    for (const TrackCells& track : tracks) {
      for (const CellLookup& cell : track.cells) {
        states.push_back(static_cast<int>(stateOf(cell)));
        ends.push_back(endIndex(cell.end));
        positions.push_back(cell.position);
        bytes.push_back(cell.bytes);
        statuses.push_back(cell.status);
        deleted.push_back(cell.deleted);
      }
    }
    json->key("states").numbers(states).key("ends").numbers(ends);
    json->key("positions").numbers(positions).key("bytes").numbers(bytes);
    json->key("statuses").numbers(statuses).key("deleted").numbers(deleted);
  }

  // The cells of `track` whose sector a capture's decoding rebuilt.
  void markRebuilt(std::int32_t track, TrackCells* cells) const {
    for (const d88::RebuiltSector& sector : rebuilt_) {
      const std::int32_t k = sector.r - kFirstSector;
      // The sector's ID must be the one the cell looks up: track 5 takes only C 2, H 1. A rebuilt
      // sector with another ID or size code has no cell.
      if (sector.track != track || sector.c != track >> 1 || sector.h != (track & 1) ||
          sector.n != kCellN || k < 0 || k >= kSectorsPerRow) {
        continue;
      }
      CellLookup& cell = cells->cells[static_cast<std::size_t>(k)];
      // A record that wasn't found, or that still carries a read status, isn't said to be rebuilt.
      cell.rebuilt = cell.end == WalkEnd::kFound && cell.status == 0;
    }
  }

  // True when a cell of the run of `cut` carries a read status or was rebuilt.
  static bool marksIn(const std::vector<TrackCells>& tracks, const diskset::FileCut& cut) {
    // Called only once runOverCells has found the run complete. It steps through the same sectors
    // and sends the file to the full judgement at the first such cell; a deleted-data mark alone
    // doesn't do so.
    const std::int32_t rows = static_cast<std::int32_t>(tracks.size());
    const std::int32_t piece = std::int32_t{128} << cut.n;
    d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
    for (std::int32_t done = 0; done < cut.skip + cut.length; done += piece) {
      if (cellIndex(at.track, at.r, rows) >= 0) {
        const CellLookup& cell = tracks[static_cast<std::size_t>(at.track)]
                                     .cells[static_cast<std::size_t>(at.r - kFirstSector)];
        if (cell.status != 0 || cell.rebuilt) return true;
      }
      at = d88::nextInRun(at, kFirstSector, kLastSector);
    }
    return false;
  }

  // The files of the list, each with the cells its run of sectors covers, and
  // for each such cell where in the file its first byte stands.
  std::vector<FileInfo> describeFiles(const diskset::CutList& list,
                                      const std::vector<TrackCells>& tracks,
                                      std::vector<int>* owners, std::vector<int>* ownerFrom) {
    const std::int32_t rows = static_cast<std::int32_t>(tracks.size());
    std::vector<FileInfo> files;
    diskset::forEachCut(list, [&](const diskset::FileCut& cut) {
      // The cells answer for a file read whole from unmarked sectors; any other
      // is judged by its lookups, as d88info judges it.
      const std::optional<FileRun> run = runOverCells(tracks, cut);
      verdict::FileVerdict judged;
      // marksIn comes last because it relies on a run that was found complete. The cell path saves
      // reading the sectors a second time.
      if (run && run->outcome == diskset::FileOutcome::kComplete && !marksIn(tracks, cut)) {
        judged.outcome = verdict::Outcome::kComplete;
        judged.read = run->read;
        judged.wanted = run->wanted;
      } else {
        judged = verdict::judgeFile(image_, cut, buffer_.data(), diskset::kTransferBufferSize,
                                    fileSize_, rebuilt_);
      }
      // Taken before the push, so it is the index the new entry will have.
      const int owner = static_cast<int>(files.size());
      files.push_back(FileInfo{cut.name, cut.length, judged,
                               verdict::verdictWords(judged, messages::Language::kJapanese)});
      const std::int32_t piece = std::int32_t{128} << cut.n;
      d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
      // Rounds up to whole sectors: 700 bytes wanted in pieces of 256 make (700 + 255) / 256 = 3
      // cells. With 4 bytes skipped, ownerFrom becomes -4, 252 and 508. When two files cover one
      // cell, the later file in the list owns it.
      for (std::int32_t k = 0; k < (judged.wanted + piece - 1) / piece; ++k) {
        const int cell = cellIndex(at.track, at.r, rows);
        if (cell >= 0) {
          (*owners)[static_cast<std::size_t>(cell)] = owner;
          (*ownerFrom)[static_cast<std::size_t>(cell)] = k * piece - cut.skip;
        }
        // Advances even when the sector has no cell, so k keeps counting the sectors of the run.
        at = d88::nextInRun(at, kFirstSector, kLastSector);
      }
    });
    return files;
  }

  d88::D88Image& image_;
  std::int64_t fileSize_;
  const DescribeProgress& progress_;
  text::ShiftJisDecoder decode_;
  const std::vector<d88::RebuiltSector>& allRebuilt_;
  // Refilled by each describe call before the cells are marked.
  std::vector<d88::RebuiltSector> rebuilt_;  // of the disk being described
  // Scratch space that each walk or listing overwrites; what must last is copied into cells or
  // into the output arrays first.
  std::vector<SectorRecord> records_;
  std::vector<std::uint8_t> buffer_;
  // Once set by any disk, neither flag is cleared, so describeImage reads them after the last
  // disk.
  bool looksLikeD88_ = false;
  bool recognised_ = false;
};

// The lookup of cell k of `track`, and the record it found in the walk's listing.
CellLookup lookUpCell(d88::D88Image& image, std::int32_t track, std::int32_t k,
                      std::vector<SectorRecord>* records, bool* faultFree) {
  // Only the count of bytes delivered matters here; the data itself is dropped.
  std::uint8_t data[kCellBytes];
  const SectorLookup lookup =
      image.lookUpSector(track, track >> 1, track & 1, kFirstSector + k, kCellN, data, kCellBytes);
  // The flag belongs to the whole track: one lookup with a fault makes runOverCells decline every
  // run that reads a cell of this track.
  if (lookup.fault.failed) *faultFree = false;
  CellLookup cell;
  cell.end = lookup.end;
  cell.position = lookup.position;
  if (lookup.end != WalkEnd::kFound) return cell;
  cell.bytes = lookup.bytes;
  // Lists just far enough to include the record found: position 7 needs 8 entries. If the listing
  // stops short of it, status and deleted stay 0.
  const std::int32_t listed =
      image.listSectorRecords(track, records->data(), lookup.position + 1).records;
  if (lookup.position < listed) {
    const SectorRecord& record = (*records)[static_cast<std::size_t>(lookup.position)];
    cell.status = record.status;
    cell.deleted = record.deleted;
  }
  return cell;
}

}  // namespace

TrackCells lookUpTrackCells(d88::D88Image& image, std::int32_t track,
                            std::vector<SectorRecord>* records) {
  TrackCells out;
  for (std::int32_t k = 0; k < kSectorsPerRow; ++k) {
    out.cells[static_cast<std::size_t>(k)] = lookUpCell(image, track, k, records, &out.faultFree);
  }
  return out;
}

TrackCells walkTrackCells(d88::D88Image& image, std::int32_t track, std::int64_t sourceSize,
                          std::vector<SectorRecord>* records) {
  const d88::TrackWalk walk =
      image.walkTrack(track, records->data(), static_cast<std::int32_t>(records->size()));
  // A walk with a fault, or one with more records than fit, doesn't give a complete listing to
  // search, so each cell is looked up by itself.
  if (walk.fault.failed || walk.records > static_cast<std::int32_t>(records->size())) {
    return lookUpTrackCells(image, track, records);
  }
  const std::int32_t c = track >> 1;
  const std::int32_t h = track & 1;
  // The first record of each cell's ID, and where its data starts.
  std::int32_t firstOf[kSectorsPerRow];
  // Filled only together with firstOf, and read only for cells whose firstOf is set.
  std::int64_t dataAt[kSectorsPerRow];
  std::fill(std::begin(firstOf), std::end(firstOf), -1);
  std::int32_t countZero = -1;
  // Points at the data of record i, not at its header, which is why one header size is added
  // before the loop.
  std::int64_t pos = static_cast<std::int64_t>(image.diskOffset(image.currentDisk())) +
                     image.trackOffset(track) + d88::kSectorHeaderSize;
  for (std::int32_t i = 0; i < walk.records; ++i) {
    const SectorRecord& record = (*records)[static_cast<std::size_t>(i)];
    // A lookup ends at a record that claims 0 records, before it looks at its ID.
    if (record.recordCount == 0) {
      countZero = i;
      break;
    }
    const d88::SectorId& id = record.id;
    const std::int32_t k = id.r - kFirstSector;
    // The last test keeps the first of several records with the same ID. Records with another C, H
    // or N belong to no cell, though their size still moves the position on.
    if (id.c == c && id.h == h && id.n == kCellN && k >= 0 && k < kSectorsPerRow &&
        firstOf[k] < 0) {
      firstOf[k] = i;
      dataAt[k] = pos;
    }
    pos += d88::kSectorHeaderSize + record.dataSize;
  }
  // Where a lookup that finds nothing ends: the walk's own end.
  CellLookup none;
  none.end = countZero >= 0 ? WalkEnd::kCountZero : walk.end;
  // A walk of 16 records that ended on the count gives position 15, the last record read; any
  // other end gives 16, the place after it. A record claiming 0 records gives its own index.
  none.position = countZero >= 0                       ? countZero
                  : walk.end == WalkEnd::kCountReached ? walk.records - 1
                                                       : walk.records;

  TrackCells out;
  for (std::int32_t k = 0; k < kSectorsPerRow; ++k) {
    CellLookup& cell = out.cells[static_cast<std::size_t>(k)];
    if (firstOf[k] < 0) {
      cell = none;
      continue;
    }
    const SectorRecord& record = (*records)[static_cast<std::size_t>(firstOf[k])];
    // A longer record is cut to the 256 bytes a lookup asks for; one of 128 bytes counts 128 and
    // makes the cell short.
    const std::int32_t wanted = std::min<std::int32_t>(record.dataSize, kCellBytes);
    if (dataAt[k] + wanted > sourceSize) {
      // The walk reads no data, so only a real lookup can tell how much of a record running past
      // the end of the source is delivered. It writes to the same `records`, but lists the same
      // track, so the indices in firstOf still fit.
      cell = lookUpCell(image, track, k, records, &out.faultFree);
      continue;
    }
    cell.end = WalkEnd::kFound;
    cell.position = firstOf[k];
    cell.bytes = wanted;
    cell.status = record.status;
    cell.deleted = record.deleted;
  }
  return out;
}

std::optional<FileRun> runOverCells(const std::vector<TrackCells>& rows,
                                    const diskset::FileCut& cut) {
  // Added in 64 bits so that a large skip and length can't overflow before the limit is tested.
  const std::int64_t wanted = std::int64_t{cut.skip} + cut.length;
  if (cut.skip < 0 || cut.length < 0 || wanted <= 0 || wanted > diskset::kTransferBufferSize ||
      cut.n != kCellN) {
    return std::nullopt;
  }
  FileRun run;
  run.wanted = static_cast<std::int32_t>(wanted);
  d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
  while (run.read < run.wanted) {
    // The last piece may be smaller: 604 bytes are read as 256, 256 and 92, and a short cell with
    // 100 bytes is enough for the last.
    const std::int32_t piece = std::min(kCellBytes, run.wanted - run.read);
    const int cell = cellIndex(at.track, at.r, static_cast<std::int32_t>(rows.size()));
    // The cells were looked up under the C and H that follow from the track, so they can't answer
    // for a run that uses others.
    if (cell < 0 || at.c != at.track >> 1 || at.h != (at.track & 1)) return std::nullopt;
    const TrackCells& track = rows[static_cast<std::size_t>(at.track)];
    if (!track.faultFree) return std::nullopt;
    // A lookup asked for `piece` bytes delivers what it would of 256, up to the piece.
    if (track.cells[static_cast<std::size_t>(at.r - kFirstSector)].bytes < piece) break;
    run.read += piece;
    at = d88::nextInRun(at, kFirstSector, kLastSector);
  }
  // The run is never empty here, so a read of 0 means that the very first sector failed, while
  // some but not all bytes read means that a later one did.
  run.outcome = run.read == 0           ? diskset::FileOutcome::kSkipped
                : run.read < run.wanted ? diskset::FileOutcome::kZeroFilled
                                        : diskset::FileOutcome::kComplete;
  return run;
}

std::string describeImage(d88::D88Image& image, std::int64_t fileSize,
                          const DescribeProgress& progress, text::ShiftJisDecoder decode,
                          const std::vector<d88::RebuiltSector>& rebuilt) {
  // These lists are written once for the image; the disks refer to states and ends by index.
  std::vector<std::string> letters, states, ends;
  for (std::int32_t i = 0; i < diskset::kDiskLabelCount; ++i) {
    letters.push_back(std::string(1, diskset::kDiskLabels[i].letter));
  }
  for (const char* name : kStateNames) states.push_back(name);
  for (const EndName& end : kEndNames) ends.push_back(end.name);
  JsonWriter json;
  json.beginObject().key("fileSize").number(fileSize);
  json.key("diskCount").number(image.diskCount()).key("setDisks").strings(letters);
  json.key("cells").beginObject().key("firstSector").number(kFirstSector);
  json.key("lastSector").number(kLastSector).key("n").number(kCellN);
  json.key("bytes").number(kCellBytes).key("states").strings(states);
  json.key("ends").strings(ends).key("recordFields").number(kRecordFields).endObject();
  DiskDescriber describer(image, fileSize, progress, decode, rebuilt);
  json.key("disks").beginArray();
  // One describer serves all disks, as the verdict below needs what its flags gathered.
  for (std::int32_t i = 0; i < image.diskCount(); ++i) describer.describe(i, &json);
  json.endArray();
  // Known once every disk is described.
  const char* verdict = fileSize == 0               ? "empty"
                        : describer.recognised()    ? "recognised"
                        : !describer.looksLikeD88() ? "not-d88"
                                                    : "unrecognised";
  json.key("verdict").string(verdict).endObject();
  return json.text();
}

}  // namespace web
