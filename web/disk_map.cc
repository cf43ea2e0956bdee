#include "web/disk_map.h"

#include <cstdio>
#include <vector>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"

namespace web {

namespace {

using d88::SectorRecord;
using diskset::kFirstSector;
using diskset::kLastSector;

constexpr std::int32_t kSectorsPerRow = kLastSector - kFirstSector + 1;
// No walk through a track lists more records.
constexpr std::int32_t kMaxListing = d88::kMaxWalkRecords;
// The cells stand for the set's sectors, all of N 1.
constexpr std::int32_t kCellN = 1;
constexpr std::int32_t kCellBytes = 128 << kCellN;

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

class DiskDescriber {
 public:
  DiskDescriber(d88::D88Image& image, std::int64_t fileSize)
      : image_(image),
        fileSize_(fileSize),
        listing_(kMaxListing),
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

    const std::size_t cellCount = static_cast<std::size_t>(rows) * kSectorsPerRow;
    std::vector<int> states(cellCount), bytes(cellCount), marks(cellCount), owners(cellCount, -1);
    for (std::int32_t t = 0; t < rows; ++t) describeTrack(t, &states, &bytes, &marks);

    const diskset::DiskLabel* row = diskset::readLabel(image_, buffer_.data()).row;
    std::vector<FileInfo> files;
    if (row != nullptr) {
      recognised_ = true;
      const char letter = row->letter;
      out += std::string(",\"disk\":\"") + letter + "\"";
      if (row->cutList != nullptr) files = describeFiles(*row->cutList, rows, &owners);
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
    out += "],\"states\":" + jsonArray(states) + ",\"bytes\":" + jsonArray(bytes) +
           ",\"marks\":" + jsonArray(marks) + ",\"owners\":" + jsonArray(owners) + "}";
    return out;
  }

 private:
  void describeTrack(std::int32_t track, std::vector<int>* states, std::vector<int>* bytes,
                     std::vector<int>* marks) {
    const std::int32_t c = track >> 1;
    const std::int32_t h = track & 1;
    const std::int32_t count = image_.listSectorRecords(track, listing_.data(), kMaxListing);
    // The lookup takes the first record with the ID; so do the marks.
    const SectorRecord* records[kSectorsPerRow] = {};
    for (std::int32_t i = 0; i < count; ++i) {
      const SectorRecord& record = listing_[static_cast<std::size_t>(i)];
      const std::int32_t r = record.id.r;
      if (record.id.c == c && record.id.h == h && record.id.n == kCellN && r >= kFirstSector &&
          r <= kLastSector && records[r - kFirstSector] == nullptr) {
        records[r - kFirstSector] = &record;
      }
    }
    for (std::int32_t r = kFirstSector; r <= kLastSector; ++r) {
      const std::size_t cell = static_cast<std::size_t>(track) * kSectorsPerRow +
                               static_cast<std::size_t>(r - kFirstSector);
      const SectorRecord* record = records[r - kFirstSector];
      const std::int32_t got =
          image_.readSector(track, c, h, r, kCellN, buffer_.data(), kCellBytes);
      SectorState state = SectorState::kPresent;
      if (record == nullptr) {
        state = SectorState::kMissing;
      } else if (got < kCellBytes) {
        state = SectorState::kShort;
      } else if (record->status != 0 || record->deleted != 0) {
        state = SectorState::kMarked;
      }
      (*states)[cell] = static_cast<int>(state);
      (*bytes)[cell] = got;
      (*marks)[cell] = record == nullptr ? 0 : record->status * 256 + record->deleted;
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
  std::vector<SectorRecord> listing_;
  std::vector<std::uint8_t> buffer_;
  bool looksLikeD88_ = false;
  bool recognised_ = false;
};

}  // namespace

std::string describeImage(d88::D88Image& image, std::int64_t fileSize) {
  DiskDescriber describer(image, fileSize);
  std::string disks;
  for (std::int32_t i = 0; i < image.diskCount(); ++i) {
    disks += (i ? "," : "") + describer.describe(i);
  }
  const char* verdict = fileSize == 0               ? "empty"
                        : describer.recognised()    ? "recognised"
                        : !describer.looksLikeD88() ? "not-d88"
                                                    : "unrecognised";
  return std::string("{\"verdict\":\"") + verdict + "\",\"fileSize\":" + std::to_string(fileSize) +
         ",\"firstSector\":" + std::to_string(kFirstSector) +
         ",\"lastSector\":" + std::to_string(kLastSector) +
         ",\"diskCount\":" + std::to_string(image.diskCount()) + ",\"disks\":[" + disks + "]}";
}

}  // namespace web
