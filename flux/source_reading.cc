#include "flux/source_reading.h"

#include <algorithm>

#include "d88/d88_format.h"

namespace flux {

bool measureSource(d88::ByteSource& source, std::int64_t sumFrom, std::int64_t* size,
                   std::uint32_t* sum) {
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kReadChunk));
  std::int64_t at = 0;
  std::uint32_t total = 0;
  for (;;) {
    bool failed = false;
    const std::int64_t got = source.readAt(at, chunk.data(), kReadChunk, &failed);
    if (failed) return false;
    for (std::int64_t i = std::max<std::int64_t>(0, sumFrom - at); i < got; ++i) {
      total += chunk[static_cast<std::size_t>(i)];
    }
    at += got;
    if (got < kReadChunk) break;
  }
  *size = at;
  *sum = total;
  return true;
}

bool readExactly(d88::ByteSource& source, std::int64_t offset, std::int64_t count,
                 std::vector<std::uint8_t>* bytes, bool* failed) {
  bytes->resize(static_cast<std::size_t>(count));
  return source.readAt(offset, bytes->data(), count, failed) == count;
}

void TrackMedian::add(double value, bool holdsSectors) {
  all_.push_back(value);
  if (holdsSectors) withSectors_.push_back(value);
}

double TrackMedian::median() const {
  std::vector<double> values = withSectors_.empty() ? all_ : withSectors_;
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::uint8_t mediaTypeFor(double cellNs, std::int32_t lastTrack) {
  // High density cells are 1 µs, double density 2 µs; a 2D disk has 40-odd
  // cylinders.
  if (cellNs > 0 && cellNs < 1500) return d88::kMedia2HD;
  return lastTrack >= 2 * 45 ? d88::kMedia2DD : d88::kMedia2D;
}

}  // namespace flux
