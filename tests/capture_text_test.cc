// The lines d88info prints on what decoding a capture found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flux/capture_report.h"
#include "flux/capture_text.h"

namespace {

flux::TrackReport quietTrack(int track, int sectors) {
  flux::TrackReport summary;
  summary.track = track;
  summary.sectors = sectors;
  summary.good = sectors;
  return summary;
}

TEST(CaptureText, NamesTheCaptureAndEveryTrackThatNeededMoreThanOneRevolution) {
  flux::CaptureReport report;
  report.format = flux::CaptureFormat::kSuperCardPro;
  report.version = 0x22;
  report.revolutions = 3;
  report.physicalTracks = 80;
  report.rpm = 360.04;
  report.cellNs = 1666.6;
  report.density = flux::TrackDensity::k96Tpi;
  report.checksumPresent = true;
  report.checksumGood = false;
  report.badIdFields = 4;
  report.skippedTracks = 1;
  for (int t = 0; t < 5; ++t) report.tracks.push_back(quietTrack(t, 16));
  flux::TrackReport damaged = quietTrack(5, 16);
  damaged.good = 15;
  damaged.recovered.push_back(flux::Recovery{{2, 1, 2, 1}, 2, 11, 1});
  damaged.recovered.push_back(flux::Recovery{{2, 1, 9, 1}, 3, 10, 0});
  damaged.unrecovered.push_back(flux::Unrecovered{{2, 1, 12, 1}, 3, 2});
  report.tracks.push_back(damaged);
  report.tracks.push_back(quietTrack(6, 15));
  report.tracks.push_back(quietTrack(9, 16));

  const std::vector<std::string> expected = {
      "capture: SuperCard Pro flux, version 2.2, 3 revolutions a track, 80 tracks with flux; the "
      "drive at 360.0 rpm, 96 tpi; cells of 1667 ns; checksum wrong",
      "decoded: 127 sectors on 8 tracks; 124 read right at once, 2 in a later revolution, 1 "
      "without a good copy; 4 ID fields failing their CRC; 1 track outside the file, skipped",
      "  track 5: 15 of 16 good; C 2 H 1 R 2 N 1 from revolution 2 of capture track 11 after 1 "
      "bad read; C 2 H 1 R 9 N 1 from revolution 3 of capture track 10; C 2 H 1 R 12 N 1 without "
      "a good copy (3 bad reads, 2 agreeing on the data kept)",
      "  tracks 0..4, 6, 9: every sector read right at once (15..16 each)",
  };
  EXPECT_EQ(flux::describeCapture(report), expected);
}

TEST(CaptureText, AnHxcImageHasNoChecksumOrTrackDensity) {
  flux::CaptureReport report;
  report.format = flux::CaptureFormat::kHxc;
  report.revolutions = 1;
  report.physicalTracks = 1;
  report.rpm = 300;
  report.cellNs = 2000;
  report.tracks.push_back(quietTrack(0, 16));
  const std::vector<std::string> expected = {
      "capture: HxC bitcell image, revision 0, 1 revolution a track, 1 track with flux; the drive "
      "at 300.0 rpm; cells of 2000 ns",
      "decoded: 16 sectors on 1 track; 16 read right at once, 0 in a later revolution, 0 without "
      "a good copy",
      "  track 0: every sector read right at once (16 each)",
  };
  EXPECT_EQ(flux::describeCapture(report), expected);
}

}  // namespace
