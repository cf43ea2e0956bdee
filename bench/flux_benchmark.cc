// The flux decoder and the SCP and KryoFlux readers on captures of a disk in
// the set's layout: transitions decoded a second, a whole three-revolution
// capture of 80 tracks (about 18 MB) read from memory and from a file, and a
// five-revolution stream set of the 80 tracks (about 15 MB) from memory and
// from its files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/kryoflux_stream.h"
#include "flux/mfm_decoder.h"
#include "flux/stream_set.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"

namespace {

// The disk is built on the first call and kept until the program ends, so each benchmark works
// from the same tracks. The calls sit outside the timed loops, which keeps the building out of the
// figures.
const d88build::Disk& benchDisk() {
  static const d88build::Disk disk = d88build::standardDisk(1);
  return disk;
}

const d88build::Bytes& benchCapture() {
  static const d88build::Bytes bytes = fluxbuild::writeScp(benchDisk());
  return bytes;
}

// Only for captures of benchDisk(), whose track count it uses, with three revolutions a track. For
// 80 tracks the headers come to 16 + 672 + 80 * 40 = 3888 bytes; what remains is halved because a
// flux value takes two bytes.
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
    // SkipWithError marks the run as failed, so that a decode which lost sectors yields no rate.
    // It does not leave the loop by itself.
    if (decoded.reads.size() < 47) state.SkipWithError("sectors missing");
    benchmark::DoNotOptimize(decoded.reads.data());
  }
  // An iteration-invariant rate is multiplied by the iteration count by the library, so the value
  // given here is that of a single iteration.
  state.counters["transitions/s"] = benchmark::Counter(
      static_cast<double>(flux.intervals.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeTrack)->Unit(benchmark::kMicrosecond);

void reportDisk(benchmark::State& state, const d88build::Bytes& bytes) {
  // Unlike the counter below, this wants the total over the whole run, hence the multiplication by
  // iterations().
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["transitions/s"] =
      benchmark::Counter(static_cast<double>(captureTransitions(bytes)),
                         benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadScpFromMemory(benchmark::State& state) {
  const d88build::Bytes& bytes = benchCapture();
  for (auto _ : state) {
    // A fresh source for each iteration, so that each read starts from the same state.
    d88::MemorySource source(bytes.data(), bytes.size());
    const flux::Capture capture = flux::readScp(source);
    if (capture.report.tracks.size() != 80) state.SkipWithError("tracks missing");
    benchmark::DoNotOptimize(capture.disk.tracks);
  }
  reportDisk(state, bytes);
}
BENCHMARK(BM_ReadScpFromMemory)->Unit(benchmark::kMillisecond);

// A name of its own in the temporary folder, so that runs side by side never
// share a file.
std::filesystem::path scratchPath(const std::string& stem) {
  // Drawn once per process: a benchmark function that the library calls again, to settle its
  // iteration count, gets the same path, while different stems keep the benchmarks apart.
  static const std::string run = std::to_string(std::random_device{}());
  return std::filesystem::temp_directory_path() / (stem + "-" + run);
}

void BM_ReadScpFromFile(benchmark::State& state) {
  const d88build::Bytes& bytes = benchCapture();
  const std::string path = scratchPath("d88cut-flux-benchmark").string() + ".scp";
  // Written before the loop, so that opening and reading are timed but writing is not.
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

const std::vector<fluxbuild::NamedFile>& benchStreams() {
  // The static's initialiser runs once, so the streams are written a single time and the returned
  // reference stays valid for later callers.
  static const std::vector<fluxbuild::NamedFile> files = [] {
    fluxbuild::FluxOptions options;
    options.revolutions = 5;
    return fluxbuild::writeStreamSet(benchDisk(), options);
  }();
  return files;
}

// The transitions the decoder is given, from the first index to the last, and
// the files' bytes.
void reportStreams(benchmark::State& state) {
  std::int64_t transitions = 0, bytes = 0;
  for (const fluxbuild::NamedFile& file : benchStreams()) {
    // This parses each stream again just to count its intervals. Callers come here after their
    // timed loop, so the extra pass costs the result nothing.
    transitions += static_cast<std::int64_t>(
        flux::readKryoFluxStream(file.bytes.data(), file.bytes.size()).flux.intervals.size());
    bytes += static_cast<std::int64_t>(file.bytes.size());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["transitions/s"] = benchmark::Counter(
      static_cast<double>(transitions), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadKryoFluxSetFromMemory(benchmark::State& state) {
  std::vector<flux::StreamFile> files;
  for (const fluxbuild::NamedFile& file : benchStreams()) {
    flux::StreamFile member;
    std::string prefix;
    // The cylinder and head come from the file's name alone; the prefix is needed by the call but
    // not used afterwards.
    flux::parseStreamFileName(file.name, &prefix, &member.cylinder, &member.head);
    member.source = std::make_unique<d88::MemorySource>(file.bytes.data(), file.bytes.size());
    member.size = static_cast<std::int64_t>(file.bytes.size());
    files.push_back(std::move(member));
  }
  // Built once and read anew by each iteration, so the timing leaves out assembling the set, which
  // the benchmark from files includes.
  flux::StreamSetSource set(std::move(files));
  for (auto _ : state) {
    const flux::Capture capture = flux::readKryoFlux(set);
    if (capture.report.tracks.size() != 80) state.SkipWithError("tracks missing");
    benchmark::DoNotOptimize(capture.disk.tracks);
  }
  reportStreams(state);
}
BENCHMARK(BM_ReadKryoFluxSetFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadKryoFluxSetFromFiles(benchmark::State& state) {
  const std::filesystem::path dir = scratchPath("d88cut-flux-benchmark-streams");
  std::filesystem::create_directories(dir);
  for (const fluxbuild::NamedFile& file : benchStreams()) {
    if (!d88build::writeFile((dir / file.name).string(), file.bytes)) std::abort();
  }
  const std::string first = (dir / benchStreams().front().name).string();
  for (auto _ : state) {
    // Given the path of one member, this has to find the others in the folder; the check for 80
    // tracks below would show a set left incomplete.
    std::unique_ptr<flux::StreamSetSource> set = flux::openStreamSet(first.c_str());
    if (set == nullptr) std::abort();
    const flux::Capture capture = flux::readKryoFlux(*set);
    if (capture.report.tracks.size() != 80) state.SkipWithError("tracks missing");
    benchmark::DoNotOptimize(capture.disk.tracks);
  }
  std::filesystem::remove_all(dir);
  reportStreams(state);
}
BENCHMARK(BM_ReadKryoFluxSetFromFiles)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
