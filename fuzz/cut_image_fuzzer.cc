// Runs the tool's whole disk loop, recognition and every cut, over an input
// taken as an image file, in a scratch folder that must hold nothing afterwards
// but the catalogue's file names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "cutter/catalogue.h"
#include "cutter/cutter.h"
#include "fuzz/fuzz_support.h"

namespace {

std::set<std::string> catalogueNames() {
  std::set<std::string> names;
  for (std::int32_t i = 0; i < cutter::kDiskLabelCount; ++i) {
    const cutter::CutList* list = cutter::kDiskLabels[i].cutList;
    if (list == nullptr) continue;
    cutter::forEachCut(*list, [&](const cutter::FileCut& cut) { names.insert(cut.name); });
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  static const std::set<std::string> allowed = catalogueNames();
  static const std::string workDir = [] {
    const std::string dir = std::string(fuzz::scratchDir()) + "/work";
    std::filesystem::create_directory(dir);
    return dir;
  }();
  const std::string path = fuzz::writeInput(data, size);
  if (chdir(workDir.c_str()) != 0) std::abort();

  d88::D88Image image;
  const int status = cutter::cutImage(image, path.c_str());
  if (status != 0 && status != 1) std::abort();

  for (const auto& entry : std::filesystem::directory_iterator(workDir)) {
    if (allowed.count(entry.path().filename().string()) == 0) std::abort();
    if (!entry.is_regular_file()) std::abort();
    std::filesystem::remove(entry.path());
  }
  return 0;
}
