// ImageDisk images.
//
// An ASCII header that begins "IMD " and ends at the byte 0x1A: its first line
// names the writer and the date, the rest is the comment. Then the tracks, each:
//
//   +0  mode: 0..2 FM at 500, 300, 250 kbps, 3..5 MFM at the same rates
//   +1  cylinder
//   +2  head in bits 0..5; 0x80: a cylinder map follows, 0x40: a head map
//   +3  sector count S
//   +4  size code N: sectors of 128 << N bytes
//   +5  the sector numbering map, S bytes (R of each sector)
//       the cylinder map, S bytes, when flagged (C of each sector)
//       the head map, S bytes, when flagged (H of each sector)
//   then S sector records: a record type, then its data (see kImdRecordTypes).
#ifndef FORMATS_IMAGEDISK_H_
#define FORMATS_IMAGEDISK_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"

namespace formats {

constexpr char kImdSignature[] = "IMD ";
constexpr std::uint8_t kImdHeaderEnd = 0x1A;
constexpr std::int32_t kImdTrackHeaderSize = 5;  // mode, cylinder, head, count, size code
constexpr std::uint8_t kImdCylinderMap = 0x80;
constexpr std::uint8_t kImdHeadMap = 0x40;
constexpr std::uint8_t kImdHeadMask = 0x3F;
constexpr std::uint8_t kImdLastMode = 5;
constexpr std::uint8_t kImdFirstMfmMode = 3;

// What a sector record's type byte says of the data that follows it.
struct ImdRecordType {
  bool hasData;     // false: the sector could not be read; no data follows
  bool compressed;  // one byte follows, repeated through the sector
  bool deleted;     // the sector bears a deleted-data mark
  bool dataError;   // the dumper read it with a data error
};
constexpr std::int32_t kImdRecordTypeCount = 9;
extern const ImdRecordType kImdRecordTypes[kImdRecordTypeCount];

extern const char kImageDiskName[];

bool looksLikeImageDisk(const std::uint8_t* data, std::size_t size);

// kBidSignature for a source that begins "IMD ", else kBidNone.
int bidImageDisk(d88::ByteSource& source);

// Reads the image's sectors in file order: a sector of type 0 becomes no
// record, a compressed one its byte repeated, a deleted one a record with the
// deleted mark, one with a data error a record of status kStatusDataError, and
// every sector of an FM track a record of single density.
d88::ConvertedDump readImageDisk(const std::uint8_t* data, std::size_t size);
// The same, of the whole source (see readWhole).
d88::ConvertedDump readImageDisk(d88::ByteSource& source);

}  // namespace formats

#endif  // FORMATS_IMAGEDISK_H_
