// d88info on flux captures: the capture named, what its decoding found, and
// the files holding sectors without a good copy.
#include <gtest/gtest.h>

#include <string>

#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using fluxbuild::Damage;
using fluxbuild::DamageKind;
using fluxbuild::kEveryRevolution;
using testing_support::console;

const std::string kInfo = D88INFO_PATH;

// The program runs inside the temporary folder and gets the bare file name, so its output starts
// with that name and not with a path that changes from run to run. The folder goes when the
// function returns; the result holds the output itself.
testing_support::RunResult info(const Bytes& bytes, const std::string& name) {
  testing_support::ScopedTempDir dir;
  testing_support::writeBytes(dir.file(name), bytes);
  return testing_support::runProgram(kInfo, {name}, dir.path());
}

TEST(FluxInfo, ADamagedCaptureIsReportedTrackByTrackAndFileByFile) {
  const d88build::Disk disk = testing_support::setDisk(0, 1);
  fluxbuild::FluxOptions options;
  // Three kinds of loss: R 2 of track 5 is bad in the first revolution and comes from a later one,
  // R 7 of track 31 has bad data each time, and R 3 of track 60 never shows a valid ID.
  options.damage = {Damage{5, 2, 0, DamageKind::kData},
                    Damage{31, 7, kEveryRevolution, DamageKind::kData},
                    Damage{60, 3, kEveryRevolution, DamageKind::kId}};
  const Bytes bytes = fluxbuild::writeScp(disk, options);
  const testing_support::RunResult run = info(bytes, "disk-a.scp");
  // Damaged sectors are a finding about the disk and no failure of d88info, so the status stays 0
  // and stderr empty.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string head = "disk-a.scp: " + std::to_string(bytes.size()) +
                           " bytes, SuperCard Pro flux capture, read as 1 D88 disk of ";
  EXPECT_EQ(run.out.compare(0, head.size(), head), 0) << run.out.substr(0, 200);
  // 80 tracks of 16 sectors make 1280, less the one without a readable ID: 1279. That ID fails
  // once in each of three revolutions, hence 3 ID fields. Track 60 still stands among the tracks
  // read right at once, with 15 sectors, because a sector never identified is not known to be
  // missing. Damage counts revolutions from 0, the report from 1.
  const char* const lines[] = {
      "  read:   80 tracks, 1279 sectors; 0 deleted, 1 with a data error, 0 without data, 0 "
      "duplicates\n",
      "; 3 ID fields failing their CRC\n",
      "    track 5: 16 of 16 good; C 2 H 1 R 2 N 1 from revolution 2 of capture track 5 after 1 "
      "bad read\n",
      "    track 31: 15 of 16 good; C 15 H 1 R 7 N 1 without a good copy (3 bad reads, 3 agreeing "
      "on the data kept)\n",
      "    tracks 0..4, 6..30, 32..79: every sector read right at once (15..16 each)\n",
      "  label:  disk A, \"OPENING DISK*Quorvinta 2     ******* Ver 0.1\"\n",
      "    DRIVER    3072 bytes  complete\n",
      "    ADPCM    57344 bytes  complete, but 1 sector has no good copy (a read-error mark): "
      "track 31 "
      "R 7\n",
  };
  for (const char* line : lines) {
    EXPECT_NE(run.out.find(console(line)), std::string::npos) << line << "\nin:\n" << run.out;
  }
}

// A capture whose header says version 0 and whose footer gives it, and one
// with unformatted tracks past the disk: the speed is the disk's own.
TEST(FluxInfo, TheCaptureLineTakesTheFootersVersionAndTheSpeedOfTheDisksTracks) {
  const d88build::Disk disk = testing_support::setDisk(0, 1);
  fluxbuild::FluxOptions scp;
  scp.driveRpm = 360;
  scp.scpFooter.write = true;
  scp.scpFooter.application = "Test Writer";
  // Versions are packed with the major number in the high four bits and the minor in the low: 0x17
  // is printed as 1.7, and 0x24 below as 2.4.
  scp.scpFooter.applicationVersion = 0x17;
  scp.scpFooter.formatRevision = 0x24;
  // These add to the tracks with flux, 80 + 4 = 84, but not to the decoded ones. Their 120 rpm
  // must not pull down the 360.0 rpm reported.
  scp.unformattedTracks = 4;
  scp.unformattedRpm = 120;
  const testing_support::RunResult footer = info(fluxbuild::writeScp(disk, scp), "disk-a.scp");
  ASSERT_EQ(footer.status, 0) << footer.err;
  EXPECT_NE(footer.out.find(console(
                "  capture: SuperCard Pro flux, version 2.4 (from its footer), 3 revolutions a "
                "track, 84 tracks with flux; the drive at 360.0 rpm, 48 tpi; cells of 1667 ns; "
                "checksum good\n"
                "  footer: written by Test Writer 1.7 on 2023-11-14 22:13 UTC\n"
                "  decoded: 1280 sectors on 80 tracks; 1280 read right at once")),
            std::string::npos)
      << footer.out;

  fluxbuild::FluxOptions hfe;
  // With no speed in the header, 300.0 rpm has to come from the tracks themselves, and from those
  // with sectors, as the unformatted ones run at 216.2.
  hfe.hfeHeaderRpm = 0;
  // Counted here for each of the two sides, so 2 gives the same 84 tracks that 4 gives in the SCP
  // capture above.
  hfe.unformattedTracks = 2;
  hfe.unformattedRpm = 216.2;
  const testing_support::RunResult past = info(fluxbuild::writeHfe(disk, hfe), "disk-a.hfe");
  ASSERT_EQ(past.status, 0) << past.err;
  EXPECT_NE(past.out.find(console("  capture: HxC bitcell image, revision 0, 1 revolution a track, "
                                  "84 tracks with flux; the drive at 300.0 rpm; cells of 2000 "
                                  "ns\n")),
            std::string::npos)
      << past.out;
}

TEST(FluxInfo, AnHxcImageIsNamedAndACaptureThatDoesNotFitSaysWhere) {
  const d88build::Disk disk = testing_support::setDisk(3, 4);
  const testing_support::RunResult hfe = info(fluxbuild::writeHfe(disk), "disk-d.hfe");
  ASSERT_EQ(hfe.status, 0) << hfe.err;
  EXPECT_NE(hfe.out.find(", HxC bitcell image, read as 1 D88 disk of "), std::string::npos);
  EXPECT_NE(hfe.out.find(console("  label:  disk D, ")), std::string::npos) << hfe.out;

  Bytes truncated = fluxbuild::writeScp(d88build::standardDisk(1, 1));
  // The signature and the fixed header survive, while the track table, which begins at byte 16,
  // breaks off. The file is still known as a capture, and d88info reports where it stopped with
  // status 0.
  truncated.resize(100);
  const testing_support::RunResult cut = info(truncated, "cut.scp");
  ASSERT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.out.find(console("  stopped: the header or the track table does not fit the "
                                 "file; what came before is read\n")),
            std::string::npos)
      << cut.out;
}

}  // namespace
