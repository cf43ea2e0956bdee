// Reads the input as a KryoFlux stream set when it begins as one, and otherwise
// as the one stream file of a set, and checks what the reader built against
// its report.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/stream_set.h"
#include "fuzz/capture_check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  if (flux::startsAsStreamSet(data, size)) {
    d88::MemorySource source(data, size);
    fuzz::checkCapture(flux::readKryoFlux(source));
    return 0;
  }
  std::vector<flux::StreamFile> files;
  files.push_back(flux::StreamFile{0, 1, std::make_unique<d88::MemorySource>(data, size),
                                   static_cast<std::int64_t>(size)});
  flux::StreamSetSource set(std::move(files));
  fuzz::checkCapture(flux::readKryoFlux(set));
  return 0;
}
