// Runs the tool's whole disk loop, recognition and every cut, over an input
// taken as an image, keeping the files it cuts in memory: each must bear a
// catalogue name and that file's length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cutting/cutter.h"
#include "diskset/catalogue.h"
#include "fuzz/fuzz_support.h"

namespace {

std::map<std::string, std::size_t> catalogueLengths() {
  std::map<std::string, std::size_t> lengths;
  for (std::int32_t i = 0; i < diskset::kDiskLabelCount; ++i) {
    const diskset::CutList* list = diskset::kDiskLabels[i].cutList;
    if (list == nullptr) continue;
    diskset::forEachCut(*list, [&](const diskset::FileCut& cut) {
      lengths[cut.name] = static_cast<std::size_t>(cut.length);
    });
  }
  return lengths;
}

class CheckingSink final : public output::FileSink {
 public:
  output::StoreResult store(const char* name, const void* data, std::size_t size,
                            std::string*) override {
    static const std::map<std::string, std::size_t> lengths = catalogueLengths();
    const auto found = lengths.find(name);
    if (found == lengths.end() || found->second != size) std::abort();
    // Touch every byte, so that a read past the transfer buffer shows.
    std::memcpy(copy_, data, size);
    return output::StoreResult::kStored;
  }

 private:
  std::uint8_t copy_[diskset::kTransferBufferSize];
};

CheckingSink sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::D88Image image;
  fuzz::openInput(image, data, size);
  if (cutting::cutDisks(image, "image", sink) != 0) std::abort();  // the sink never fails
  return 0;
}
