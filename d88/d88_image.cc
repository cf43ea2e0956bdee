#include "d88/d88_image.h"

#include <algorithm>
#include <cstring>

namespace d88 {

namespace {

// The disk walk's running offset must stay a signed 32-bit value. Positions in
// the file (a disk's base plus a track offset, plus a walk through its records)
// are carried in 64 bits, so they never overflow.
constexpr std::int64_t kMaxRunningOffset = 0x7FFFFFFF;

}  // namespace

D88Image::D88Image() : window_(new std::uint8_t[kMaxWindowSize]) {
  // Unbuffered: the reader does its own buffering per lookup, and a buffered
  // stream would read ahead again after every seek.
  file_.rdbuf()->pubsetbuf(nullptr, 0);
}

D88Image::~D88Image() { close(); }

void D88Image::close() {
  if (file_.is_open()) file_.close();
  file_.clear();
  diskCount_ = 0;
  currentDisk_ = -1;
  mediaType_ = -1;
}

bool D88Image::open(const char* path) {
  if (path == nullptr) {
    close();
    return true;
  }
  close();
  // Drop any earlier selection, so that no track table of another image can be
  // read through the new file.
  diskBase_ = -1;
  diskSize_ = 0;
  diskName_[0] = '\0';
  file_.open(path, std::ios::in | std::ios::binary);
  if (!file_.is_open()) {
    file_.clear();
    return false;
  }

  readError_ = false;
  diskCount_ = 0;
  std::int64_t offset = 0;
  std::uint8_t header[kDiskHeaderSize];
  while (diskCount_ < kMaxDisks) {
    diskOffsets_[diskCount_] = static_cast<std::int32_t>(offset);
    const std::int64_t got = readFile(offset, header, kDiskHeaderSize);
    if (readError_) {
      close();
      return false;
    }
    if (got < kDiskHeaderSize) break;
    ++diskCount_;
    // A size is never negative: a field of 0x80000000 or more, like any sum past
    // 0x7FFFFFFF, leaves no offset for a next disk.
    offset += decodeLe32(header + kDiskSizeOffset);
    if (offset > kMaxRunningOffset) break;
  }
  return true;
}

bool D88Image::selectDisk(std::int32_t index) {
  if (!file_.is_open()) return false;
  diskBase_ = -1;
  currentDisk_ = -1;
  mediaType_ = -1;
  diskSize_ = 0;
  diskName_[0] = '\0';
  if (index < 0 || index >= diskCount_) return false;

  std::uint8_t header[kDiskHeaderSize];
  // The file may have changed since open: a header not read whole is not used.
  if (readFile(diskOffsets_[index], header, kDiskHeaderSize) < kDiskHeaderSize) {
    return false;
  }
  diskBase_ = diskOffsets_[index];
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    trackOffsets_[t] = decodeLe32Signed(header + kTrackTableOffset + 4 * t);
  }
  mediaType_ = header[kMediaTypeOffset];
  diskSize_ = decodeLe32Signed(header + kDiskSizeOffset);
  std::int32_t i = 0;
  for (; i < kDiskNameLength && header[i] != 0; ++i) {
    diskName_[i] = static_cast<char>(header[i]);
  }
  for (; i < kDiskNameLength; ++i) diskName_[i] = '\0';
  currentDisk_ = index;
  return true;
}

std::int32_t D88Image::diskOffset(std::int32_t index) const {
  return index >= 0 && index < diskCount_ ? diskOffsets_[index] : -1;
}

void D88Image::setSectorRange(std::int32_t first, std::int32_t last) {
  firstSector_ = first;
  lastSector_ = last;
}

std::int64_t D88Image::trackStart(std::int32_t track) const {
  if (!file_.is_open() || track < 0 || track >= kTrackCount) return -1;
  const std::int32_t offset = trackOffsets_[track];
  // Only the track's start is held against the disk size; its records are read
  // as they stand, even past the end of the disk.
  if (offset <= 0 || offset > diskSize_) return -1;
  return static_cast<std::int64_t>(diskBase_) + offset;
}

std::int32_t D88Image::readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, void* buffer,
                                  std::int32_t maxBytes) {
  startLookup();
  std::int64_t pos = trackStart(track);
  if (pos < 0) return 0;
  for (std::int64_t i = 0;; ++i) {
    const std::uint8_t* record = view(pos, kSectorHeaderSize);
    if (record == nullptr) return 0;
    const std::int64_t count = decodeLe16(record + kRecordCountOffset);
    const std::int64_t dataSize = decodeLe16(record + kRecordDataSizeOffset);
    if (count == 0) return 0;
    const std::uint8_t* id = record + kRecordIdOffset;
    if (id[0] == c && id[1] == h && id[2] == r && id[3] == n) {
      const std::int64_t wanted = std::min<std::int64_t>(dataSize, maxBytes);
      return static_cast<std::int32_t>(copyOut(pos + kSectorHeaderSize, buffer, wanted));
    }
    pos += kSectorHeaderSize + dataSize;
    // The count of the record just read decides, not that of the first one.
    if (i == count - 1) return 0;
  }
}

