// What converting a dump of one disk costs against what cutting that disk
// does: openDump on the dump in memory (the D88 attempt, then the format's
// reader); the cut's reads alone (the label, then every file's run) on the D88
// image in memory; and d88cut's whole disk loop, its files written into a
// scratch folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cutting/cutter.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "diskset/open_dump.h"
#include "output/output_file.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"

namespace {

using d88build::Bytes;

// Disk A of the set, whose cut reads the most.
d88build::Disk diskA() {
  d88build::Disk disk = d88build::standardDisk(1);
  d88build::putLabel(disk, diskset::kDiskLabels[0].label);
  return disk;
}

const Bytes& dumpOf(int format) {
  static const std::vector<Bytes> dumps = [] {
    const d88build::Disk disk = diskA();
    d88build::Td0Options advanced;
    advanced.advanced = true;
    return std::vector<Bytes>{
        d88build::serialiseImage({disk}),
        d88build::rawImage(disk),
        d88build::imageDisk(d88build::imdTracksOf(disk)),
        d88build::teleDisk(d88build::td0TracksOf(disk), {}),
        d88build::teleDisk(d88build::td0TracksOf(disk), advanced),
    };
  }();
  return dumps[static_cast<std::size_t>(format)];
}

const char* const kFormatNames[] = {"D88", "raw", "ImageDisk", "TeleDisk", "TeleDisk advanced"};

void BM_OpenDump(benchmark::State& state) {
  const Bytes& dump = dumpOf(static_cast<int>(state.range(0)));
  state.SetLabel(kFormatNames[state.range(0)]);
  for (auto _ : state) {
    d88::D88Image image;
    diskset::DumpOpening opening;
    if (!diskset::openDump(image, std::make_unique<d88::MemorySource>(dump.data(), dump.size()),
                           &opening) ||
        !diskset::holdsSetDisk(image)) {
      state.SkipWithError("disk A not found");
    }
    benchmark::DoNotOptimize(image.diskCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dump.size()));
}
BENCHMARK(BM_OpenDump)->ArgName("format")->DenseRange(0, 4);

// The reads of d88cut's disk loop on disk A: the label, then every file of its
// list, each into the transfer buffer.
void BM_CutDiskA(benchmark::State& state) {
  const Bytes& d88 = dumpOf(0);
  d88::D88Image image;
  if (!image.openSource(std::make_unique<d88::MemorySource>(d88.data(), d88.size()))) {
    state.SkipWithError("cannot open");
    return;
  }
  std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (!diskset::selectSetDisk(image, 0)) state.SkipWithError("cannot select");
    const diskset::DiskLabel* row = diskset::readLabel(image, buffer.data()).row;
    if (row == nullptr || row->cutList == nullptr) {
      state.SkipWithError("disk A not recognised");
      break;
    }
    diskset::forEachCut(*row->cutList, [&](const diskset::FileCut& cut) {
      const diskset::FilePlan plan =
          diskset::planFile(image, cut, buffer.data(), diskset::kTransferBufferSize);
      bytes += plan.run.bytes;
    });
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CutDiskA);

// d88cut's disk loop on disk A, writing its 16 files into a scratch folder,
// its standard output sent to /dev/null while it runs.
void BM_CutDiskAToFiles(benchmark::State& state) {
  const Bytes& d88 = dumpOf(0);
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("d88cut-format-benchmark-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  std::fflush(stdout);
  const int savedStdout = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  for (auto _ : state) {
    d88::D88Image image;
    image.openSource(std::make_unique<d88::MemorySource>(d88.data(), d88.size()));
    output::WorkingFolderSink sink{output::ProtectedFile()};
    if (cutting::cutDisks(image, "disk-a.d88", sink, {}) != 0)
      state.SkipWithError("a file was not written");
  }
  std::fflush(stdout);
  ::dup2(savedStdout, 1);
  ::close(savedStdout);
  ::close(null);
  fs::current_path(before);
  fs::remove_all(folder);
}
BENCHMARK(BM_CutDiskAToFiles)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
