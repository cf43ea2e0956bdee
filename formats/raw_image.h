// Raw sector images of the set's disks: no header, the sectors of 40 cylinders
// and two heads in track order (track t = 2C + H), R 1..16 of 256 bytes each.
#ifndef FORMATS_RAW_IMAGE_H_
#define FORMATS_RAW_IMAGE_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"

namespace formats {

constexpr std::int32_t kRawTracks = 80;
constexpr std::int32_t kRawSectorsPerTrack = 16;
constexpr std::int32_t kRawSectorSize = 256;
constexpr std::int64_t kRawImageSize =
    std::int64_t{kRawTracks} * kRawSectorsPerTrack * kRawSectorSize;
static_assert(kRawImageSize == 327680, "a raw image holds 80 tracks of 16 sectors of 256 bytes");

extern const char kRawImageName[];

// True for a file of exactly kRawImageSize bytes: a raw image has no signature.
bool looksLikeRawImage(const std::uint8_t* data, std::size_t size);

// kBidSize for a source of exactly kRawImageSize bytes, else kBidNone.
int bidRawImage(d88::ByteSource& source);

// Reads the image's sectors in file order, C t / 2, H t % 2, R 1..16, N 1. A
// file of another size gives the whole sectors it holds and a reason.
d88::ConvertedDump readRawImage(const std::uint8_t* data, std::size_t size);
// The same, of the whole source (see readWhole).
d88::ConvertedDump readRawImage(d88::ByteSource& source);

}  // namespace formats

#endif  // FORMATS_RAW_IMAGE_H_
