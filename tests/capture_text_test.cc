// The lines d88info prints on what decoding a capture found.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "flux/capture_report.h"
#include "flux/capture_text.h"
#include "tests/finding_support.h"

namespace {

using testing_support::english;

// Fills in capture reports by hand, passes them through describeCapture and english, and compares
// the printed lines word for word. No capture is decoded here, so the counts a report carries
// agree only because each test sets them to. The small builders give a plain starting report that
// a test then alters, and a table of footers drives one parameterised test through the same path.
flux::TrackReport quietTrack(int track, int sectors) {
  flux::TrackReport summary;
  summary.track = track;
  summary.sectors = sectors;
  // All sectors good, with both the recovered and unrecovered lists empty, is what puts a track on
  // the shared closing line instead of a line of its own.
  summary.good = sectors;
  return summary;
}

// The totals follow from the tracks: 5 * 16 + 16 + 15 + 16 = 127 sectors, of which 126 are good.
// Two of those are listed as recovered, leaving 124 read right at once, and 127 - 126 = 1 has no
// good copy.
TEST(CaptureText, NamesTheCaptureAndEveryTrackThatNeededMoreThanOneRevolution) {
  flux::CaptureReport report;
  report.format = flux::CaptureFormat::kSuperCardPro;
  // Each hex digit is one part of the printed version, so 0x22 reads 2.2.
  report.version = 0x22;
  report.revolutions = 3;
  report.physicalTracks = 80;
  // This value and the cell time below carry fractions to pin the rounding: 360.04 prints as 360.0
  // and 1666.6 as 1667.
  report.rpm = 360.04;
  report.cellNs = 1666.6;
  report.density = flux::TrackDensity::k96Tpi;
  report.checksumPresent = true;
  report.checksumGood = false;
  report.badIdFields = 4;
  report.skippedTracks = 1;
  for (int t = 0; t < 5; ++t) report.tracks.push_back(quietTrack(t, 16));
  flux::TrackReport damaged = quietTrack(5, 16);
  // Good counts the recovered sectors too: 13 at once and the 2 below make 15 of 16.
  damaged.good = 15;
  damaged.recovered.push_back(flux::Recovery{{2, 1, 2, 1}, 2, 11, 1});
  // With no bad read before the good one, the line leaves out its "after ..." part.
  damaged.recovered.push_back(flux::Recovery{{2, 1, 9, 1}, 3, 10, 0});
  damaged.unrecovered.push_back(flux::Unrecovered{{2, 1, 12, 1}, 3, 2});
  report.tracks.push_back(damaged);
  // A track of 15 sectors, all good, is still quiet; it widens the range to 15..16. The jump from
  // 6 to 9 shows that only consecutive tracks are joined, as in 0..4.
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
  EXPECT_EQ(english(flux::describeCapture(report)), expected);
}

// Version, density and checksum stay at their defaults: the version prints as revision 0, and the
// other two add nothing to the line. Counts of one check the singular wording.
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
  EXPECT_EQ(english(flux::describeCapture(report)), expected);
}

// Gives exactly three lines: the capture, the decoded totals and the one quiet track. Tests rely
// on that count and on the totals being at index 1, so a second, damaged track here would break
// them.
flux::CaptureReport scpReport() {
  flux::CaptureReport report;
  report.version = 0x22;
  report.revolutions = 3;
  report.physicalTracks = 1;
  report.rpm = 300;
  report.cellNs = 2000;
  report.density = flux::TrackDensity::k48Tpi;
  report.tracks.push_back(quietTrack(0, 16));
  return report;
}

TEST(CaptureText, AVersionFromTheFooterIsSaidToBeFromIt) {
  flux::CaptureReport report = scpReport();
  report.version = 0x24;
  report.versionFromFooter = true;
  report.footer.present = true;
  report.footer.formatRevision = 0x24;
  const std::vector<std::string> lines = english(flux::describeCapture(report));
  // Asserted, not expected, so that a short result ends the test before it is indexed.
  ASSERT_EQ(lines.size(), 3u);  // a footer of a version alone adds no line
  EXPECT_EQ(lines[0],
            "capture: SuperCard Pro flux, version 2.4 (from its footer), 3 revolutions a track, 1 "
            "track with flux; the drive at 300.0 rpm, 48 tpi; cells of 2000 ns; no checksum");
}

