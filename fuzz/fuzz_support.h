// What the harnesses share: the input written as an image file of this process's own.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzz {

// Inputs beyond this are not images worth the time: the disk set's images are
// under 2 MiB.
constexpr std::size_t kMaxInputSize = 2 << 20;

// A private scratch folder, made once per process and removed at its exit;
// memory-backed where the machine has /dev/shm, since every run writes a file.
inline const char* scratchDir() {
  static char dir[] = "/dev/shm/d88cut-fuzz-XXXXXX";
  static char fallback[] = "/tmp/d88cut-fuzz-XXXXXX";
  static const char* made = [] {
    const char* path = mkdtemp(dir) != nullptr ? dir : mkdtemp(fallback);
    if (path == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return path;
  }();
  return made;
}

// Writes the input as the file `name` in the scratch folder; returns its path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size,
                              const char* name = "input.d88") {
  const std::string path = std::string(scratchDir()) + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  if (std::fclose(out) != 0) std::abort();
  return path;
}

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
