// Merges two images made of the input and checks the merge (merge_check.h).
//
// An input that starts with "MRG2" and a le32 length L holds the two images
// back to back, the first L bytes long; any other input is merged with its own
// first half.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/merge_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  const std::uint8_t* first = data;
  std::size_t firstSize = size;
  const std::uint8_t* second = data;
  std::size_t secondSize = size / 2;
  if (size >= 8 && std::memcmp(data, "MRG2", 4) == 0) {
    const std::size_t length = std::min<std::size_t>(d88::decodeLe32(data + 4), size - 8);
    first = data + 8;
    firstSize = length;
    second = first + length;
    secondSize = size - 8 - length;
  }
  d88::D88Image images[2];
  fuzz::openInput(images[0], first, firstSize);
  fuzz::openInput(images[1], second, secondSize);
  fuzz::checkMerge({{"first", &images[0], {}, {}}, {"second", &images[1], {}, {}}});
  return 0;
}
