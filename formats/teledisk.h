// TeleDisk images.
//
// A 12-byte header:
//   +0   signature, "TD" (no compression) or "td" (advanced compression of
//        everything after this header; see teledisk_decompressor.h)
//   +2   volume sequence, check signature, version (unused)
//   +5   data rate: 0 250, 1 300, 2 500 kbps; 0x80: FM
//   +6   drive type (unused)
//   +7   stepping; 0x80: a comment block follows the header
//   +8   DOS allocation flag, sides (unused)
//   +10  le16 CRC of bytes 0..9
// The comment block: le16 CRC, le16 text length, 6 bytes of date and time,
// then the text, its lines ended by NUL bytes.
// Each track: sector count (0xFF ends the image), cylinder, head (0x80: FM),
// a CRC byte; then each sector: C, H, R, N, flags, a CRC byte, and unless the
// flags say it has none, its data block: le16 length of what follows, the
// encoding, then the encoded bytes (see kTd0Encoding...).
#ifndef FORMATS_TELEDISK_H_
#define FORMATS_TELEDISK_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"

namespace formats {

constexpr std::int32_t kTd0HeaderSize = 12;
constexpr std::int32_t kTd0HeaderCrcOffset = 10;
constexpr std::int32_t kTd0DataRateOffset = 5;
constexpr std::int32_t kTd0SteppingOffset = 7;
constexpr std::uint8_t kTd0Fm = 0x80;                      // in the data rate and in a track's head
constexpr std::uint8_t kTd0HasComment = 0x80;              // in the stepping byte
constexpr std::int32_t kTd0CommentHeaderSize = 2 + 2 + 6;  // CRC, length, date
constexpr std::int32_t kTd0TrackHeaderSize = 4;            // count, cylinder, head, CRC
constexpr std::uint8_t kTd0EndOfImage = 0xFF;
constexpr std::int32_t kTd0SectorHeaderSize = 6;  // C, H, R, N, flags, CRC
constexpr std::uint8_t kTd0Duplicate = 0x01;
constexpr std::uint8_t kTd0DataError = 0x02;
constexpr std::uint8_t kTd0Deleted = 0x04;
constexpr std::uint8_t kTd0NoData = 0x30;  // either bit: no data block follows
constexpr std::uint8_t kTd0EncodingRaw = 0;
constexpr std::uint8_t kTd0EncodingRepeat = 1;     // le16 count, a 2-byte pattern
constexpr std::uint8_t kTd0EncodingRunLength = 2;  // blocks: 0, L, L bytes; or k, count, 2^k bytes

extern const char kTeleDiskName[];
extern const char kTeleDiskAdvancedName[];

// The CRC of TeleDisk's headers: polynomial 0xA097, starting at 0, the highest
// bit first.
std::uint16_t teleDiskCrc(const std::uint8_t* data, std::size_t size);

// True for a whole header that begins with the signature "TD" or "td",
// whatever its CRC: a reading of one whose CRC fails says so.
bool looksLikeTeleDisk(const std::uint8_t* data, std::size_t size);

// kBidSignature for a source whose header is TeleDisk's with a good CRC,
// kBidDamagedSignature for one whose CRC fails, else kBidNone.
int bidTeleDisk(d88::ByteSource& source);

// Reads the image's sectors in file order: a sector with no data becomes no
// record; the flags give the deleted mark and the data-error status, and an
// FM disk or track records of single density. The header's checksum must hold;
// a sector whose data or whose track's header fails its checksum is taken as
// read with a data error, and the findings' details say which failed. Advanced compression is
// decoded only as far as the reading needs, and never much past
// d88::kMaxConvertedDiskSize.
d88::ConvertedDump readTeleDisk(const std::uint8_t* data, std::size_t size);
// The same, of the whole source (see readWhole).
d88::ConvertedDump readTeleDisk(d88::ByteSource& source);

}  // namespace formats

#endif  // FORMATS_TELEDISK_H_
