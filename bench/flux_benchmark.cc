// The flux decoder and the SCP reader on captures of a disk in the set's
// layout: transitions decoded a second, and a whole three-revolution capture of
// 80 tracks (about 18 MB) read from memory and from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/mfm_decoder.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace {

const d88build::Disk& benchDisk() {
  static const d88build::Disk disk = d88build::standardDisk(1);
  return disk;
}

const d88build::Bytes& benchCapture() {
  static const d88build::Bytes bytes = fluxbuild::writeScp(benchDisk());
  return bytes;
}

std::int64_t captureTransitions(const d88build::Bytes& bytes) {
  // The flux values, less the headers: every value a transition.
  return static_cast<std::int64_t>(bytes.size() - 0x10 - 4 * 168 -
                                   benchDisk().tracks.size() * (4 + 12 * 3)) /
         2;
}

void BM_DecodeTrack(benchmark::State& state) {
  const fluxbuild::TrackCapture capture =
      fluxbuild::captureTrack(benchDisk(), 31, 31, fluxbuild::FluxOptions{}, 25.0, 1);
  flux::TrackFlux flux;
  flux.intervals = capture.intervals;
  flux.indexTimes = capture.indexTicks;
  for (auto _ : state) {
    flux::TrackDecode decoded = flux::decodeMfmTrack(flux);
    if (decoded.reads.size() < 47) state.SkipWithError("sectors missing");
    benchmark::DoNotOptimize(decoded.reads.data());
  }
  state.counters["transitions/s"] = benchmark::Counter(
      static_cast<double>(flux.intervals.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeTrack)->Unit(benchmark::kMicrosecond);

void reportDisk(benchmark::State& state, const d88build::Bytes& bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["transitions/s"] =
      benchmark::Counter(static_cast<double>(captureTransitions(bytes)),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadScpFromMemory(benchmark::State& state) {
  const d88build::Bytes& bytes = benchCapture();
  for (auto _ : state) {
    d88::MemorySource source(bytes.data(), bytes.size());
    const flux::Capture capture = flux::readScp(source);
    if (capture.report.tracks.size() != 80) state.SkipWithError("tracks missing");
    benchmark::DoNotOptimize(capture.disk.tracks);
  }
  reportDisk(state, bytes);
}
BENCHMARK(BM_ReadScpFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadScpFromFile(benchmark::State& state) {
  const d88build::Bytes& bytes = benchCapture();
  const std::string path =
      (std::filesystem::temp_directory_path() / "d88cut-flux-benchmark.scp").string();
  if (!d88build::writeFile(path, bytes)) std::abort();
  for (auto _ : state) {
    std::unique_ptr<d88::FileSource> source = d88::FileSource::open(path.c_str());
    if (source == nullptr) std::abort();
    const flux::Capture capture = flux::readScp(*source);
    if (capture.report.tracks.size() != 80) state.SkipWithError("tracks missing");
    benchmark::DoNotOptimize(capture.disk.tracks);
  }
  std::filesystem::remove(path);
  reportDisk(state, bytes);
}
BENCHMARK(BM_ReadScpFromFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
