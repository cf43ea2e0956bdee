// The disk set through flux: each disk captured as the tests' writer captures
// it, with damage, and cut by d88cut from the capture, gives the files d88cut
// cuts from the disk's own D88 image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "flux/capture_reader.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using fluxbuild::Damage;
using fluxbuild::DamageKind;
using fluxbuild::kEveryRevolution;
using testing_support::ScopedTempDir;

const std::string kTool = D88CUT_PATH;

// A sector no file holds, its ID field lost in every revolution.
constexpr int kLostTrack = 60;
constexpr int kLostR = 3;

enum class Capture { kScp, kScpAt360Rpm, kScpWith80Cylinders, kHfe };

struct RoundTrip {
  int row;
  Capture capture;
  std::size_t files;  // what d88cut cuts from the disk
};

const RoundTrip kRoundTrips[] = {{0, Capture::kScp, 16},
                                 {1, Capture::kScpAt360Rpm, 12},
                                 {2, Capture::kScpWith80Cylinders, 9},
                                 {3, Capture::kHfe, 2},
                                 {4, Capture::kScp, 0}};

// The files of one run of d88cut on `image`, and what it printed.
struct Cut {
  std::string out;
  std::vector<std::string> names;
  std::vector<Bytes> contents;
};

Cut cut(const Bytes& image, const std::string& name) {
  ScopedTempDir dir;
  testing_support::writeBytes(dir.file(name), image);
  const testing_support::RunResult run = testing_support::runProgram(kTool, {name}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  Cut result;
  result.out = run.out;
  for (const std::string& file : testing_support::listDir(dir.path())) {
    if (file == name) continue;
    result.names.push_back(file);
    result.contents.push_back(testing_support::readFile(dir.file(file)));
  }
  return result;
}

// "DiskA_scp", "DiskB_scp_at_360rpm"...
std::string tripName(const RoundTrip& trip) {
  static const char* const kCaptures[] = {"scp", "scp_at_360rpm", "scp_with_80_cylinders", "hfe"};
  return std::string("Disk") + static_cast<char>('A' + trip.row) + "_" +
         kCaptures[static_cast<int>(trip.capture)];
}

void PrintTo(const RoundTrip& trip, std::ostream* out) { *out << tripName(trip); }

class FluxRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(FluxRoundTrip, TheDiskCutFromItsCaptureGivesTheFilesOfItsOwnImage) {
  const RoundTrip& trip = GetParam();
  d88build::Disk disk = testing_support::setDisk(trip.row, trip.row + 1);
  fluxbuild::FluxOptions options;
  options.seed = static_cast<std::uint32_t>(trip.row + 1);
  options.indexAt = 0.13 + 0.17 * trip.row;
  options.damage = {Damage{kLostTrack, kLostR, kEveryRevolution, DamageKind::kId}};
  if (trip.capture != Capture::kHfe) {
    // Reads gone wrong in one revolution, the label's ID among them: with
    // one revolution only, an image of cells keeps them.
    options.damage.push_back(Damage{5, 2, 0, DamageKind::kData});
    options.damage.push_back(Damage{31, 7, 1, DamageKind::kDropout});
    options.damage.push_back(Damage{0, 16, 0, DamageKind::kId});
  }
  options.driveRpm = trip.capture == Capture::kScpAt360Rpm ? 360 : 300;
  options.cylinders80 = trip.capture == Capture::kScpWith80Cylinders;
  const Bytes bytes = trip.capture == Capture::kHfe ? fluxbuild::writeHfe(disk, options)
                                                    : fluxbuild::writeScp(disk, options);
  d88::MemorySource source(bytes.data(), bytes.size());
  const flux::Capture capture =
      trip.capture == Capture::kHfe ? flux::readHfe(source) : flux::readScp(source);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  // No sector read wrong but those damaged: track 5's R 2 and the label came
  // from the second revolution, track 31's R 7 from the first.
  std::size_t recovered = 0, unrecovered = 0;
  for (const flux::TrackReport& track : capture.report.tracks) {
    recovered += track.recovered.size();
    unrecovered += track.unrecovered.size();
  }
  EXPECT_EQ(recovered, trip.capture == Capture::kHfe ? 0u : 2u);
  EXPECT_EQ(unrecovered, 0u);
  if (trip.capture != Capture::kHfe) {
    // The label's sector came from the second revolution.
    ASSERT_FALSE(capture.report.tracks.empty());
    const flux::TrackReport& track0 = capture.report.tracks[0];
    ASSERT_EQ(track0.track, 0);
    ASSERT_EQ(track0.recovered.size(), 1u);
    EXPECT_EQ(track0.recovered[0].id.r, 16);
    EXPECT_EQ(track0.recovered[0].revolution, 2);
  }

  std::vector<d88build::Sector>& lostTrack = disk.tracks.at(kLostTrack);
  lostTrack.erase(lostTrack.begin() + (kLostR - 1));
  const Cut expected = cut(d88build::serialiseDisk(disk), "image.d88");
  const Cut got = cut(bytes, trip.capture == Capture::kHfe ? "capture.hfe" : "capture.scp");
  EXPECT_EQ(got.out, expected.out);
  ASSERT_EQ(got.names, expected.names);
  for (std::size_t i = 0; i < got.names.size(); ++i) {
    EXPECT_TRUE(got.contents[i] == expected.contents[i]) << got.names[i];
  }
  EXPECT_EQ(got.names.size(), trip.files);
}

INSTANTIATE_TEST_SUITE_P(SetDisks, FluxRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           return tripName(info.param);
                         });

}  // namespace

namespace {

// A capture is read through the file itself, and a fault on the way is said:
// the file is then read as D88 alone.
TEST(FluxDumpOpening, AFaultInACaptureIsSaidAndTheFileReadAsD88Only) {
  const Bytes scp = fluxbuild::writeScp(testing_support::setDisk(1, 4));
  d88::D88Image image;
  diskset::DumpOpening opening;
  ASSERT_TRUE(diskset::openDump(image, std::make_unique<d88::MemorySource>(scp.data(), scp.size()),
                                &opening));
  ASSERT_NE(opening.format, nullptr);
  EXPECT_EQ(std::string(opening.format), "SuperCard Pro flux capture");
  EXPECT_TRUE(diskset::holdsSetDisk(image));

  const std::int64_t middle = static_cast<std::int64_t>(scp.size() / 2);
  ASSERT_TRUE(diskset::openDump(
      image, std::make_unique<testing_support::FailingSource>(scp, middle, middle + 1), &opening));
  EXPECT_EQ(opening.format, nullptr);
  EXPECT_TRUE(opening.readFault.failed);
  EXPECT_GE(opening.readFault.offset, middle - (std::int64_t{1} << 20));
  EXPECT_LE(opening.readFault.offset, middle);
}

}  // namespace
