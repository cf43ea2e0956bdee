/*
 * Serves reads by copying from a block of memory, cut at its end: 10 bytes asked at offset 95 of
 * 100 give 5.
 */
#include <algorithm>
#include <cstring>

#include "d88/byte_source.h"

namespace d88 {

ReadResult MemorySource::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(size_);
  if (offset < 0 || count <= 0 || offset >= size) return ReadResult();
  const std::int64_t got = std::min(count, size - offset);
  std::memcpy(dest, data_ + offset, static_cast<std::size_t>(got));
  return ReadResult{got, ReadFault()};
}

}  // namespace d88
