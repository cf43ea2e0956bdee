// Merges several dumps of any format, each opened as d88merge opens it
// (diskset::openDump, one budget for the run), and checks the merge
// (merge_check.h).
//
// An input that starts with "DUMPS" holds up to 4 dumps, each a le32 length
// and its bytes; any other input is merged with its own second half.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diskset/open_dump.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/merge_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  struct Part {
    const std::uint8_t* data;
    std::size_t size;
  };
  std::vector<Part> parts;
  if (size >= 5 && std::memcmp(data, "DUMPS", 5) == 0) {
    std::size_t at = 5;
    while (parts.size() < 4 && size - at >= 4) {
      const std::size_t length = std::min<std::size_t>(d88::decodeLe32(data + at), size - at - 4);
      parts.push_back(Part{data + at + 4, length});
      at += 4 + length;
    }
  } else {
    parts = {Part{data, size}, Part{data + size / 2, size - size / 2}};
  }
  diskset::BuildBudget budget;
  std::vector<std::unique_ptr<d88::D88Image>> images;
  std::vector<merge::Input> inputs;
  for (const Part& part : parts) {
    auto image = std::make_unique<d88::D88Image>();
    diskset::DumpOpening opening;
    // An image in memory always opens as D88.
    if (!diskset::openDump(*image, std::make_unique<d88::MemorySource>(part.data, part.size),
                           &opening, &budget)) {
      std::abort();
    }
    if (opening.overBudget) return 0;
    inputs.push_back({"dump" + std::to_string(images.size()), image.get(), opening.found.rebuilt,
                      std::move(opening.found.unread)});
    images.push_back(std::move(image));
  }
  fuzz::checkMerge(inputs);
  return 0;
}
