// The sink the cutting harnesses keep files in: each file must bear a name of
// the catalogue and that file's length.
#ifndef FUZZ_CHECKING_SINK_H_
#define FUZZ_CHECKING_SINK_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "diskset/catalogue.h"
#include "output/output_file.h"

namespace fuzz {

inline std::map<std::string, std::size_t> catalogueLengths() {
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

}  // namespace fuzz

#endif  // FUZZ_CHECKING_SINK_H_
