// Byte layout of a D88 disk image, and the little-endian decoding of its fields.
//
// An image is a plain run of disks, disk 0 at offset 0, each disk followed by the
// next one at (its offset + its disk-size field). Every disk starts with a header:
//
//   +0x00  name, 16 bytes, NUL-padded
//   +0x10  other header bytes, 10 bytes (unused)
//   +0x1A  write protection, 1 byte: 0x10 when protected (unused by the reader)
//   +0x1B  media type, 1 byte
//   +0x1C  disk size in bytes, le32, this header included
//   +0x20  track table, 164 x le32: offset of a track's first sector record
//          from the start of the disk, 0 for an absent track
//
// A track is a run of sector records, each a 16-byte header followed by its data:
//
//   +0   C, H, R, N    the sector's ID bytes as recorded
//   +4   le16          number of records in this track
//   +6   1 byte        density: 0x00 double, 0x40 single (unused)
//   +7   1 byte        deleted-data mark, 0 for none
//   +8   1 byte        read status, 0 for a good read
//   +9   5 bytes       reserved (unused)
//   +14  le16          data size: bytes of data after this header
//   +16  data
#ifndef D88_D88_FORMAT_H_
#define D88_D88_FORMAT_H_

#include <cstdint>

namespace d88 {

constexpr std::int32_t kMaxDisks = 64;

constexpr std::int32_t kDiskNameLength = 16;
constexpr std::int32_t kMediaTypeOffset = 0x1B;
constexpr std::int32_t kDiskSizeOffset = 0x1C;
constexpr std::int32_t kTrackTableOffset = 0x20;
constexpr std::int32_t kTrackCount = 164;
// Name, other bytes, media type, disk size, track table.
constexpr std::int32_t kDiskHeaderSize = kTrackTableOffset + 4 * kTrackCount;
static_assert(kDiskHeaderSize == 688, "the track table ends the disk header");

constexpr std::int32_t kWriteProtectOffset = 0x1A;
constexpr std::uint8_t kWriteProtected = 0x10;

// Media type bytes, and the name of each type the format defines.
constexpr std::uint8_t kMedia2D = 0x00;
constexpr std::uint8_t kMedia2DD = 0x10;
constexpr std::uint8_t kMedia2HD = 0x20;
struct MediaType {
  std::uint8_t value;
  const char* name;
};
constexpr MediaType kMediaTypes[] = {
    {kMedia2D, "2D"}, {kMedia2DD, "2DD"}, {kMedia2HD, "2HD"}, {0x30, "1D"}, {0x40, "1DD"},
};
// The name of media type `media`, or nullptr for a value the format does not define.
inline const char* mediaTypeName(std::int32_t media) {
  for (const MediaType& type : kMediaTypes) {
    if (type.value == media) return type.name;
  }
  return nullptr;
}

constexpr std::int32_t kRecordIdOffset = 0;
constexpr std::int32_t kRecordCountOffset = 4;
constexpr std::int32_t kRecordDensityOffset = 6;
constexpr std::int32_t kRecordDeletedOffset = 7;
constexpr std::int32_t kRecordStatusOffset = 8;
constexpr std::int32_t kRecordDataSizeOffset = 14;
// Record byte values: density, deleted-data mark, and the dumper's read status.
constexpr std::uint8_t kDensityDouble = 0x00;
constexpr std::uint8_t kDensitySingle = 0x40;
constexpr std::uint8_t kDeletedMark = 0x10;
constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusDataError = 0xB0;

// ID (C, H, R, N), record count, 8 unused bytes, data size.
constexpr std::int32_t kSectorHeaderSize = 4 + 2 + 8 + 2;
static_assert(kSectorHeaderSize == 16, "a sector record header is 16 bytes");

// Decode little-endian fields byte by byte, so the host's byte order plays no part.
// No bounds checking: the caller makes sure the bytes are there.
inline std::uint16_t decodeLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(p[0]) |
                                    static_cast<std::uint16_t>(p[1]) << 8);
}

inline std::uint32_t decodeLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A le32 field taken as the signed 32-bit value the reader works with.
inline std::int32_t decodeLe32Signed(const std::uint8_t* p) {
  const std::uint32_t value = decodeLe32(p);
  // Two's complement reinterpretation, spelled out so it is defined before C++20.
  return value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value)
                              : -static_cast<std::int32_t>(~value) - 1;
}

}  // namespace d88

#endif  // D88_D88_FORMAT_H_
