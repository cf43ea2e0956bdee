// Reads the input through a real file, as every program does: the file source
// must give back the input's bytes at offsets the input chooses, and its size;
// then d88info's report is made of the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_format.h"
#include "fuzz/fuzz_support.h"
#include "report/disk_report.h"

namespace {

// One file for the whole run, rewritten for each input.
const std::string& scratchPath() {
  static const std::string path = [] {
    char name[] = "/tmp/file_source_fuzzer-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

void writeInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  writeInput(data, size);
  {
    std::unique_ptr<d88::FileSource> source = d88::FileSource::open(scratchPath().c_str());
    if (source == nullptr || source->size() != static_cast<std::int64_t>(size)) std::abort();
    std::vector<std::uint8_t> got(size + 16);
    // Reads at offsets and of counts the input's first bytes choose, and one
    // of the whole file and past its end.
    for (std::size_t i = 0; i + 4 <= size && i < 32; i += 4) {
      const std::int64_t offset = d88::decodeLe16(data + i) % (size + 1);
      const std::int64_t count = d88::decodeLe16(data + i + 2) % (size + 16);
      const d88::ReadResult read = source->readAt(offset, got.data(), count);
      const std::int64_t expected =
          std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - offset);
      if (read.failed() || read.count != expected ||
          std::memcmp(got.data(), data + offset, static_cast<std::size_t>(expected)) != 0) {
        std::abort();
      }
    }
    const d88::ReadResult whole =
        source->readAt(0, got.data(), static_cast<std::int64_t>(size) + 16);
    if (whole.failed() || whole.count != static_cast<std::int64_t>(size)) std::abort();
  }
  static std::FILE* sink = std::fopen("/dev/null", "w");
  std::string error;
  bool unreadable = false;
  if (!report::reportImage(scratchPath().c_str(), report::ReportOptions{true}, sink, &error,
                           &unreadable)) {
    // A file that is there and readable always opens as D88.
    std::abort();
  }
  return 0;
}
