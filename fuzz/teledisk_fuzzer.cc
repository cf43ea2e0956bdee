// Reads the input with formats::readTeleDisk and walks the disk it builds.
#include <cstddef>
#include <cstdint>

#include "formats/teledisk.h"
#include "fuzz/dump_fuzz_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  fuzz::checkConvertedDump(formats::readTeleDisk(data, size));
  return 0;
}
