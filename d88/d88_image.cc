#include "d88/d88_image.h"

#include <algorithm>
#include <cstring>

namespace d88 {

namespace {

// The disk walk's running offset must stay a signed 32-bit value. Positions in
// the image (a disk's base plus a track offset, plus a walk through its records)
// are carried in 64 bits, so they never overflow.
constexpr std::int64_t kMaxRunningOffset = 0x7FFFFFFF;

bool idMatches(const std::uint8_t* id, std::int32_t c, std::int32_t h, std::int32_t r,
               std::int32_t n) {
  return id[0] == c && id[1] == h && id[2] == r && id[3] == n;
}

}  // namespace

D88Image::D88Image() = default;

D88Image::~D88Image() { close(); }

void D88Image::close() {
  window_.attach(nullptr);
  file_.reset();
  diskCount_ = 0;
  selected_.index = -1;
  selected_.mediaType = -1;
}

ReadOutcome D88Image::openSource(std::unique_ptr<ByteSource> source) {
  close();
  window_.start(0, 0);
  // No track table of an earlier image may be read through a new one.
  selected_ = DiskView();
  if (source == nullptr) return {};
  file_ = std::move(source);
  window_.attach(file_.get());

  std::int64_t offset = 0;
  std::uint8_t header[kDiskHeaderSize];
  while (diskCount_ < kMaxDisks) {
    diskOffsets_[diskCount_] = static_cast<std::int32_t>(offset);
    const std::int64_t got = window_.read(offset, header, kDiskHeaderSize);
    if (window_.failed()) {
      const ReadFault fault = window_.fault();
      close();
      return {false, fault};
    }
    if (got < kDiskHeaderSize) break;
    ++diskCount_;
    // A size is never negative: a field of 0x80000000 or more, like any sum past
    // 0x7FFFFFFF, leaves no offset for a next disk.
    offset += decodeLe32(header + kDiskSizeOffset);
    if (offset > kMaxRunningOffset) break;
  }
  return {true, {}};
}

ReadOutcome D88Image::readDisk(std::int32_t index, DiskView* disk) {
  window_.start(0, 0);
  *disk = DiskView();
  if (file_ == nullptr || index < 0 || index >= diskCount_) return {};

  std::uint8_t header[kDiskHeaderSize];
  // The image may have changed since open: a header not read whole is not used.
  if (window_.read(diskOffsets_[index], header, kDiskHeaderSize) < kDiskHeaderSize) {
    return {false, window_.fault()};
  }
  disk->base = diskOffsets_[index];
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    disk->trackOffsets[t] = decodeLe32Signed(header + kTrackTableOffset + 4 * t);
  }
  disk->mediaType = header[kMediaTypeOffset];
  disk->size = decodeLe32Signed(header + kDiskSizeOffset);
  for (std::int32_t i = 0; i < kDiskNameLength && header[i] != 0; ++i) {
    disk->name[i] = static_cast<char>(header[i]);
  }
  disk->index = index;
  return {true, {}};
}

ReadOutcome D88Image::selectDisk(std::int32_t index) {
  if (file_ == nullptr) {
    // The name of the disk selected last outlives the image.
    return {};
  }
  return readDisk(index, &selected_);
}

std::int32_t D88Image::diskOffset(std::int32_t index) const {
  return index >= 0 && index < diskCount_ ? diskOffsets_[index] : -1;
}

ReadResult D88Image::readBytes(std::int64_t offset, void* dest, std::int64_t count) {
  if (!file_) return {};
  return file_->readAt(offset, dest, count);
}

std::int32_t D88Image::trackOffset(std::int32_t track) const {
  if (selected_.index < 0 || track < 0 || track >= kTrackCount) return 0;
  return selected_.trackOffsets[track];
}

void D88Image::setSectorRange(std::int32_t first, std::int32_t last) {
  firstSector_ = first;
  lastSector_ = last;
}

bool D88Image::trackStart(const DiskView& disk, std::int32_t track, std::int64_t* pos,
                          WalkEnd* refusal) const {
  if (file_ == nullptr) {
    *refusal = WalkEnd::kNotOpen;
  } else if (track < 0 || track >= kTrackCount) {
    *refusal = WalkEnd::kTrackIndex;
  } else if (disk.index < 0) {
    // A view of no disk has a size of 0, which no track fits.
    *refusal = WalkEnd::kTrackOutsideDisk;
  } else if (disk.trackOffsets[track] == 0) {
    *refusal = WalkEnd::kTrackAbsent;
  } else if (disk.trackOffsets[track] < 0 || disk.trackOffsets[track] > disk.size) {
    // Only the track's start is held against the disk size; its records are
    // read as they stand, even past the end of the disk.
    *refusal = WalkEnd::kTrackOutsideDisk;
  } else {
    *pos = static_cast<std::int64_t>(disk.base) + disk.trackOffsets[track];
    return true;
  }
  return false;
}

