/*
 * Works in two passes: the first checks every record's length and adds up the disk's size, the
 * second grows the image once and fills in the header, track table and records. No refusal can
 * come after the image has changed, since the second pass returns only success. Both passes must
 * count a record as its header plus its data, or the writes would run past the space made.
 */
#include "d88/disk_writer.h"

#include <algorithm>

namespace d88 {

namespace {

constexpr std::size_t kMaxField16 = 0xFFFF;

void putLe16(std::uint8_t* p, std::size_t value) {
  // Low byte first whatever the host's order: 0x1234 is stored as 34 12.
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void putLe32(std::uint8_t* p, std::size_t value) {
  putLe16(p, value & 0xFFFF);
  putLe16(p + 2, (value >> 16) & 0xFFFF);
}

}  // namespace

WriteResult appendDisk(const DiskContent& disk, std::vector<std::uint8_t>* image) {
  std::size_t size = kDiskHeaderSize;
  for (const std::vector<RecordContent>& track : disk.tracks) {
    if (track.size() > kMaxField16) return WriteResult::kTooManyRecords;
    for (const RecordContent& record : track) {
      if (record.data.size() > kMaxField16) return WriteResult::kDataTooLong;
      size += kSectorHeaderSize + record.data.size();
      // Checked after each record, so the sum passes the bound by one record at most and cannot
      // overflow.
      if (size > static_cast<std::size_t>(kMaxBuiltDiskSize)) return WriteResult::kDiskTooLarge;
    }
  }

  const std::size_t base = image->size();
  // The zeros stand for whatever is not written below, such as the rest of a short name and the
  // table entries of empty tracks.
  image->resize(base + size, 0);
  std::uint8_t* out = image->data() + base;
  std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), kDiskNameLength), out);
  out[kWriteProtectOffset] = disk.writeProtected ? kWriteProtected : 0;
  out[kMediaTypeOffset] = disk.mediaType;
  putLe32(out + kDiskSizeOffset, size);

  std::size_t at = kDiskHeaderSize;
  for (std::int32_t t = 0; t < kTrackCount; ++t) {
    const std::vector<RecordContent>& track = disk.tracks[t];
    if (track.empty()) continue;
    // Counted from this disk's own start, not the image's, so the value is the same whatever
    // precedes the disk.
    putLe32(out + kTrackTableOffset + 4 * t, at);
    for (const RecordContent& record : track) {
      std::uint8_t* header = out + at;
      header[kRecordIdOffset + 0] = record.c;
      header[kRecordIdOffset + 1] = record.h;
      header[kRecordIdOffset + 2] = record.r;
      header[kRecordIdOffset + 3] = record.n;
      putLe16(header + kRecordCountOffset, track.size());
      header[kRecordDensityOffset] = record.density;
      header[kRecordDeletedOffset] = record.deleted;
      header[kRecordStatusOffset] = record.status;
      putLe16(header + kRecordDataSizeOffset, record.data.size());
      std::copy(record.data.begin(), record.data.end(), header + kSectorHeaderSize);
      at += kSectorHeaderSize + record.data.size();
    }
  }
  return WriteResult::kWritten;
}

}  // namespace d88
