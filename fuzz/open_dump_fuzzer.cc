// Opens the input as the programs open a file, through diskset::openDump, over
// a source that fails or shrinks where the input chooses (faulty_source.h);
// then cuts every disk of the set from what opened and merges it.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cutting/cutter.h"
#include "d88/converted_dump.h"
#include "diskset/open_dump.h"
#include "fuzz/checking_sink.h"
#include "fuzz/faulty_source.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/merge_check.h"

namespace {

fuzz::CheckingSink sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::D88Image image;
  diskset::DumpOpening opening;
  diskset::BuildBudget budget;
  // A fault in the D88 header is a file that does not open.
  if (!diskset::openDump(image, std::make_unique<fuzz::FaultySource>(data, size), &opening,
                         &budget)) {
    return 0;
  }
  // A fault while another format reads leaves the file D88; a disk built is
  // within its bound and opens as one disk.
  if (opening.readFault.failed && opening.format != nullptr) std::abort();
  if (opening.format != nullptr &&
      (opening.imageSize > d88::kMaxConvertedDiskSize || image.diskCount() != 1)) {
    std::abort();
  }
  const int status = cutting::cutDisks(image, "image", sink, {});
  if (status != 0 && status != 1) std::abort();
  fuzz::checkMerge({{"image", &image}});
  return 0;
}
