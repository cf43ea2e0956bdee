// Reads the input through a real file, as every program does: the file source
// must give back the input's bytes at offsets the input chooses, and its size;
// then d88info's report is made of the file, in English and in Japanese.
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
#include "text/finding.h"

namespace {

// A fresh file holding the input, removed when it goes out of scope.
class ScratchFile {
 public:
  ScratchFile(const std::uint8_t* data, std::size_t size) {
    const int fd = mkstemp(path_);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ssize_t wrote = write(fd, data + done, size - done);
      if (wrote <= 0) std::abort();
      done += static_cast<std::size_t>(wrote);
    }
    if (close(fd) != 0) std::abort();
  }
  ~ScratchFile() { unlink(path_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const char* path() const { return path_; }

 private:
  char path_[32] = "/tmp/file_source_fuzzer-XXXXXX";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  const ScratchFile scratch(data, size);
  {
    std::unique_ptr<d88::FileSource> source = d88::FileSource::open(scratch.path());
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
  text::Finding error;
  bool unreadable = false;
  if (!report::reportImage(scratch.path(), report::ReportOptions{true}, sink, &error,
                           &unreadable)) {
    // A file that is there and readable always opens as D88.
    std::abort();
  }
  // The same report in Japanese: the readers' findings worded from the
  // catalogue's Japanese.
  report::ReportOptions japanese{true};
  japanese.language = messages::Language::kJapanese;
  bool unreadableInJapanese = false;
  if (!report::reportImage(scratch.path(), japanese, sink, &error, &unreadableInJapanese) ||
      unreadableInJapanese != unreadable) {
    std::abort();
  }
  return 0;
}