struct FooterCase {
  const char* name;
  flux::CaptureFooter footer;
  const char* line;  // nullptr: no footer line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FooterCase.
void PrintTo(const FooterCase& c, std::ostream* out) { *out << c.name; }

// An empty application, a version of 0 or a time of 0 counts as not given and is left out of the
// line. Times are seconds since 1970 in UTC.
flux::CaptureFooter footerWith(const char* application, std::int32_t version,
                               std::int64_t created) {
  flux::CaptureFooter footer;
  footer.present = true;
  footer.application = application;
  footer.applicationVersion = version;
  footer.created = created;
  return footer;
}

flux::CaptureFooter everyField() {
  flux::CaptureFooter footer = footerWith("Writer", 0x13, 951782400);  // 2000-02-29 00:00:00
  // The last second of a leap day: the line shows 23:59, so seconds are cut off, not rounded up
  // into March.
  footer.modified = 1709251199;                                        // 2024-02-29 23:59:59
  footer.manufacturer = "Maker";
  footer.model = "DRIVE-5X";
  footer.serial = "1234";
  footer.hardwareVersion = 0x10;
  footer.firmwareVersion = 0x15;
  footer.creator = "A. Person";
  footer.comments = "disk A";
  return footer;
}

// With no maker or model before it, the serial follows "drive" directly, without the comma of the
// full line.
flux::CaptureFooter serialAlone() {
  flux::CaptureFooter footer;
  footer.present = true;
  footer.serial = "77";
  return footer;
}

// The time case uses 1 because 0 would mean no time. 253402300800 is the first second of the year
// 10000, and as that footer holds nothing else, it gives no line although it is present.
const FooterCase kFooterCases[] = {
    {"absent", flux::CaptureFooter(), nullptr},
    {"an application alone", footerWith("Writer", 0, 0), "footer: written by Writer"},
    {"an application with its version", footerWith("Writer", 0x17, 0),
     "footer: written by Writer 1.7"},
    {"a time alone", footerWith("", 0, 1), "footer: written on 1970-01-01 00:00 UTC"},
    {"a time past the year 9999 is not shown", footerWith("", 0, 253402300800), nullptr},
    {"every field", everyField(),
     "footer: written by Writer 1.3 on 2000-02-29 00:00 UTC; changed on 2024-02-29 23:59 UTC; "
     "drive Maker DRIVE-5X, serial 1234; SuperCard Pro hardware 1.0, firmware 1.5; creator A. "
     "Person; comments \"disk A\""},
    {"a serial number alone", serialAlone(), "footer: drive serial 77"},
};

class CaptureFooterText : public ::testing::TestWithParam<FooterCase> {};

TEST_P(CaptureFooterText, SaysWhatTheFooterHolds) {
  flux::CaptureReport report = scpReport();
  report.footer = GetParam().footer;
  const std::vector<std::string> lines = english(flux::describeCapture(report));
  // A footer line goes between the capture and the totals, making four lines. Without one, the
  // totals must move up to index 1.
  if (GetParam().line == nullptr) {
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines[1].rfind("decoded: ", 0), 0u);
  } else {
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], GetParam().line);
  }
}

// Test names may not hold spaces, so only letters and digits are kept: "a time alone" becomes
// "atimealone". Case names must still differ after that, since GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Footers, CaptureFooterText, ::testing::ValuesIn(kFooterCases),
                         [](const ::testing::TestParamInfo<FooterCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             // The cast matters because isalnum is undefined for negative char
                             // values other than EOF.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(CaptureText, TracksLeftUnreadForTheReadBudgetAreNotSaidToLieOutsideTheFile) {
  flux::CaptureReport report = scpReport();
  report.overBudgetTracks = 2;
  EXPECT_EQ(english(flux::describeCapture(report))[1],
            "decoded: 16 sectors on 1 track; 16 read right at once, 0 in a later revolution, 0 "
            "without a good copy; 2 tracks not read: the flux read would pass the file's size");
  // The same report now has both kinds of unread track, which pins their order and separate
  // counts: 1 outside the file, then 2 over the budget.
  report.skippedTracks = 1;
  EXPECT_EQ(english(flux::describeCapture(report))[1],
            "decoded: 16 sectors on 1 track; 16 read right at once, 0 in a later revolution, 0 "
            "without a good copy; 1 track outside the file, skipped; 2 tracks not read: the flux "
            "read would pass the file's size");
}

}  // namespace