SectorLookup D88Image::lookUpSector(const DiskView& disk, std::int32_t track, std::int32_t c,
                                    std::int32_t h, std::int32_t r, std::int32_t n, void* buffer,
                                    std::int32_t maxBytes) {
  SectorLookup result;
  std::int64_t pos = 0;
  window_.start(0, 0);
  if (!trackStart(disk, track, &pos, &result.end)) return result;
  const std::int64_t first = pos;
  startWalk(first);
  const auto ended = [this, &result](WalkEnd end, std::int32_t position) {
    result.end = end;
    result.position = position;
    result.fault = window_.fault();
    return result;
  };
  for (std::int32_t i = 0;; ++i) {
    if (!withinWalkBounds(i, pos, first)) return ended(WalkEnd::kWalkBound, i);
    const std::uint8_t* record = window_.view(pos, kSectorHeaderSize);
    if (record == nullptr) return ended(missingHeader(), i);
    const std::int32_t count = decodeLe16(record + kRecordCountOffset);
    const std::int32_t dataSize = decodeLe16(record + kRecordDataSizeOffset);
    if (count == 0) return ended(WalkEnd::kCountZero, i);
    if (idMatches(record + kRecordIdOffset, c, h, r, n)) {
      const std::int32_t wanted = std::max(0, std::min(dataSize, maxBytes));
      result.dataSize = dataSize;
      result.bytes =
          static_cast<std::int32_t>(window_.copyOut(pos + kSectorHeaderSize, buffer, wanted));
      result.dataCut = result.bytes < wanted;
      return ended(WalkEnd::kFound, i);
    }
    pos += kSectorHeaderSize + dataSize;
    // The count of the record just read decides, not that of the first one.
    if (i == count - 1) return ended(WalkEnd::kCountReached, i);
  }
}

std::int32_t D88Image::readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, void* buffer,
                                  std::int32_t maxBytes) {
  return lookUpSector(track, c, h, r, n, buffer, maxBytes).bytes;
}

template <typename Visit>
TrackWalk D88Image::walkRecords(const DiskView& disk, std::int32_t track, std::int32_t limit,
                                Visit&& visit) {
  TrackWalk walk;
  std::int64_t pos = 0;
  window_.start(0, 0);
  if (!trackStart(disk, track, &pos, &walk.end)) return walk;
  const std::int64_t first = pos;
  startWalk(first);
  // No stop at a record count of 0 here: such a record is listed like any other.
  for (std::int32_t i = 0;; ++i) {
    if (i >= limit || !withinWalkBounds(i, pos, first)) {
      walk.end = WalkEnd::kWalkBound;
      return walk;
    }
    const std::uint8_t* record = window_.view(pos, kSectorHeaderSize);
    if (record == nullptr) {
      walk.end = missingHeader();
      walk.fault = window_.fault();
      return walk;
    }
    visit(i, record);
    walk.records = i + 1;
    pos += kSectorHeaderSize + decodeLe16(record + kRecordDataSizeOffset);
    if (i == decodeLe16(record + kRecordCountOffset) - 1) {
      walk.end = WalkEnd::kCountReached;
      return walk;
    }
  }
}

namespace {

SectorRecord recordAt(const std::uint8_t* record) {
  const std::uint8_t* id = record + kRecordIdOffset;
  return SectorRecord{SectorId{id[0], id[1], id[2], id[3]},
                      decodeLe16(record + kRecordCountOffset),
                      record[kRecordDeletedOffset],
                      record[kRecordStatusOffset],
                      decodeLe16(record + kRecordDataSizeOffset),
                      record[kRecordDensityOffset]};
}

}  // namespace

std::int32_t D88Image::listSectorIds(std::int32_t track, SectorId* buffer,
                                     std::int32_t bufferBytes) {
  constexpr std::int32_t kEntrySize = sizeof(SectorId);
  const TrackWalk walk = walkRecords(selected_, track, std::max(0, bufferBytes / kEntrySize),
                                     [buffer](std::int32_t i, const std::uint8_t* record) {
                                       const std::uint8_t* id = record + kRecordIdOffset;
                                       buffer[i] = SectorId{id[0], id[1], id[2], id[3]};
                                     });
  return walk.records * kEntrySize;
}

TrackWalk D88Image::listSectorRecords(const DiskView& disk, std::int32_t track,
                                      SectorRecord* records, std::int32_t maxRecords) {
  return walkRecords(
      disk, track, std::max(0, maxRecords),
      [records](std::int32_t i, const std::uint8_t* record) { records[i] = recordAt(record); });
}

TrackWalk D88Image::walkTrack(const DiskView& disk, std::int32_t track, SectorRecord* records,
                              std::int32_t maxRecords) {
  return walkRecords(disk, track, kMaxWalkRecords,
                     [records, maxRecords](std::int32_t i, const std::uint8_t* record) {
                       if (i < maxRecords) records[i] = recordAt(record);
                     });
}

std::int32_t D88Image::readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, void* buffer,
                                   std::int32_t length) {
  return readSectorRun(track, c, h, r, n, buffer, length).bytes;
}

SectorRun D88Image::readSectorRun(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, void* buffer,
                                  std::int32_t length) {
  SectorRun run;
  run.stoppedAt = {track, c, h, r};
  // 128 << 23 is the largest piece that a signed 32-bit count can hold.
  constexpr std::int32_t kMaxSizeCode = 23;
  if (length <= 0 || n < 0 || n > kMaxSizeCode) {
    window_.start(0, 0);
    run.stoppedShort = length > 0;
    return run;
  }
  std::int32_t piece = std::int32_t{128} << n;
  auto* out = static_cast<std::uint8_t*>(buffer);
  RunPosition at{track, c, h, r};
  while (run.bytes < length) {
    piece = std::min(piece, length - run.bytes);
    const SectorLookup lookup = lookUpSector(at.track, at.c, at.h, at.r, n, out + run.bytes, piece);
    if (lookup.bytes < piece) {
      run.stoppedShort = true;
      run.stoppedAt = at;
      run.piece = piece;
      run.lookup = lookup;
      return run;
    }
    run.bytes += piece;
    // Only a sector that was found moves the walk on, so track, C and R stay
    // within the ID ranges and cannot overflow.
    at = nextInRun(at, firstSector_, lastSector_);
  }
  return run;
}

RunPosition nextInRun(const RunPosition& at, std::int32_t first, std::int32_t last) {
  if (at.r != last) return {at.track, at.c, at.h, at.r + 1};
  if (at.h == 0) return {at.track + 1, at.c, 1, first};
  return {at.track + 1, at.c + 1, 0, first};
}

}  // namespace d88
