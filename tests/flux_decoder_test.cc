// The MFM decoder on one track's flux as the test writer captures it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flux/crc16.h"
#include "flux/mfm_decoder.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace {

using fluxbuild::Damage;
using fluxbuild::DamageKind;
using fluxbuild::FluxOptions;

// Hands captureTrack and TrackFlux the same tickNs: the intervals and index times are counts of
// ticks, so with two different values the decoder would see another cell time.
flux::TrackFlux fluxOf(const d88build::Disk& disk, int track, const FluxOptions& options,
                       double tickNs = 25.0) {
  const fluxbuild::TrackCapture capture =
      fluxbuild::captureTrack(disk, track, track, options, tickNs, 7);
  flux::TrackFlux flux;
  flux.intervals = capture.intervals;
  flux.indexTimes = capture.indexTicks;
  flux.tickNs = tickNs;
  return flux;
}

TEST(FluxCrc, CheckValueOfTheCcittCrc) {
  const char* text = "123456789";
  // The length of 9 leaves out the string's closing NUL, which would change the CRC.
  EXPECT_EQ(flux::updateCrc(flux::kCrcInit, reinterpret_cast<const std::uint8_t*>(text), 9),
            0x29B1);
}

TEST(MfmDecoder, ReadsEverySectorOfEveryRevolution) {
  const d88build::Disk disk = d88build::standardDisk(3, 4);
  FluxOptions options;
  const flux::TrackDecode decoded = flux::decodeMfmTrack(fluxOf(disk, 3, options));
  EXPECT_NEAR(decoded.cellNs, 2000, 20);
  EXPECT_EQ(decoded.badIdFields, 0);
  int good[3] = {};
  for (const flux::SectorRead& read : decoded.reads) {
    // These two checks must stop the test, since read.revolution indexes good[3] below.
    ASSERT_GE(read.revolution, 0);
    ASSERT_LT(read.revolution, 3);
    const d88build::Sector* sector = d88build::findSector(disk, 3, read.r);
    ASSERT_NE(sector, nullptr) << int(read.r);
    // Track 3 is cylinder 1, side 1: 2 * 1 + 1.
    EXPECT_EQ(read.c, 1);
    EXPECT_EQ(read.h, 1);
    if (!read.hasData) continue;
    EXPECT_TRUE(read.dataGood) << "R" << int(read.r) << " revolution " << read.revolution;
    EXPECT_EQ(read.data, sector->data);
    ++good[read.revolution];
  }
  // The last revolution's sector across the index is cut off by the capture's end.
  EXPECT_EQ(good[0], 16);
  EXPECT_EQ(good[1], 16);
  EXPECT_GE(good[2], 15);
}

struct DriveCase {
  double rpm;
  double jitterNs;
  double driftShare;
};

// Gives each drive a test name of letters and digits, as gtest needs: {300, 150, 0.01} becomes
// 300rpmJitter150nsDrift1percent. The casts cut fractions off, so two drives differing only past
// the point would get the same name, which gtest refuses.
std::string driveName(const DriveCase& drive) {
  return std::to_string(static_cast<int>(drive.rpm)) + "rpmJitter" +
         std::to_string(static_cast<int>(drive.jitterNs)) + "nsDrift" +
         std::to_string(static_cast<int>(drive.driftShare * 100)) + "percent";
}

void PrintTo(const DriveCase& drive, std::ostream* out) { *out << driveName(drive); }

class MfmDecoderDrives : public ::testing::TestWithParam<DriveCase> {};

// The clock follows the drive's speed as it wanders and keeps each
// transition's jitter out: every sector of the first two revolutions reads right.
TEST_P(MfmDecoderDrives, ReadsEverySectorDespiteJitterAndDrift) {
  const DriveCase& drive = GetParam();
  const d88build::Disk disk = d88build::standardDisk(5, 3);
  FluxOptions options;
  options.driveRpm = drive.rpm;
  options.jitterNs = drive.jitterNs;
  options.driftShare = drive.driftShare;
  const flux::TrackDecode decoded = flux::decodeMfmTrack(fluxOf(disk, 2, options));
  // The cell shrinks as the drive turns faster: at 360 rpm 2000 * 300 / 360 is about 1667 ns. With
  // a drift of 0.04 the allowance is 2000 * 0.04 + 20, or 100 ns.
  EXPECT_NEAR(decoded.cellNs, 2000 * 300 / drive.rpm, 2000 * drive.driftShare + 20);
  int good[2] = {};
  for (const flux::SectorRead& read : decoded.reads) {
    // The revolution is tested first, as good has only two entries and the capture's third
    // revolution is not counted.
    if (read.revolution < 2 && read.hasData && read.dataGood &&
        read.data == d88build::findSector(disk, 2, read.r)->data) {
      ++good[read.revolution];
    }
  }
  EXPECT_EQ(good[0], 16);
  EXPECT_EQ(good[1], 16);
}

INSTANTIATE_TEST_SUITE_P(Drives, MfmDecoderDrives,
                         ::testing::Values(DriveCase{300, 0, 0}, DriveCase{300, 150, 0.01},
                                           DriveCase{300, 450, 0.04}, DriveCase{360, 400, 0.04},
                                           DriveCase{300, 200, 0.08}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) {
                           return driveName(info.param);
                         });

TEST(MfmDecoder, FluxOfSyncsAloneYieldsNoSector) {
  // A1 after A1, as cells 0100010010001001 again and again: a sync at every
  // fifth transition, and no mark after any.
  flux::TrackFlux flux;
  // The gaps between the ones of that pattern, at 80 ticks to the cell: 4, 3, 4, 3 cells, then 2
  // across the seam to the next copy. They add up to 1280 ticks, or 16 cells.
  const std::uint32_t pattern[] = {320, 240, 320, 240, 160};
  for (int i = 0; i < 100000; ++i)
    flux.intervals.insert(flux.intervals.end(), pattern, pattern + 5);
  // One revolution spanning the whole flux. tickNs keeps its default, and the 2000 ns expected
  // below need it to be 25, as 80 * 25 is 2000.
  flux.indexTimes = {0, 100000ull * 1280};
  const flux::TrackDecode decoded = flux::decodeMfmTrack(flux);
  EXPECT_NEAR(decoded.cellNs, 2000, 1);
  EXPECT_TRUE(decoded.reads.empty());
  EXPECT_EQ(decoded.badIdFields, 0);
}

}  // namespace
