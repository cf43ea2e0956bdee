// The readers of formats parsed in memory take their file whole, through the
// same source every format reads.
#ifndef FORMATS_WHOLE_SOURCE_H_
#define FORMATS_WHOLE_SOURCE_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"

namespace formats {

// The most of a file a format read in memory takes: its files hold little more
// than the disk they build.
constexpr std::int64_t kMaxWholeFileSize = 2 * d88::kMaxConvertedDiskSize;

// The source's first bytes, up to `count`, into dest; how many arrived.
std::size_t readHead(d88::ByteSource& source, std::uint8_t* dest, std::size_t count);

// Reads the whole source and hands its bytes to `parse`, or says in a dump of
// `format` with nothing read why it cannot: the source cannot tell its size,
// it holds more than kMaxWholeFileSize, or a read fails (the source's result
// says where).
d88::ConvertedDump readWhole(d88::ByteSource& source, const char* format,
                             d88::ConvertedDump (*parse)(const std::uint8_t*, std::size_t));

}  // namespace formats

#endif  // FORMATS_WHOLE_SOURCE_H_
