// What the harnesses share: the input taken as an image in memory.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "d88/byte_source.h"
#include "d88/d88_image.h"

namespace fuzz {

// Inputs beyond this are not images worth the time: the disk set's images are
// under 2 MiB.
constexpr std::size_t kMaxInputSize = 2 << 20;

// Opens the input as an image; an image in memory always opens.
inline void openInput(d88::D88Image& image, const std::uint8_t* data, std::size_t size) {
  if (!image.openSource(std::make_unique<d88::MemorySource>(data, size))) std::abort();
}

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
