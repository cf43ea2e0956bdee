// Reading a byte source in bounded chunks, for the capture readers.
#ifndef FLUX_SOURCE_READING_H_
#define FLUX_SOURCE_READING_H_

#include <cstdint>
#include <vector>

#include "d88/byte_source.h"

namespace flux {

constexpr std::int64_t kReadChunk = 64 << 10;

// The 32-bit sum of the source's bytes from `from` to its size. False when a
// read fails.
bool sumBytes(d88::ByteSource& source, std::int64_t from, std::uint32_t* sum);

// Exactly `count` bytes from `offset` into *bytes; false when fewer arrive.
bool readExactly(d88::ByteSource& source, std::int64_t offset, std::int64_t count,
                 std::vector<std::uint8_t>* bytes, bool* failed);

// The disk's media type from the cell time found in its flux and the last
// track its sectors' IDs name.
std::uint8_t mediaTypeFor(double cellNs, std::int32_t lastTrack);

}  // namespace flux

#endif  // FLUX_SOURCE_READING_H_