template <typename Visit>
std::int64_t D88Image::walkListing(std::int32_t track, std::int64_t maxRecords,
                                   Visit&& visit) {
  startLookup();
  std::int64_t pos = trackStart(track);
  if (pos < 0) return 0;
  std::int64_t listed = 0;
  // No stop at a record count of 0 here: such a record is listed like any other.
  for (std::int64_t i = 0; listed < maxRecords; ++i) {
    const std::uint8_t* record = view(pos, kSectorHeaderSize);
    if (record == nullptr) break;
    visit(i, record);
    ++listed;
    pos += kSectorHeaderSize + decodeLe16(record + kRecordDataSizeOffset);
    if (i == decodeLe16(record + kRecordCountOffset) - 1) break;
  }
  return listed;
}

std::int32_t D88Image::listSectorIds(std::int32_t track, SectorId* buffer,
                                     std::int32_t bufferBytes) {
  constexpr std::int64_t kEntrySize = sizeof(SectorId);
  const std::int64_t listed =
      walkListing(track, bufferBytes / kEntrySize, [buffer](std::int64_t i, const std::uint8_t* record) {
        const std::uint8_t* id = record + kRecordIdOffset;
        buffer[i] = SectorId{id[0], id[1], id[2], id[3]};
      });
  return static_cast<std::int32_t>(listed * kEntrySize);
}

std::int32_t D88Image::listSectorRecords(std::int32_t track, SectorRecord* records,
                                         std::int32_t maxRecords) {
  return static_cast<std::int32_t>(
      walkListing(track, maxRecords, [records](std::int64_t i, const std::uint8_t* record) {
        const std::uint8_t* id = record + kRecordIdOffset;
        records[i] = SectorRecord{SectorId{id[0], id[1], id[2], id[3]},
                                  decodeLe16(record + kRecordCountOffset),
                                  record[kRecordDeletedOffset], record[kRecordStatusOffset],
                                  decodeLe16(record + kRecordDataSizeOffset)};
      }));
}

std::int32_t D88Image::readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, void* buffer,
                                   std::int32_t length) {
  // 128 << 23 is the largest piece that a signed 32-bit count can hold.
  constexpr std::int32_t kMaxSizeCode = 23;
  if (length <= 0 || n < 0 || n > kMaxSizeCode) return 0;
  std::int32_t piece = std::int32_t{128} << n;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t total = 0;
  while (total < length) {
    piece = std::min(piece, length - total);
    if (readSector(track, c, h, r, n, out + total, piece) < piece) return total;
    total += piece;
    // Only a sector that was found moves the walk on, so track, C and R stay
    // within the ID ranges and cannot overflow.
    const RunPosition next = nextInRun({track, c, h, r}, firstSector_, lastSector_);
    track = next.track;
    c = next.c;
    h = next.h;
    r = next.r;
  }
  return total;
}

RunPosition nextInRun(const RunPosition& at, std::int32_t first, std::int32_t last) {
  if (at.r != last) return {at.track, at.c, at.h, at.r + 1};
  if (at.h == 0) return {at.track + 1, at.c, 1, first};
  return {at.track + 1, at.c + 1, 0, first};
}

void D88Image::startLookup() {
  windowLength_ = 0;
  nextWindowSize_ = kFirstWindowSize;
}

const std::uint8_t* D88Image::view(std::int64_t pos, std::int64_t count) {
  const std::int64_t windowEnd = windowPos_ + windowLength_;
  if (pos < windowPos_ || pos + count > windowEnd) {
    // Reading ahead pays only while the records lie close together: past a
    // long stretch of skipped data, start small again.
    if (pos > windowEnd + kFirstWindowSize) nextWindowSize_ = kFirstWindowSize;
    windowPos_ = pos;
    windowLength_ = readFile(pos, window_.get(), nextWindowSize_);
    nextWindowSize_ = std::min(2 * nextWindowSize_, kMaxWindowSize);
    if (windowLength_ < count) return nullptr;
  }
  return window_.get() + (pos - windowPos_);
}

std::int64_t D88Image::copyOut(std::int64_t pos, void* dest, std::int64_t count) {
  if (count <= 0) return 0;
  if (pos >= windowPos_ && pos + count <= windowPos_ + windowLength_) {
    std::memcpy(dest, window_.get() + (pos - windowPos_), static_cast<std::size_t>(count));
    return count;
  }
  return readFile(pos, dest, count);
}

std::int64_t D88Image::readFile(std::int64_t pos, void* dest, std::int64_t count) {
  file_.clear();
  file_.seekg(static_cast<std::streamoff>(pos));
  if (file_.fail()) {
    readError_ = true;
    return 0;
  }
  file_.read(static_cast<char*>(dest), static_cast<std::streamsize>(count));
  if (file_.bad()) readError_ = true;
  return static_cast<std::int64_t>(file_.gcount());
}

}  // namespace d88
