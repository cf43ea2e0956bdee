// Lookups and runs of the reader on a cached image of the set's layout, with
// the operating-system reads and seeks they make counted per sector.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "testimages/d88_builder.h"

// Counting wrappers: the file source below the reader calls these in place of
// the C library's, which they forward to.
namespace {
long systemCalls = 0;

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  ++systemCalls;
  return real(fd, buf, count);
}

extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  ++systemCalls;
  return real(fd, buf, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buf, size_t count, off64_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  ++systemCalls;
  return real(fd, buf, count, offset);
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
  static const auto real = next<off_t (*)(int, off_t, int)>("lseek");
  ++systemCalls;
  return real(fd, offset, whence);
}

extern "C" off64_t lseek64(int fd, off64_t offset, int whence) {
  static const auto real = next<off64_t (*)(int, off64_t, int)>("lseek64");
  ++systemCalls;
  return real(fd, offset, whence);
}

namespace {

// One disk in the set's layout, written once and read from the page cache.
d88::D88Image& cachedImage() {
  static d88::D88Image image;
  static const bool opened = [] {
    const std::string path =
        (std::filesystem::temp_directory_path() / "d88cut-reader-benchmark.d88").string();
    d88build::writeFile(path, d88build::serialiseImage({d88build::standardDisk(1)}));
    const bool ok = image.openSource(d88::FileSource::open(path.c_str())) && image.selectDisk(0);
    std::filesystem::remove(path);  // the open file stays readable
    return ok;
  }();
  if (!opened) std::abort();
  return image;
}

void reportCalls(benchmark::State& state, long calls, std::int64_t sectors) {
  state.counters["calls/sector"] =
      benchmark::Counter(static_cast<double>(calls) / static_cast<double>(sectors));
}

void BM_ReadSector(benchmark::State& state) {
  d88::D88Image& image = cachedImage();
  const std::int32_t r = static_cast<std::int32_t>(state.range(0));
  std::uint8_t buffer[256];
  const long before = systemCalls;
  for (auto _ : state) {
    if (image.readSector(31, 15, 1, r, 1, buffer, 256) != 256) state.SkipWithError("not found");
    benchmark::DoNotOptimize(buffer);
  }
  reportCalls(state, systemCalls - before, state.iterations());
  state.SetBytesProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ReadSector)->ArgName("R")->Arg(1)->Arg(8)->Arg(16);

void BM_ReadSectors224(benchmark::State& state) {
  d88::D88Image& image = cachedImage();
  image.setSectorRange(1, 16);
  std::vector<std::uint8_t> buffer(224 * 256);
  const long before = systemCalls;
  for (auto _ : state) {
    // ADPCM's run: R 1 of track 31 to R 16 of track 44, over 13 track boundaries.
    if (image.readSectors(31, 15, 1, 1, 1, buffer.data(), 57344) != 57344) {
      state.SkipWithError("run cut short");
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  reportCalls(state, systemCalls - before, state.iterations() * 224);
  state.SetBytesProcessed(state.iterations() * 57344);
}
BENCHMARK(BM_ReadSectors224);

}  // namespace

BENCHMARK_MAIN();
