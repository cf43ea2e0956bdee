/*
 * Loads a source into memory for the parsers that need all of it at once, and turns whatever
 * prevents that into a finding `why`, which decides at the end between calling the parser and
 * returning a dump without it.
 */
#include "formats/whole_source.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "d88/disk_writer.h"
#include "text/finding.h"

namespace formats {

std::size_t readHead(d88::ByteSource& source, std::uint8_t* dest, std::size_t count) {
  return static_cast<std::size_t>(source.readAt(0, dest, static_cast<std::int64_t>(count)).count);
}

d88::ConvertedDump readWhole(d88::ByteSource& source, const char* format,
                             d88::ConvertedDump (*parse)(const std::uint8_t*, std::size_t)) {
  const std::int64_t size = source.size();
  text::Finding why;
  std::vector<std::uint8_t> bytes;
  // Both bounds are checked before the resize, where a negative size would turn into a huge
  // unsigned one.
  if (size < 0) {
    why = text::Finding("the file's size cannot be told");
  } else if (size > kMaxWholeFileSize) {
    why = text::Finding("the file holds more than the %lld bytes read of this format",
                        static_cast<long long>(kMaxWholeFileSize));
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    // In pieces, so that a fault is said at the start of the piece that holds
    // it.
    constexpr std::int64_t kChunk = 64 << 10;
    // 150000 bytes are read as 65536, 65536 and 18928; a short piece sets `why`, which ends the
    // loop even when nothing arrived.
    for (std::int64_t at = 0; at < size && why.empty();) {
      const std::int64_t wanted = std::min(kChunk, size - at);
      const d88::ReadResult got = source.readAt(at, bytes.data() + at, wanted);
      at += got.count;
      if (got.count < wanted) why = text::Finding("the file cannot be read");
    }
  }
  // `bytes` dies on return, so the dump must not point into it; an empty source still reaches
  // `parse`, with size 0.
  if (why.empty()) return parse(bytes.data(), bytes.size());
  d88::ConvertedDump dump;
  dump.format = format;
  dump.stopped = std::move(why);
  d88::appendDisk(d88::DiskContent(), &dump.image);
  return dump;
}

}  // namespace formats
