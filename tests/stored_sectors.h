// The sectors of a D88 file, read from its bytes alone, to hold what a program
// wrote against the truth.
#ifndef TESTS_STORED_SECTORS_H_
#define TESTS_STORED_SECTORS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "testimages/d88_builder.h"

namespace testing_support {

// The sectors of a D88 file's first disk: (track, R) to status and data.
struct StoredSector {
  std::uint8_t status = 0;
  d88build::Bytes data;
};
inline std::map<std::pair<int, int>, StoredSector> storedSectors(const d88build::Bytes& image) {
  std::map<std::pair<int, int>, StoredSector> sectors;
  const auto le16 = [&](std::size_t at) { return image[at] | image[at + 1] << 8; };
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::size_t>(le16(at)) | static_cast<std::size_t>(le16(at + 2)) << 16;
  };
  if (image.size() < 0x2B0) return sectors;
  const std::size_t diskSize = std::min(image.size(), le32(0x1C));
  for (int track = 0; track < 164; ++track) {
    std::size_t at = le32(0x20 + 4 * static_cast<std::size_t>(track));
    if (at == 0) continue;
    for (int k = 0, count = 1; k < count && at + 16 <= diskSize; ++k) {
      count = le16(at + 4);
      const std::size_t size = static_cast<std::size_t>(le16(at + 14));
      if (at + 16 + size > diskSize) break;
      StoredSector& stored = sectors[{track, image[at + 2]}];
      stored.status = image[at + 8];
      stored.data.assign(image.begin() + static_cast<std::ptrdiff_t>(at + 16),
                         image.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
      at += 16 + size;
    }
  }
  return sectors;
}

}  // namespace testing_support

#endif  // TESTS_STORED_SECTORS_H_
