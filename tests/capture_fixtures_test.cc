// Captures written by a program no one here wrote (../shared/fixtures/
// greaseweazle): KryoFlux stream sets and HFE version 3 images of the five
// demo disks, each to read to exactly the sectors of its raw image, and to cut
// to the files d88cut cuts from that image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/stream_set.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;

// One side of a track is a track here: 80 * 16 * 256 = 327680 bytes in a raw image.
constexpr int kTracks = 80, kSectors = 16, kSectorBytes = 256;

// The folder of the captures, or an empty path when there are no fixtures, on which the tests skip
// instead of failing.
fs::path captures() {
  const fs::path fixtures = testing_support::fixturesDir();
  return fixtures.empty() ? fs::path() : fixtures / "greaseweazle";
}

// Every sector of the raw image, and no other, stands good in the disk.
void expectRawImage(const d88::DiskContent& disk, const Bytes& raw, const std::string& name) {
  // Every offset below relies on this size. A failed ASSERT leaves only this function, so the
  // calling test goes on with its next capture.
  ASSERT_EQ(raw.size(), std::size_t{kTracks} * kSectors * kSectorBytes);
  // Runs over all tracks a disk can have, not just the 80 written: the ones past them must be
  // empty.
  for (int track = 0; track < d88::kTrackCount; ++track) {
    const auto& records = disk.tracks[track];
    ASSERT_EQ(records.size(), track < kTracks ? std::size_t{kSectors} : 0u)
        << name << " track " << track;
    for (const d88::RecordContent& record : records) {
      EXPECT_EQ(record.c, track / 2);
      EXPECT_EQ(record.h, track % 2);
      // R gives the place in the raw image, so one outside 1..16 has to stop here before it points
      // into another track or past the end.
      ASSERT_GE(record.r, 1);
      ASSERT_LE(record.r, kSectors);
      EXPECT_EQ(record.n, 1);
      EXPECT_EQ(record.status, d88::kStatusGood);
      // Sectors lie in order of track, then R: track 3 R 2 is at (3 * 16 + 1) * 256 = 12544.
      const std::size_t at =
          (std::size_t{static_cast<std::size_t>(track)} * kSectors + record.r - 1) * kSectorBytes;
      EXPECT_TRUE(record.data ==
                  Bytes(raw.begin() + static_cast<std::ptrdiff_t>(at),
                        raw.begin() + static_cast<std::ptrdiff_t>(at + kSectorBytes)))
          << name << " track " << track << " R " << int(record.r);
    }
  }
}

// The parameter is the disk's letter, from which the names of its raw image and its captures are
// made.
class CaptureFixture : public ::testing::TestWithParam<char> {};

TEST_P(CaptureFixture, EachCaptureReadsToTheSectorsOfItsRawImage) {
  const fs::path dir = captures();
  if (dir.empty()) GTEST_SKIP() << testing_support::noCaptureFixtures();
  const std::string disk(1, GetParam());
  const Bytes raw = testing_support::readFile((dir / (disk + ".2d")).string());

  // A stream set is opened by its folder here; the d88cut test below names one stream file in it
  // instead.
  std::unique_ptr<flux::StreamSetSource> set =
      flux::openStreamSet((dir / ("kryoflux-" + disk)).string().c_str());
  ASSERT_NE(set, nullptr);
  const flux::Capture streams = flux::readKryoFlux(*set);
  ASSERT_EQ(streams.status, flux::CaptureStatus::kDecoded);
  EXPECT_EQ(streams.report.revolutions, 3);
  EXPECT_EQ(streams.report.physicalTracks, kTracks);
  EXPECT_TRUE(streams.report.sampleClockGiven);
  EXPECT_NEAR(streams.report.sampleClockHz, 24027428.5714286, 1e-3);
  EXPECT_NEAR(streams.report.rpm, 300.0, 0.1);
  // Without these two, a set with a damaged or absent stream could pass unnoticed if its sectors
  // were still recovered.
  EXPECT_TRUE(streams.report.streamFaults.empty());
  EXPECT_TRUE(streams.report.missingTracks.empty());
  expectRawImage(streams.disk, raw, "kryoflux-" + disk);

  std::unique_ptr<d88::FileSource> file =
      d88::FileSource::open((dir / (disk + "-v3.hfe")).string().c_str());
  ASSERT_NE(file, nullptr);
  const flux::Capture hfe = flux::readHfe(*file);
  ASSERT_EQ(hfe.status, flux::CaptureStatus::kDecoded);
  EXPECT_TRUE(hfe.report.hfeVersion3);
  EXPECT_NEAR(hfe.report.rpm, 300.0, 0.1);
  expectRawImage(hfe.disk, raw, disk + "-v3.hfe");
}

// What d88cut prints and cuts, run in a fresh folder on `path`.
std::pair<std::string, std::vector<std::pair<std::string, Bytes>>> cutFrom(const fs::path& path) {
  // A folder of its own for each run, so that all files in it are the ones this run cut. They are
  // read into memory before the folder goes out of scope.
  testing_support::ScopedTempDir dir;
  const testing_support::RunResult run =
      testing_support::runProgram(D88CUT_PATH, {path.string()}, dir.path());
  EXPECT_EQ(run.status, 0) << path << ": " << run.err;
  std::vector<std::pair<std::string, Bytes>> files;
  for (const std::string& name : testing_support::listDir(dir.path())) {
    files.emplace_back(name, testing_support::readFile(dir.file(name)));
  }
  return {run.out, files};
}

TEST_P(CaptureFixture, D88cutCutsFromEachCaptureTheFilesOfItsRawImage) {
  const fs::path dir = captures();
  if (dir.empty()) GTEST_SKIP() << testing_support::noCaptureFixtures();
  const std::string disk(1, GetParam());
  const auto expected = cutFrom(dir / (disk + ".2d"));
  const auto streams = cutFrom(dir / ("kryoflux-" + disk) / "track00.0.raw");
  const auto hfe = cutFrom(dir / (disk + "-v3.hfe"));
  // Compares names and bytes, in the order listDir gives them. The printed text, in `first`, is
  // left out of the comparison.
  EXPECT_EQ(streams.second, expected.second);
  EXPECT_EQ(hfe.second, expected.second);
  // Two empty lists are equal too, so disks A to D must have given at least one file. Disk E is
  // exempt, as the user disk has no files to cut.
  if (disk != "E") {
    EXPECT_FALSE(expected.second.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(DemoDisks, CaptureFixture, ::testing::Values('A', 'B', 'C', 'D', 'E'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           // The letter alone is the test's name, which must be unique and free of
                           // punctuation.
                           return std::string(1, info.param);
                         });

}  // namespace
