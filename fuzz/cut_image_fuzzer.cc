// Runs the tool's whole disk loop, recognition and every cut, over an input
// taken as an image, keeping the files it cuts in memory: each must bear a
// catalogue name and that file's length.
#include <cstdint>
#include <cstdlib>

#include "cutting/cutter.h"
#include "fuzz/checking_sink.h"
#include "fuzz/fuzz_support.h"

namespace {

fuzz::CheckingSink sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::D88Image image;
  fuzz::openInput(image, data, size);
  if (cutting::cutDisks(image, "image", sink, {}) != 0) std::abort();  // the sink never fails
  return 0;
}
