#include "web/disk_map.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"

namespace web {

namespace {

using d88::SectorLookup;
using d88::SectorRecord;
using d88::WalkEnd;
using diskset::kFirstSector;
using diskset::kLastSector;

constexpr std::int32_t kSectorsPerRow = kLastSector - kFirstSector + 1;
// The cells stand for the set's sectors, all of N 1.
constexpr std::int32_t kCellN = 1;
constexpr std::int32_t kCellBytes = 128 << kCellN;

// The state of one sector, as a cell of the map; the JSON names each.
enum class SectorState : int { kMissing, kPresent, kShort, kMarked };
const char* const kStateNames[] = {
    "missing",  // the lookup found no record with the sector's ID
    "present",
    "short",   // the record found delivered fewer data bytes than 128 << N
    "marked",  // the record found carries a read status or a deleted-data mark
};

// How a lookup ended, by name; a cell's `ends` value indexes this table.
struct EndName {
  WalkEnd end;
  const char* name;
};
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

// Text for a JSON string: printable ASCII as it stands, the quote and the
// backslash escaped, and every other byte written as the four characters \xNN
// (the backslash itself escaped), as d88info shows such bytes.
std::string jsonString(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char ch : bytes) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\\\x%02X", ch);
      out += hex;
    }
  }
  return out + "\"";
}

std::string jsonStrings(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + jsonString(values[i]);
  return out + "]";
}

template <typename T>
std::string jsonArray(const std::vector<T>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out + "]";
}

struct FileInfo {
  std::string name;
  std::int32_t length;
  diskset::FilePlan plan;  // what d88cut makes of the file
};

const char* stateName(diskset::FileOutcome outcome) {
  switch (outcome) {
    case diskset::FileOutcome::kComplete: return "complete";
    case diskset::FileOutcome::kZeroFilled: return "zero-filled";
    default: return "skipped";
  }
}

// The arrays of one disk's map, a value per cell, row by row.
struct MapCells {
  explicit MapCells(std::size_t count)
      : states(count),
        ends(count),
        positions(count),
        bytes(count),
        statuses(count),
        deleted(count),
        owners(count, -1) {}
  std::vector<int> states, ends, positions, bytes, statuses, deleted, owners;
};

class DiskDescriber {
 public:
  DiskDescriber(d88::D88Image& image, std::int64_t fileSize, const DescribeProgress& progress)
      : image_(image),
        fileSize_(fileSize),
        progress_(progress),
        listing_(d88::kMaxWalkRecords),
        buffer_(diskset::kTransferBufferSize) {}

  bool looksLikeD88() const { return looksLikeD88_; }
  bool recognised() const { return recognised_; }

  // The JSON object of disk `index`; selects it.
  std::string describe(std::int32_t index) {
    const std::int32_t offset = image_.diskOffset(index);
    std::string out =
        "{\"index\":" + std::to_string(index) + ",\"offset\":" + std::to_string(offset);
    if (!diskset::selectSetDisk(image_, index)) {
      return out + ",\"tracks\":0,\"disk\":null,\"files\":[]}";
    }
    out += ",\"name\":" + jsonString(image_.diskName());

    std::int32_t rows = 0;
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      if (image_.listSectorRecords(t, listing_.data(), 1) > 0) rows = t + 1;
    }
    const std::int64_t size = image_.diskSize();
    if (d88::mediaTypeName(image_.mediaType()) != nullptr && size >= d88::kDiskHeaderSize &&
        offset + size <= fileSize_ && rows > 0) {
      looksLikeD88_ = true;
    }

    MapCells cells(static_cast<std::size_t>(rows) * kSectorsPerRow);
    for (std::int32_t t = 0; t < rows; ++t) {
      if (progress_) progress_(index, image_.diskCount(), t, rows);
      describeTrack(t, &cells);
    }

    const diskset::DiskLabel* row = diskset::readLabel(image_, buffer_.data()).row;
    std::vector<FileInfo> files;
    if (row != nullptr) {
      recognised_ = true;
      out += std::string(",\"disk\":\"") + row->letter + "\"";
      if (row->cutList != nullptr) files = describeFiles(*row->cutList, rows, &cells.owners);
    } else {
      out += ",\"disk\":null";
    }

