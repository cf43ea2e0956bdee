// Reads the input as a SuperCard Pro flux capture and checks what the reader
// built against its report.
#include <cstdint>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "fuzz/capture_check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::MemorySource source(data, size);
  fuzz::checkCapture(flux::readScp(source));
  return 0;
}