    out += ",\"tracks\":" + std::to_string(rows) + ",\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) {
      const FileInfo& f = files[i];
      out += std::string(i ? "," : "") + "{\"name\":" + jsonString(f.name) +
             ",\"length\":" + std::to_string(f.length) +
             ",\"read\":" + std::to_string(f.plan.run.bytes) +
             ",\"wanted\":" + std::to_string(f.plan.wanted) + ",\"state\":\"" +
             stateName(f.plan.outcome) + "\"}";
    }
    out += "],\"states\":" + jsonArray(cells.states) + ",\"ends\":" + jsonArray(cells.ends) +
           ",\"positions\":" + jsonArray(cells.positions) + ",\"bytes\":" + jsonArray(cells.bytes) +
           ",\"statuses\":" + jsonArray(cells.statuses) +
           ",\"deleted\":" + jsonArray(cells.deleted) + ",\"owners\":" + jsonArray(cells.owners) +
           "}";
    return out;
  }

 private:
  // One lookup per cell, as the cutter reads the sector; the dumper's marks
  // from the record the lookup found, as the track's walk lists it.
  void describeTrack(std::int32_t track, MapCells* cells) {
    const std::int32_t c = track >> 1;
    const std::int32_t h = track & 1;
    SectorLookup lookups[kSectorsPerRow];
    std::int32_t lastFound = -1;
    for (std::int32_t k = 0; k < kSectorsPerRow; ++k) {
      lookups[k] =
          image_.lookUpSector(track, c, h, kFirstSector + k, kCellN, buffer_.data(), kCellBytes);
      if (lookups[k].end == WalkEnd::kFound) lastFound = std::max(lastFound, lookups[k].position);
    }
    const std::int32_t listed =
        lastFound < 0 ? 0 : image_.listSectorRecords(track, listing_.data(), lastFound + 1);
    for (std::int32_t k = 0; k < kSectorsPerRow; ++k) {
      const std::size_t cell =
          static_cast<std::size_t>(track) * kSectorsPerRow + static_cast<std::size_t>(k);
      const SectorLookup& lookup = lookups[k];
      const bool found = lookup.end == WalkEnd::kFound;
      const SectorRecord* record = found && lookup.position < listed
                                       ? &listing_[static_cast<std::size_t>(lookup.position)]
                                       : nullptr;
      SectorState state = SectorState::kPresent;
      if (!found) {
        state = SectorState::kMissing;
      } else if (lookup.bytes < kCellBytes) {
        state = SectorState::kShort;
      } else if (record != nullptr && (record->status != 0 || record->deleted != 0)) {
        state = SectorState::kMarked;
      }
      cells->states[cell] = static_cast<int>(state);
      cells->ends[cell] = endIndex(lookup.end);
      cells->positions[cell] = lookup.position;
      cells->bytes[cell] = found ? lookup.bytes : 0;
      cells->statuses[cell] = record == nullptr ? 0 : record->status;
      cells->deleted[cell] = record == nullptr ? 0 : record->deleted;
    }
  }

  // The files of the list, each with the cells its run of sectors covers.
  std::vector<FileInfo> describeFiles(const diskset::CutList& list, std::int32_t rows,
                                      std::vector<int>* owners) {
    std::vector<FileInfo> files;
    diskset::forEachCut(list, [&](const diskset::FileCut& cut) {
      const diskset::FilePlan plan =
          diskset::planFile(image_, cut, buffer_.data(), diskset::kTransferBufferSize);
      const std::int32_t wanted = plan.wanted;
      const int owner = static_cast<int>(files.size());
      files.push_back(FileInfo{cut.name, cut.length, plan});
      const std::int32_t piece = std::int32_t{128} << cut.n;
      d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
      for (std::int32_t k = 0; k < (wanted + piece - 1) / piece; ++k) {
        if (at.track >= 0 && at.track < rows && at.r >= kFirstSector && at.r <= kLastSector) {
          (*owners)[static_cast<std::size_t>(at.track) * kSectorsPerRow +
                    static_cast<std::size_t>(at.r - kFirstSector)] = owner;
        }
        at = d88::nextInRun(at, kFirstSector, kLastSector);
      }
    });
    return files;
  }

  d88::D88Image& image_;
  std::int64_t fileSize_;
  const DescribeProgress& progress_;
  std::vector<SectorRecord> listing_;
  std::vector<std::uint8_t> buffer_;
  bool looksLikeD88_ = false;
  bool recognised_ = false;
};

}  // namespace

std::string describeImage(d88::D88Image& image, std::int64_t fileSize,
                          const DescribeProgress& progress) {
  DiskDescriber describer(image, fileSize, progress);
  std::string disks;
  for (std::int32_t i = 0; i < image.diskCount(); ++i) {
    disks += (i ? "," : "") + describer.describe(i);
  }
  const char* verdict = fileSize == 0               ? "empty"
                        : describer.recognised()    ? "recognised"
                        : !describer.looksLikeD88() ? "not-d88"
                                                    : "unrecognised";
  std::vector<std::string> letters, states, ends;
  for (std::int32_t i = 0; i < diskset::kDiskLabelCount; ++i) {
    letters.push_back(std::string(1, diskset::kDiskLabels[i].letter));
  }
  for (const char* name : kStateNames) states.push_back(name);
  for (const EndName& end : kEndNames) ends.push_back(end.name);
  return std::string("{\"verdict\":\"") + verdict + "\",\"fileSize\":" + std::to_string(fileSize) +
         ",\"diskCount\":" + std::to_string(image.diskCount()) +
         ",\"setDisks\":" + jsonStrings(letters) +
         ",\"cells\":{\"firstSector\":" + std::to_string(kFirstSector) +
         ",\"lastSector\":" + std::to_string(kLastSector) + ",\"n\":" + std::to_string(kCellN) +
         ",\"bytes\":" + std::to_string(kCellBytes) + ",\"states\":" + jsonStrings(states) +
         ",\"ends\":" + jsonStrings(ends) + "},\"disks\":[" + disks + "]}";
}

}  // namespace web
