// d88info as a user sees it: its report on images built here and on the real
// ones, its errors, that it writes nothing, and that its verdicts are what d88cut
// does.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88info/help_text.h"
#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using d88build::Disk;
using testing_support::console;
using testing_support::kLabels;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

// The tests also hand this string to runProgram as the command, so it is the very text the usage
// message must show when the program names itself as it was invoked.
const std::string kInfo = D88INFO_PATH;

// Counts the places where `part` starts in `text`. The search resumes one byte after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Keeps the image in scratch and runs the program in scratch/work, a folder of its own. A listing
// of work then shows just what the program left there, and an empty listing proves that it wrote
// nothing.
class D88InfoTest : public ::testing::Test {
 protected:
  // The folder is made inside scratch, so scratch has to exist by now. Members are built in the
  // order they are declared, not in the order written here.
  D88InfoTest() : work(scratch.path() / "work") { fs::create_directory(work); }

  // Writes the image, runs d88info with the options first and the image last, and checks that work
  // stayed empty. Each call overwrites the same image.d88, so a test may call it repeatedly, but
  // only the latest image is on disk afterwards. The check on work is an EXPECT, so the run's
  // result comes back even when it fails.
  RunResult info(const Bytes& image, std::vector<std::string> options = {}) {
    testing_support::writeBytes(imagePath(), image);
    options.push_back(imagePath());
    RunResult run = testing_support::runProgram(kInfo, options, work);
    EXPECT_TRUE(testing_support::listDir(work).empty()) << "d88info wrote a file";
    return run;
  }
  // Lies beside work, not in it; inside, the image itself would show up in the listing that must
  // be empty.
  std::string imagePath() const { return scratch.file("image.d88"); }

  // Must stay declared before work, whose initialiser calls scratch.path().
  ScopedTempDir scratch;
  fs::path work;
};

// Compares the whole of stdout, so a change of a single space in the report's layout shows here.
// The other tests look for single lines or for the start of the output.
TEST_F(D88InfoTest, ReportsADiskInFull) {
  Disk disk = setDisk(3, 1);
  // The report writes the backslash itself as \x5C, so an escape in the output cannot be confused
  // with a backslash in the name. The closing byte 0x82 is outside ASCII and comes out as \x82.
  disk.name = "MY \\ DISK\x82";
  disk.mediaType = 0x20;
  // Row 3 is disk D, and both of its files still come out complete with only tracks 0..9 left. The
  // cut keeps the expected text short and shows that absent tracks are left out of the count of
  // tracks present.
  disk.tracks.erase(disk.tracks.find(10), disk.tracks.end());  // tracks 0..9
  const Bytes image = d88build::serialiseImage({disk});
  const RunResult run = info(image);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string expected =
      imagePath() + ": " + std::to_string(image.size()) +
      " bytes, 1 disk\n\nDisk 0 at offset 0 (0x0)\n  size:   " + std::to_string(image.size()) +
      " bytes\n  name:   \"MY \\x5C DISK\\x82\"\n  media:  2HD (0x20)\n  tracks: 10 present "
      "(0..9)\n          every track: 16 sectors, R 1..16, N 1, 256 bytes\n  label:  disk D, "
      "\"MAKING DISK**Quorvinta 2     ******* Ver 0.1\"\n  files:\n    MUS400    1536 bytes  "
      "complete\n    MUS401     512 bytes  complete\n";
  EXPECT_EQ(run.out, console(expected));
}

#if !defined(_WIN32)
// A disk's name in Shift_JIS is written as it reads where the output can hold
// it: kana and kanji decoded, the bytes that are no Shift_JIS still \xNN.
TEST_F(D88InfoTest, WritesADisksShiftJisNameAsItReads) {
  Disk disk = setDisk(3, 1);
  // The second bytes of the two-byte characters are themselves printable ASCII: 0x65, 0x58, 0x67
  // and 0x40 are e, X, g and @. That is why the C locale is expected to give \x83e\x83X\x83g\x81@,
  // with only the first byte of each pair escaped. The last byte, 0x80, stays escaped in both
  // locales.
  disk.name = "\x83\x65\x83\x58\x83\x67\x81\x40\xC3\xDE\xA8\xBD\xB8 \\\x80";
  testing_support::writeBytes(imagePath(), d88build::serialiseImage({disk}));
  const struct {
    const char* prefix;
    const char* line;
  } cases[] = {
      {"LC_ALL=C.UTF-8 ", "  name:   \"テスト　ﾃﾞｨｽｸ \\x5C\\x80\"\n"},
      {"LC_ALL=C ", "  name:   \"\\x83e\\x83X\\x83g\\x81@\\xC3\\xDE\\xA8\\xBD\\xB8 \\x5C\\x80\"\n"},
  };
  for (const auto& c : cases) {
    // Calls runProgram itself, since info() has no way to pass the words that set the locale. The
    // image written above serves both runs.
    const RunResult run = testing_support::runProgram(kInfo, {imagePath()}, work, c.prefix);
    EXPECT_EQ(run.status, 0) << c.prefix;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << c.prefix << run.out;
  }
}
#endif

TEST_F(D88InfoTest, NamesAllFiveDisksOfACompleteSet) {
  std::vector<Disk> disks;
  // The row picks the label: rows 0 to 4 give disks A to E.
  for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, row + 1));
  const RunResult run = info(d88build::serialiseImage(disks));
  EXPECT_EQ(run.status, 0);
  for (const char* disk : {"disk A", "disk B", "disk C", "disk D", "disk E"}) {
    // The comma after the letter ties the match to a label line that goes on to quote the label's
    // text.
    EXPECT_EQ(countOf(run.out, std::string("label:  ") + disk + ","), 1) << disk;
  }
  // The 39 files of all five disks together. The leading space keeps a longer word that ends in
  // "complete" from being counted.
  EXPECT_EQ(countOf(run.out, " complete"), 39);
  EXPECT_EQ(countOf(run.out, "would"), 0);
  // Once for each of the five disks: no track of a complete set differs from the rest.
  EXPECT_EQ(countOf(run.out, "every track: 16 sectors, R 1..16, N 1, 256 bytes"), 5);
}

// Four ways to lose the label: a wrong byte, a wrong sector ID, too little data and no track at
// all. Each has its own wording, and none is an error: the exit status stays 0 and the file list
// is left out.
TEST_F(D88InfoTest, SaysWhyALabelIsNotRecognised) {
  Disk oneOff = setDisk(3, 1);
  // The label starts at byte 3 of the sector, so this is label byte 20, the "t" of "Quorvinta".
  // The report must give that offset in the label, not 23, the offset in the sector.
  d88build::findSector(oneOff, 0, 16)->data[3 + 20] = 'x';
  Disk missing = setDisk(0, 2);
  // The record stays in its place and only its ID changes. The lookup therefore still walks all 16
  // records and ends at record 15, the last.
  d88build::findSector(missing, 0, 16)->r = 17;
  Disk shortSector = setDisk(0, 3);
  // The label needs 3 + 44 = 47 bytes of the sector, so 40 are too few even though the sector is
  // found.
  d88build::findSector(shortSector, 0, 16)->data.resize(40);
  Disk noTrack0 = setDisk(0, 4);
  noTrack0.tracks.erase(0);
  struct Case {
    const char* what;
    Disk disk;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one byte off",
       oneOff,
       {"  label:  none; its 44 bytes are \"MAKING DISK**Quorvinxa 2     ******* Ver 0.1\"",
        "          nearest is disk D, \"MAKING DISK**Quorvinta 2     ******* Ver 0.1\", differing "
        "in 1 byte at label byte 20"}},
      {"label sector missing",
       missing,
       {"  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: no record has this "
        "ID; the lookup ended at record 15, whose record count is 16"}},
      {"label sector short",
       shortSector,
       {"  label:  none: sector C 0 H 0 R 16 N 1 on track 0 is short: 40 of 47 bytes"}},
      {"track 0 absent",
       noTrack0,
       {"  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: the track is absent "
        "(offset 0 in the track table)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = info(d88build::serialiseImage({c.disk}));
    EXPECT_EQ(run.status, 0);
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.out.find(console(line + "\n")), std::string::npos) << line << "\n" << run.out;
    }
    // What files a disk holds is known from its label alone, so an unrecognised disk must list
    // none, not even as skipped.
    EXPECT_EQ(countOf(run.out, "files:"), 0);
  }
}

// Shows the rule that splits the two kinds of damage: a file whose first sector cannot be read
// whole is skipped, and a file that fails at a later sector is zero-filled from there. Track t
// holds cylinder t / 2 and head t % 2, so track 45 appears as C 22 H 1.
TEST_F(D88InfoTest, NamesTheSectorWhereEachIncompleteFileStops) {
  Disk a = setDisk(0, 1);
  // DRIVER starts at R 1 of track 5, so losing that sector skips the whole file.
  d88build::findSector(a, 5, 1)->r = 77;
  // MUS101 starts at R 1 of this track. R 1 and R 2 are read before R 3 is missed, hence 512 of
  // 1024 bytes.
  d88build::findSector(a, 45, 3)->r = 78;
  // One byte short is enough to stop the file. MUS108 starts at R 11, so R 11 to R 15 give 5 * 256
  // = 1280 bytes, and the 255 bytes of the short sector are not counted.
  d88build::findSector(a, 46, 16)->data.resize(255);
  // The only sector of MUS111, so the file is skipped and its 10 bytes are not used.
  d88build::findSector(a, 48, 1)->data.resize(10);
  const RunResult run = info(d88build::serialiseImage({a}));
  EXPECT_EQ(run.status, 0);
  const char* const lines[] = {
      "    DRIVER    3072 bytes  skipped: the disk holds no sector C 2 H 1 R 1 N 1 on track 5: no "
      "record has this ID; the lookup ended at record 15, whose record count is 16",
      "    MUS101    1024 bytes  zero-filled after 512 of 1024 bytes: the disk holds no sector C "
      "22 H 1 R 3 N 1 on track 45: no record has this ID; the lookup ended at record 15, whose "
      "record count is 16",
      "    MUS108    2048 bytes  zero-filled after 1280 of 2048 bytes: sector C 23 H 0 R 16 N 1 on "
      "track 46 is short: 255 of 256 bytes",
      "    MUS111     256 bytes  skipped: sector C 24 H 0 R 1 N 1 on track 48 is short: 10 of 256 "
      "bytes",
      "    ADPCM    57344 bytes  complete",
  };
  for (const char* line : lines) {
    EXPECT_NE(run.out.find(console(std::string(line) + "\n")), std::string::npos) << line << "\n"
                                                                                  << run.out;
  }
  // Disk A has 16 files, and the four sectors damaged above each spoil one of them.
  EXPECT_EQ(countOf(run.out, " complete"), 12);
  // 80 tracks less the 4 damaged ones. The layout most tracks share is given once, and only the
  // tracks that differ get a line each.
  EXPECT_NE(run.out.find("          76 tracks: 16 sectors, R 1..16, N 1, 256 bytes"),
            std::string::npos);
  // Renumbering R 1 to 77 moves both ends of the range: the lowest R left is 2 and the highest is
  // 77. On track 45 below, R 1 is still there, so only the upper end moves.
  EXPECT_NE(run.out.find("          track 5 differs: 16 sectors, R 2..77, N 1, 256 bytes"),
            std::string::npos);
  EXPECT_NE(run.out.find("          track 45 differs: 16 sectors, R 1..78, N 1, 256 bytes"),
            std::string::npos);
  EXPECT_NE(run.out.find("          track 46 differs: 16 sectors, R 1..16, N 1, 255..256 bytes"),
            std::string::npos);
  EXPECT_NE(run.out.find("          track 48 differs: 16 sectors, R 1..16, N 1, 10..256 bytes"),
            std::string::npos);
}

TEST_F(D88InfoTest, ReportsSizeFieldsThatRepeatOrOverrun) {
  Disk repeated = setDisk(-1, 1);
  // The next disk is looked for at this disk's offset plus its size field. With 0 that is the same
  // place again, so one disk fills all 64 slots, and each slot repeats the same lines.
  repeated.sizeField = 0;
  RunResult run = info(d88build::serialiseImage({repeated}));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(": " + std::to_string(d88build::serialiseDisk(repeated).size()) +
                         " bytes, 64 disks"),
            std::string::npos);
  EXPECT_EQ(countOf(run.out, "at offset 0 (0x0)"), 64);
  EXPECT_EQ(countOf(run.out,
                    "  size:   0 bytes (the next disk starts here again: this disk repeats in "
                    "every slot after it)"),
            64);
  // With a size field of 0 each track offset lies past it, so all 80 are refused. They share one
  // reason and are therefore folded into one line, tracks 0..79.
  EXPECT_EQ(countOf(run.out, console("  tracks: none present, 80 refused\n          tracks 0..79: "
                                     "refused, offset past the disk's size field (0 bytes)\n")),
            64)
      << "the track guard refuses them all";

  Disk overrun = setDisk(-1, 2);
  const std::size_t actual = d88build::serialiseDisk(overrun).size();
  // The field claims 1000 bytes more than the disk has. The report measures the overrun against
  // the end of the file, so exactly 1000 must come out.
  overrun.sizeField = static_cast<std::uint32_t>(actual + 1000);
  overrun.mediaType = 0x77;
  run = info(d88build::serialiseImage({overrun}));
  EXPECT_NE(run.out.find("bytes (runs 1000 bytes past the end of the file)"), std::string::npos);
  // A media byte with no known name is shown as the bare number, without the name and brackets
  // that 2HD (0x20) gets.
  EXPECT_NE(run.out.find("  media:  0x77"), std::string::npos);
}

// Three outcomes are told apart: a track is refused when its offset fails a check against the disk
// header, unreadable when the file ends before its first record header is whole, and present
// otherwise, even if its walk then goes wrong. Consecutive tracks with the same reason share a
// line.
TEST_F(D88InfoTest, TracksInTheTableThatYieldNoRecordSayWhy) {
  const Disk disk = setDisk(0, 1);
  // 16 records, each a 16-byte header and 256 bytes of data: 4352 bytes. An untouched track t
  // starts at 688 + t * 4352, and all 80 end at 688 + 80 * 4352 = 348848, the size of a whole
  // disk.
  constexpr std::size_t kTrackBytes = 16 * (16 + 256);
  struct Case {
    const char* what;
    Disk disk;
    // The image is shortened first and the overwrite is applied after that, so a case that uses
    // both must place its bytes within the shortened image.
    std::size_t truncateAt;  // 0: the whole image
    std::vector<std::string> lines;
    // The default copies nothing, so most cases leave it out.
    std::pair<std::size_t, Bytes> overwrite = {0, {}};  // bytes written over the image
  };
  std::vector<Case> cases;
  {
    // Track 0 starts at 688, which equals the size field and passes.
    Case c{"a size field of one header",
           disk,
           0,
           {"  tracks: 1 present (0..0), 79 refused\n          every track: 16 sectors, R 1..16, N "
            "1, 256 bytes\n          tracks 1..79: refused, offset past the disk's size field (688 "
            "bytes)\n",
            "    DRIVER    3072 bytes  skipped: the disk holds no sector C 2 H 1 R 1 N 1 on track "
            "5: the track is refused, offset past the disk's size field (688 bytes)\n"}};
    // Only an offset greater than the size field is refused. Track 1 starts at 688 + 4352 = 5040
    // and fails, as do all the tracks after it. DRIVER then cannot be read from track 5, and its
    // verdict must carry the same reason.
    c.disk.sizeField = 688;
    cases.push_back(c);
  }
  {
    Case c{"a size field of 0x80000000 or more",
           disk,
           0,
           {"  tracks: none present, 80 refused\n          tracks 0..79: refused, disk size field "
            "0x80000000 or more\n",
            "  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: the track is "
            "refused, disk size field 0x80000000 or more\n"}};
    // Such a size field refuses all tracks by itself, whatever their offsets are, and has its own
    // wording, apart from the one for an offset past the size field.
    c.disk.sizeField = 0x80000000u;
    cases.push_back(c);
  }
  {
    // The file keeps tracks 0..59 and 8 bytes of track 60, half a record header. Track 3 is moved
    // there too, so 59 tracks are present and 21 unreadable: track 3 and tracks 60 to 79. Track 58
    // reads its own 16 records and the 16 of track 59, then meets the half header as record 32.
    Case c{"track offsets past the end of the file and negative",
           disk,
           688 + 60 * kTrackBytes + 8,
           {"  tracks: 59 present (0..59), 21 unreadable\n          58 tracks: 16 sectors, R "
            "1..16, N 1, 256 bytes\n          track 58 differs: 32 sectors, R 1..16, N 1, 256 "
            "bytes, the image ends inside the header of record 32\n",
            "          tracks 3, 60: unreadable, the file ends inside its first record header\n    "
            "      tracks 61..79: unreadable, it starts past the end of the file\n"}};
    // Track 58 claims 17 records: its walk runs on through track 59 into the
    // end of the file. Track 3 starts where track 60 does, 8 bytes before the end.
    for (auto& s : c.disk.tracks[58]) s.recordCount = 17;
    // Two tracks may share one offset. Tracks 3 and 60 fail for the same reason and are listed
    // together although they are not neighbours.
    c.disk.trackOffsets[3] = 688 + 60 * kTrackBytes;
    cases.push_back(c);
  }
  {
    // A 4 KB of zeros over the start of track 5: the bytes after it read as
    // record headers, and one's data size carries the walk past the end of
    // the image, which goes on after track 5 all the same.
    Case c{"a record's data size past the end of the image", disk, 0, {}};
    // 4096 zero bytes read as 256 headers of 16 bytes, each with no data. They stop where the data
    // of the track's last sector begins, so the figures expected from record 256 on come from
    // sector data read as headers. They depend on the bytes setDisk fills in and would change with
    // them.
    Bytes zeros(4096, 0);
    c.overwrite = {688 + 5 * kTrackBytes, zeros};
    c.lines = {
        "          track 5 differs: 265 sectors, R 0..174, N 0..181, 0..58332 bytes, "
        "record 264's data size (26464 bytes) runs past the end of the image\n"};
    cases.push_back(c);
  }
  {
    Case c{"a negative track offset",
           disk,
           0,
           {"  tracks: 79 present (0..79), 1 refused\n",
            "          track 9: refused, offset 0x80000000 or more\n"}};
    // The range in brackets runs from the lowest to the highest track present, so it stays 0..79
    // though track 9 is missing from it. The count of 79 and the line on track 9 tell the
    // difference.
    c.disk.trackOffsets[9] = 0xFFFFFFF0u;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = d88build::serialiseImage({c.disk});
    if (c.truncateAt != 0) image.resize(c.truncateAt);
    std::copy(c.overwrite.second.begin(), c.overwrite.second.end(),
              image.begin() + static_cast<std::ptrdiff_t>(c.overwrite.first));
    const RunResult run = info(image);
    EXPECT_EQ(run.status, 0);
    for (const std::string& line : c.lines) {
      // The expected texts span several lines and hold the line breaks between them, so a line
      // slipped in between would fail the match.
      EXPECT_NE(run.out.find(console(line)), std::string::npos) << line << "\n" << run.out;
    }
  }
}

TEST_F(D88InfoTest, SectorsListsAtMostAThousandRecordsOfATrack) {
  // Track 1 is a run of 70,000 empty records that never ends by its count: its
  // walk stops at the bound of 65,536 records, whose headers fill 1 MiB.
  // Track 2 holds 1,001 records.
  Disk disk = d88build::standardDisk(1, 4);
  // An empty record is a 16-byte header with no data after it, so 65,536 of them fill exactly 1
  // MiB.
  d88build::Sector empty;
  empty.c = 0xFF;
  empty.recordCount = 1;
  disk.tracks[1].assign(70000, empty);
  // A walk ends at the record whose place, counted from 1, equals its record count. With the count
  // of 1 the others have, record 0 would end the walk at once. On the later records a count of 1
  // can no longer match.
  disk.tracks[1][0].recordCount = 65535;
  // One record more than the limit, which also checks the singular "1 more record". Track 1 checks
  // the plural with 65536 - 1000 = 64536.
  disk.tracks[2].resize(1001);
  for (auto& s : disk.tracks[2]) s = disk.tracks[0][0];
  const RunResult run = info(d88build::serialiseImage({disk}), {"--sectors"});
  EXPECT_EQ(run.status, 0);
  const char* const lines[] = {
      "          track 1 differs: 65536 sectors, R 0..0, N 1, 0 bytes, the walk stops at its bound "
      "of 65536 records\n",
      "          track 2 differs: 1001 sectors, R 1..1, N 1, 256 bytes\n",
      "  track 1, 65536 records in file order:\n    C 255 H 0 R 0 N 1, 0 bytes\n",
      "    C 255 H 0 R 0 N 1, 0 bytes\n    ... and 64536 more records, not listed\n  track 2, 1001 "
      "records in file order:\n",
      "    C 0 H 0 R 1 N 1, 256 bytes\n    ... and 1 more record, not listed\n  track 3, 16 "
      "records",
  };
  for (const char* line : lines) {
    EXPECT_NE(run.out.find(console(line)), std::string::npos) << line;
  }
  // The summary line gives no C H R N, so only listed records are counted here.
  EXPECT_EQ(countOf(run.out, "C 255 H 0 R 0 N 1, 0 bytes"), 1000);
  EXPECT_EQ(countOf(run.out, "C 0 H 0 R 1 N 1, 256 bytes"), 1001)
      << "track 0's first and 1000 of track 2";
  // Listed in full, track 1 alone would take 65,536 lines of 31 bytes, about 2 MB.
  EXPECT_LT(run.out.size(), 100000u);
}

// Two walks are at work. A lookup stops at a record count of 0 before it compares that record's
// ID, while the walk behind the listing goes on. The report must not say that the disk lacks a
// sector which its own listing shows, so a record out of the lookup's reach gets other words than
// one that is nowhere on the track.
TEST_F(D88InfoTest, ALabelRecordPastARecordCountOf0IsListedAndNeverCalledMissing) {
  Disk self = d88build::standardDisk(1, 2);
  d88build::putLabel(self, kLabels[0]);
  // The label record ends the lookup itself, so it is reached and still not taken. With its usual
  // count of 16 it would end the lookup too, but only after its ID had been compared.
  d88build::findSector(self, 0, 16)->recordCount = 0;
  Disk after = d88build::standardDisk(1, 3);
  d88build::putLabel(after, kLabels[0]);
  // R 4 is record 3, so records 4 to 15, the label's among them, are beyond the lookup.
  d88build::findSector(after, 0, 4)->recordCount = 0;
  Disk absent = after;
  // Built on the disk above: the lookup stops at the same record 3, but now no record beyond it
  // has R 16 either, so here the sector is truly missing.
  d88build::findSector(absent, 0, 16)->r = 17;
  struct Case {
    const char* what;
    Disk disk;
    std::string label;
    std::string listed;  // two of track 0's records, as --sectors lists them
  };
  const std::string labelSector = "  label:  none: ";
  const Case cases[] = {
      {"the label record's own count is 0", self,
       labelSector + "no lookup takes sector C 0 H 0 R 16 N 1 on track 0: the lookup ends at it, "
                     "record 15, whose record count is 0",
       "    C 0 H 0 R 15 N 1, 256 bytes\n    C 0 H 0 R 16 N 1, 256 bytes\n"},
      {"a record before it has a count of 0", after,
       labelSector + "no lookup reaches sector C 0 H 0 R 16 N 1 on track 0: the lookup ended at "
                     "record 3, whose record count is 0; the "
                     "sector is record 15",
       "    C 0 H 0 R 15 N 1, 256 bytes\n    C 0 H 0 R 16 N 1, 256 bytes\n"},
      {"no record of the track holds it", absent,
       labelSector + "the disk holds no sector C 0 H 0 R 16 N 1 on track 0: no record has this ID; "
                     "the lookup ended at record 3, whose record count is 0",
       "    C 0 H 0 R 15 N 1, 256 bytes\n    C 0 H 0 R 17 N 1, 256 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = info(d88build::serialiseImage({c.disk}), {"--sectors"});
    EXPECT_EQ(run.status, 0);
    // Everything before track 0's listing is left out of the search below, which looks for two
    // neighbouring records and so fails if either is dropped.
    const std::size_t track0 = run.out.find(console("  track 0, "));
    ASSERT_NE(track0, std::string::npos) << run.out;
    EXPECT_NE(run.out.find(console(c.listed), track0), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(console(c.label + "\n")), std::string::npos) << run.out;
  }
}

#if !defined(_WIN32)
// The name holds a byte outside ASCII and a line break. Both must be escaped, in the report's
// heading as well as in the error message, or one message would spread over two lines.
TEST_F(D88InfoTest, PathBytesOutsidePrintableAsciiAreEscapedOnEveryLine) {
  const std::string name = "disk\x82\n1.d88";
  const std::string printed = scratch.path().string() + "/disk\\x82\\x0A1.d88";
  testing_support::writeBytes(scratch.file(name),
                              d88build::serialiseImage({d88build::standardDisk(1, 1)}));
  RunResult run = testing_support::runProgram(kInfo, {scratch.file(name)}, work);
  EXPECT_EQ(run.status, 0);
  // rfind with a start of 0 can only match at the very beginning, so this tests what the output
  // starts with.
  EXPECT_EQ(run.out.rfind(printed + ": ", 0), 0u) << run.out;
  run = testing_support::runProgram(kInfo, {scratch.file("no\x9F" + name)}, work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("d88info: cannot open " + scratch.path().string() + "/no\\x9Fdisk", 0),
            0u)
      << run.err;
  // The only line break is the one that ends the message; the one in the file's name came out as
  // \x0A.
  EXPECT_EQ(countOf(run.err, "\n"), 1);
}

// The kind of file has to be known before it is opened, and the message names the kind instead of
// giving a system error.
TEST_F(D88InfoTest, DevicesAndFifosAreNamedAndNeverRead) {
  const std::string fifo = scratch.file("pipe.d88");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string err;
  };
  const Case cases[] = {
      {"/dev/null",
       "d88info: cannot open /dev/null: it is a character device, not an image file\n"},
      // Opening a FIFO would wait for a writer: the run would never end.
      {fifo, "d88info: cannot open " + fifo + ": it is a FIFO, not an image file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RunResult run = testing_support::runProgram(kInfo, {c.path}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}
#endif

TEST_F(D88InfoTest, SectorsListsRecordsWithTheirMarks) {
  Disk disk = setDisk(4, 1);
  // Keeps tracks 0 and 1 only, so that track 1 is the last one listed and the label line follows
  // directly after its last record.
  disk.tracks.erase(disk.tracks.find(2), disk.tracks.end());
  d88build::findSector(disk, 1, 5)->status = 0xE0;
  d88build::findSector(disk, 1, 6)->deleted = 0x10;
  // Puts R 16 first and R 1 last. A listing sorted by R would fail, since the records must come in
  // the order they have in the file.
  std::swap(disk.tracks[1][0], disk.tracks[1][15]);
  const RunResult run = info(d88build::serialiseImage({disk}), {"--sectors"});
  EXPECT_EQ(run.status, 0);
  const char* const lines[] = {
      "  track 0, 16 records in file order:\n    C 0 H 0 R 1 N 1, 256 bytes\n",
      "  track 1, 16 records in file order:\n    C 0 H 1 R 16 N 1, 256 bytes\n",
      "    C 0 H 1 R 5 N 1, 256 bytes, status 0xE0\n    C 0 H 1 R 6 N 1, 256 bytes, deleted 0x10\n",
      "    C 0 H 1 R 1 N 1, 256 bytes\n  label:  disk E,",
  };
  for (const char* line : lines) {
    EXPECT_NE(run.out.find(console(line)), std::string::npos) << line << "\n" << run.out;
  }
  // Of the 32 records only the one with a status other than 0 is marked; the deleted mark on R 6
  // does not bring a status with it.
  EXPECT_EQ(countOf(run.out, "status"), 1);
}

TEST_F(D88InfoTest, RealImagesAreReportedAsTheirMakersLaidThemOut) {
  const fs::path fixtures = testing_support::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << testing_support::noFixtures();
  for (const testing_support::RealImage& c : testing_support::kRealImages) {
    SCOPED_TRACE(c.file);
    const std::string path = (fixtures / c.file).string();
    const RunResult run = testing_support::runProgram(kInfo, {path}, work);
    EXPECT_EQ(run.status, 0);
    // Compares the start of the report up to the words before the label bytes. What those 44 bytes
    // are is left open.
    const std::string expectedStart = console(
        path +
        ": 348848 bytes, 1 disk\n\nDisk 0 at offset 0 (0x0)\n  size:   348848 bytes\n  name:   \"" +
        c.name +
        "\"\n  media:  2D (0x00)\n  tracks: 80 present (0..79)\n          every track: 16 sectors, "
        "R 1..16, N 1, 256 bytes\n  label:  none; its 44 bytes are ");
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(testing_support::listDir(work).empty());
  }
}

// Runs without an image, so both answers must come before the check that one was given.
TEST_F(D88InfoTest, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    const char* arg;
    std::string out;
  };
  const Case cases[] = {
      {"--help", d88info::infoHelp().english},
      {"-h", d88info::infoHelp().english},
      {"--version", testing_support::versionText("d88info")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunResult run = testing_support::runProgram(kInfo, {c.arg}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, console(c.out));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(testing_support::listDir(work).empty());
  }
  // The runs above compare the output with this same text, so a mistake in the text would pass
  // there. These checks look at the text itself.
  const std::string help = d88info::infoHelp().english;
  EXPECT_EQ(help.rfind("Usage: d88info [--sectors] IMAGE\n", 0), 0u);
  EXPECT_NE(help.find("Exit status: 0"), std::string::npos);
}

// Fixes which answer wins when several apply: --help comes before --version, either comes before
// an unknown option, and an unknown option comes before a missing or surplus image. Of several
// unknown options the first is named.
TEST_F(D88InfoTest, CommandLinesFollowGnuConventions) {
  testing_support::writeBytes(imagePath(), d88build::serialiseImage({setDisk(0, 1)}));
  // A file named -x in the working folder, holding disk B.
  testing_support::writeBytes((work / "-x").string(), d88build::serialiseImage({setDisk(1, 1)}));
  // The same image is reported again by the cases below, so its output is the reference for each
  // spelling and position of --sectors.
  const RunResult reference = testing_support::runProgram(kInfo, {"--sectors", imagePath()}, work);
  ASSERT_EQ(reference.status, 0);
  // Each as the console shows it.
  const std::string sectorsReport = reference.out;
  ASSERT_NE(sectorsReport.find(console("  track 0, 16 records in file order:\n")),
            std::string::npos);
  const std::string help = console(d88info::infoHelp().english);
  const std::string version = console(testing_support::versionText("d88info"));
  const std::string reportOnX = console("-x: 348848 bytes, 1 disk\n");
  const std::string tryHelp = "Try 'd88info --help'.\n";
  // The first line names the program as it was called, with its full path, while the hint after it
  // uses the plain name.
  const std::string usage = console("Usage: " + kInfo + " [--sectors] IMAGE\n" + tryHelp);
  auto unknown = [&tryHelp](const std::string& option) {
    return console("d88info: unknown option '" + option + "'\n" + tryHelp);
  };
  auto cannotOpen = [](const std::string& path) {
    return console("d88info: cannot open " + path + ": No such file or directory\n");
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    // Set for the cases that read the file -x: only the first line of their report is compared,
    // and the rest just has to be there.
    bool outStartsSo = false;  // `out` is only the start of a report
  };
  const std::string image = imagePath();
  // The cases run in work, which holds a file named -x. Without "--" or "./" that name must be
  // taken for an option even though the file exists. After "--" even --help is a path, and one
  // that does not exist, hence status 1 and not 2. A prefix such as --sect is accepted, but a
  // value after "=" makes any spelling of the option unknown.
  const Case cases[] = {
      {"--sectors after the image", {image, "--sectors"}, 0, sectorsReport, ""},
      {"--sectors twice", {"--sectors", image, "--sectors"}, 0, sectorsReport, ""},
      {"a path that starts with ./", {"./-x"}, 0, "./" + reportOnX, "", true},
      {"-- ends the options", {"--", "-x"}, 0, reportOnX, "", true},
      {"-- after an option", {"--sectors", "--", "-x"}, 0, reportOnX, "", true},
      {"an option after -- is an image", {"--", "--sectors"}, 1, "", cannotOpen("--sectors")},
      {"--help after -- is an image", {"--", "--help"}, 1, "", cannotOpen("--help")},
      {"an unknown option", {"-x"}, 2, "", unknown("-x")},
      {"an unknown option after the image", {image, "--sectorz"}, 2, "", unknown("--sectorz")},
      {"a long option by a prefix", {image, "--sect"}, 0, sectorsReport, ""},
      {"a prefix with a value", {"--sec=1", image}, 2, "", unknown("--sec=1")},
      {"the first of two unknown options", {"--all", image, "-s"}, 2, "", unknown("--all")},
      {"an option with a value it takes none of",
       {"--sectors=1", image},
       2,
       "",
       unknown("--sectors=1")},
      {"--help after the image", {image, "--help"}, 0, help, ""},
      {"-h after an unknown option", {"-x", "-h"}, 0, help, ""},
      {"--help with no image", {"--sectors", "--help"}, 0, help, ""},
      {"--help over --version", {"--version", "--help"}, 0, help, ""},
      {"--version after the image", {image, "--version"}, 0, version, ""},
      {"--version with two images", {"--version", image, image}, 0, version, ""},
      {"no image", {}, 2, "", usage},
      {"--sectors and no image", {"--sectors"}, 2, "", usage},
      {"only --", {"--"}, 2, "", usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = testing_support::runProgram(kInfo, c.args, work);
    EXPECT_EQ(run.status, c.status);
    if (c.outStartsSo) {
      EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
      EXPECT_GT(run.out.size(), c.out.size());
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(run.err, c.err);
    // The folder held -x before the run, so here exactly that one name, and not an empty list,
    // means that nothing was written.
    EXPECT_EQ(testing_support::listDir(work), std::vector<std::string>{"-x"});
  }
}

#if !defined(_WIN32)
TEST_F(D88InfoTest, AnUnknownOptionIsPrintedInPlainAscii) {
  // The option holds an escape sequence that clears a terminal's screen. Printed raw it would act
  // on the user's terminal; escaped, it is only text.
  const RunResult run = testing_support::runProgram(kInfo, {"--\x1B[2J\x82"}, work);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "d88info: unknown option '--\\x1B[2J\\x82'\nTry 'd88info --help'.\n");
}

TEST_F(D88InfoTest, UsageNamesTheProgramAsInvoked) {
  // The link gives the program a second name, and the path to it is relative to work, where the
  // program runs. The usage line must repeat that path as typed.
  fs::create_symlink(kInfo, scratch.path() / "my-info");
  const RunResult run = testing_support::runProgram("../my-info", {}, work);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Usage: ../my-info [--sectors] IMAGE\nTry 'd88info --help'.\n");
}
#endif

TEST_F(D88InfoTest, OpenErrorsGoToStandardErrorWithStatus1) {
  const fs::path folder = scratch.path() / "folder.d88";
  fs::create_directory(folder);
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"a missing file", scratch.file("missing.d88")},
      {"a folder", folder.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = testing_support::runProgram(kInfo, {c.path}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string start = "d88info: cannot open " + c.path + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start);
    // The reason differs between the cases and may differ between systems, so only its presence is
    // checked: the message must be longer than its fixed start and the line end.
    EXPECT_GT(run.err.size(), console(start + "\n").size()) << "a reason follows";
    EXPECT_TRUE(testing_support::listDir(work).empty());
  }
}

}  // namespace

// d88info's verdicts against what d88cut then does, on damaged copies of one
// disk A: every file d88info calls complete is cut whole, every one it says is
// zero-filled is cut with its zero-fill warning after the same byte count, every
// one it says is skipped is not cut, and the reason it gives is the damage
// the image was built with.
class VerdictsTest : public ::testing::Test {
 protected:
  // A file line of the report: name, length and verdict.
  struct FileLine {
    // Stays empty when the line could not be parsed.
    std::string name;
    int length = 0;
    std::string verdict;
  };

  // The byte counts of a "zero-filled after X of Y bytes" verdict.
  struct Stop {
    // Whole sectors only: a short sector at the stop adds nothing to it.
    int got = 0;
    int wanted = 0;
  };

  // Takes the lines indented by four spaces that follow the files heading, up to the first line
  // with less indent. It returns an empty list when the report has no such heading, as for a disk
  // whose label is not recognised. Only the first heading is used, which is enough for images of
  // one disk.
  static std::vector<FileLine> fileLines(const std::string& report) {
    std::vector<FileLine> lines;
    const std::size_t files = report.find(console("  files:\n"));
    if (files == std::string::npos) return lines;
    std::size_t at = report.find('\n', files) + 1;
    while (at < report.size() && report.compare(at, 4, "    ") == 0) {
      const std::size_t end = report.find('\n', at);
      std::string line = report.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      FileLine file;
      char name[16] = {};
      int verdictAt = 0;
      // %n stores how far the scan came and does not add to the result, so a full match returns 2.
      // The check on verdictAt matters because the scan also returns 2 when the word "bytes" after
      // the number does not match. The limit of 15 leaves room for the terminating zero in name.
      if (std::sscanf(line.c_str(), "    %15s %d bytes  %n", name, &file.length, &verdictAt) == 2 &&
          verdictAt > 0) {
        file.name = name;
        file.verdict = line.substr(static_cast<std::size_t>(verdictAt));
      }
      // A line that did not parse is kept, with an empty verdict. It then fails the comparison in
      // the test instead of vanishing from the list.
      lines.push_back(file);
      at = end + 1;
    }
    return lines;
  }

  // Returns the label line without its line end, so the cases can compare it whole and need no
  // console(). It is empty when the report has no label line.
  static std::string labelLine(const std::string& report) {
    const std::size_t at = report.find("  label:  ");
    if (at == std::string::npos) return "";
    std::string line = report.substr(at, report.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // Runs the program in a folder of its own, so that what one run writes is never taken for the
  // work of another.
  RunResult run(const std::string& program, const std::vector<std::string>& args,
                const fs::path& folder) {
    fs::create_directory(folder);
    return testing_support::runProgram(program, args, folder);
  }

  ScopedTempDir scratch;
};

TEST_F(VerdictsTest, InfoSaysWhatCutDoesAndWhy) {
  const Disk original = setDisk(0, 1);
  const std::string recognisedLabel =
      "  label:  disk A, \"OPENING DISK*Quorvinta 2     ******* Ver 0.1\"";
  // Each case damages a copy of `original`; files it does not name are complete.
  struct Case {
    const char* what;
    Disk disk;
    // Also decides whether files are expected at all: if it does not name disk A, the report must
    // list none and d88cut must cut none.
    std::string label;                            // the report's label line
    // Only the damaged files are named here. A file left out is expected to be complete, so each
    // case also checks that the damage did not spread.
    std::map<std::string, std::string> verdicts;  // by file name
    // The disk's size field keeps its full value, so the tracks lost this way are unreadable, not
    // refused.
    std::size_t truncateAt = 0;                   // the image's length, if cut short
  };
  std::vector<Case> cases;
  const std::string walkEnd16 = "the lookup ended at record 15, whose record count is 16";
  {
    Case c{"first sector missing", original, recognisedLabel, {}};
    auto& track5 = c.disk.tracks[5];
    // 15 records remain, so the last is record 14 and its count is 15.
    track5.erase(track5.begin());
    c.verdicts["DRIVER"] =
        "skipped: the disk holds no sector C 2 H 1 R 1 N 1 on track 5: no record has this ID; the "
        "lookup ended at record 14, whose record count is 15";
    cases.push_back(c);
  }
  {
    Case c{"a sector missing in mid-run", original, recognisedLabel, {}};
    auto& track45 = c.disk.tracks[45];
    track45.erase(track45.begin() + 2);  // R 3
    c.verdicts["MUS101"] =
        "zero-filled after 512 of 1024 bytes: the disk holds no sector C 22 H 1 R 3 N 1 on track "
        "45: no record has this ID; the lookup ended at record 14, whose record count is 15";
    cases.push_back(c);
  }
  {
    Case c{"a short sector", original, recognisedLabel, {}};
    // The 200 bytes that are there do not count: MUS108 stops after R 11 to R 15, at 1280 bytes
    // and not at 1480.
    d88build::findSector(c.disk, 46, 16)->data.resize(200);
    c.verdicts["MUS108"] =
        "zero-filled after 1280 of 2048 bytes: sector C 23 H 0 R 16 N 1 on track 46 is short: 200 "
        "of 256 bytes";
    cases.push_back(c);
  }
  {
    Case c{"a first sector of no data", original, recognisedLabel, {}};
    // The record and its ID stay, so the sector is found and called short, not missing.
    d88build::findSector(c.disk, 48, 1)->data.clear();
    c.verdicts["MUS111"] = "skipped: sector C 24 H 0 R 1 N 1 on track 48 is short: 0 of 256 bytes";
    cases.push_back(c);
  }
  {
    // R 1 is record 0 of track 48, R 2 record 1, R 4 record 3.
    Case c{"a record count of 0 at the front of a track", original, recognisedLabel, {}};
    // All lookups on this track now end at record 0, so the three files that start here are
    // skipped. MUS111 wants that very record and "no lookup takes" it; the other two want later
    // ones, which "no lookup reaches".
    c.disk.tracks[48][0].recordCount = 0;
    const std::string walkEnd0 = "the lookup ended at record 0, whose record count is 0";
    c.verdicts["MUS111"] =
        "skipped: no lookup takes sector C 24 H 0 R 1 N 1 on track 48: the lookup ends at it, "
        "record 0, whose record count is 0";
    c.verdicts["MUS112"] =
        "skipped: no lookup reaches sector C 24 H 0 R 2 N 1 on track 48: " + walkEnd0 +
        "; the sector is record 1";
    c.verdicts["MUS113"] =
        "skipped: no lookup reaches sector C 24 H 0 R 4 N 1 on track 48: " + walkEnd0 +
        "; the sector is record 3";
    cases.push_back(c);
  }
  {
    Case c{"a record count that ends the walk early", original, recognisedLabel, {}};
    // R 4 is record 3, the fourth, so a count of 4 ends the walk there. Its ID is still compared,
    // unlike with a count of 0, and MUS101 on R 1 to R 4 stays complete. The report's own walk
    // ends here as well, which is why the later sectors are said to have no record at all.
    c.disk.tracks[45][3].recordCount = 4;  // R 4 claims to be the last record
    for (const auto& [name, r] : {std::pair<const char*, int>{"MUS102", 5},
                                  {"MUS103", 9},
                                  {"MUS104", 11},
                                  {"MUS105", 14}}) {
      c.verdicts[name] = "skipped: the disk holds no sector C 22 H 1 R " + std::to_string(r) +
                         " N 1 on track 45: no record has this ID; the lookup ended at record 3, "
                         "whose record count is 4";
    }
    cases.push_back(c);
  }
  {
    Case c{"a renumbered N", original, recognisedLabel, {}};
    // N is part of the ID a lookup compares, so a sector with the right C, H and R but another N
    // is not found.
    d88build::findSector(c.disk, 47, 6)->n = 2;
    c.verdicts["MUS110"] =
        "skipped: the disk holds no sector C 23 H 1 R 6 N 1 on track 47: no record has this ID; " +
        walkEnd16;
    cases.push_back(c);
  }
  {
    Case c{"a short duplicate ID stored first", original, recognisedLabel, {}};
    d88build::Sector duplicate = *d88build::findSector(c.disk, 44, 12);
    duplicate.data.resize(100);
    // A lookup takes the first record with a matching ID, so the short copy in front hides the
    // whole sector behind it. The copy was made before this insertion, which may move the track's
    // records in memory.
    c.disk.tracks[44].insert(c.disk.tracks[44].begin(), duplicate);
    const std::string why = "sector C 22 H 0 R 12 N 1 on track 44 is short: 100 of 256 bytes";
    // ADPCM: 13 whole tracks from track 31, then R 1..11 of track 44.
    c.verdicts["ADPCM"] = "zero-filled after 56064 of 57344 bytes: " + why;
    c.verdicts["MUS100"] = "zero-filled after 256 of 1280 bytes: " + why;
    cases.push_back(c);
  }
  {
    Case c{"an absent track", original, recognisedLabel, {}};
    c.disk.tracks.erase(45);
    const std::string why = " N 1 on track 45: the track is absent (offset 0 in the track table)";
    c.verdicts["MUS101"] = "skipped: the disk holds no sector C 22 H 1 R 1" + why;
    c.verdicts["MUS102"] = "skipped: the disk holds no sector C 22 H 1 R 5" + why;
    c.verdicts["MUS103"] = "skipped: the disk holds no sector C 22 H 1 R 9" + why;
    c.verdicts["MUS104"] = "skipped: the disk holds no sector C 22 H 1 R 11" + why;
    c.verdicts["MUS105"] = "skipped: the disk holds no sector C 22 H 1 R 14" + why;
    cases.push_back(c);
  }
  {
    Case c{"a track past the disk's size field", original, recognisedLabel, {}};
    // Below 0x80000000 but far past the size field, so the check against the size field is the one
    // that refuses it.
    c.disk.trackOffsets[47] = 0x7FFFFFF0;
    const std::string why =
        " N 1 on track 47: the track is refused, offset past the disk's size field (348848 bytes)";
    // R 11 to R 16 of track 46 give 6 * 256 = 1536 bytes, and then the file goes on to track 47.
    c.verdicts["MUS108"] =
        "zero-filled after 1536 of 2048 bytes: the disk holds no sector C 23 H 1 R 1" + why;
    c.verdicts["MUS109"] = "skipped: the disk holds no sector C 23 H 1 R 3" + why;
    c.verdicts["MUS110"] = "skipped: the disk holds no sector C 23 H 1 R 6" + why;
    cases.push_back(c);
  }
  {
    Case c{"a track offset of 0x80000000 or more", original, recognisedLabel, {}};
    // Has the top bit set, which is refused by a check of its own with its own wording.
    c.disk.trackOffsets[5] = 0x80000010;
    c.verdicts["DRIVER"] =
        "skipped: the disk holds no sector C 2 H 1 R 1 N 1 on track 5: the track is refused, "
        "offset 0x80000000 or more";
    cases.push_back(c);
  }
  {
    // Track 48 holds R 1..3, then empty records that claim a count of 1, which
    // no later position can reach: the walk runs on until no record header
    // starts within 1 MiB of the first, at record 3 + (1 MiB - 3 * 272) / 16.
    Case c{"a walk that reaches its bound", original, recognisedLabel, {}};
    auto& track48 = c.disk.tracks[48];
    track48.resize(3);
    // A count this high is not met by these first three records, so the walk passes them and goes
    // on into the empty ones.
    for (auto& s : track48) s.recordCount = 65535;
    d88build::Sector empty;
    empty.c = 0xFF;
    empty.recordCount = 1;
    // 66,000 headers of 16 bytes are 1,056,000 bytes, more than the 1 MiB a walk may cover, so the
    // bound is met before the records run out. With the figures above it falls at 3 + 1047760 / 16
    // = 65488.
    track48.insert(track48.end(), 66000, empty);
    c.verdicts["MUS113"] =
        "skipped: no lookup reaches sector C 24 H 0 R 4 N 1 on track 48: the lookup reached its "
        "bound (65536 records or 1 MiB) at record 65488";
    cases.push_back(c);
  }
  {
    // Cut inside the data of track 48's R 4: the track's walks end at record 4.
    Case c{"an image that ends inside a sector's data", original, recognisedLabel, {}};
    // The terms are the disk header, 48 whole tracks, R 1 to R 3, the header of R 4 and 100 bytes
    // of its data.
    c.truncateAt = 688 + 48 * 16 * 272 + 3 * 272 + 16 + 100;
    c.verdicts["MUS113"] =
        "skipped: sector C 24 H 0 R 4 N 1 on track 48 is short: 100 of 256 bytes, the image ends "
        "inside its data";
    cases.push_back(c);
  }
  {
    Case c{"an image that ends inside a record header", original, recognisedLabel, {}};
    // One record further than the case before: R 4 is whole and gives MUS113 its first 256 bytes,
    // and the cut leaves half of the next header.
    c.truncateAt = 688 + 48 * 16 * 272 + 4 * 272 + 8;
    c.verdicts["MUS113"] =
        "zero-filled after 256 of 1280 bytes: the disk holds no sector C 24 H 0 R 5 N 1 on track "
        "48: no record has this ID; the lookup ended at record 4, where the image ends";
    cases.push_back(c);
  }
  {
    // Every file from track 45 on: (name, track, R).
    struct Start {
      const char* name;
      int track, r;
    };
    const Start starts[] = {{"MUS101", 45, 1},  {"MUS102", 45, 5},  {"MUS103", 45, 9},
                            {"MUS104", 45, 11}, {"MUS105", 45, 14}, {"MUS106", 46, 1},
                            {"MUS107", 46, 4},  {"MUS108", 46, 11}, {"MUS109", 47, 3},
                            {"MUS110", 47, 6},  {"MUS111", 48, 1},  {"MUS112", 48, 2},
                            {"MUS113", 48, 4}};
    Case c{"an image that ends where track 45 starts", original, recognisedLabel, {}};
    // The file's length equals the offset of track 45, so not one byte of that track is left.
    // DRIVER, ADPCM and MUS100 lie before it and stay complete.
    c.truncateAt = 688 + 45 * 16 * 272;
    for (const Start& f : starts) {
      c.verdicts[f.name] = "skipped: the disk holds no sector C " + std::to_string(f.track / 2) +
                           " H " + std::to_string(f.track % 2) + " R " + std::to_string(f.r) +
                           " N 1 on track " + std::to_string(f.track) +
                           ": the track is unreadable, it starts past the end of the file";
    }
    cases.push_back(c);
  }
  {
    Case c{
        "an image that ends inside track 48's first record header", original, recognisedLabel, {}};
    // Eight bytes of a 16-byte header, so the track starts inside the file and still yields no
    // record. This has other words than a track that starts at or past the end.
    c.truncateAt = 688 + 48 * 16 * 272 + 8;
    for (const auto& [name, r] :
         {std::pair<const char*, int>{"MUS111", 1}, {"MUS112", 2}, {"MUS113", 4}}) {
      c.verdicts[name] =
          "skipped: the disk holds no sector C 24 H 0 R " + std::to_string(r) +
          " N 1 on track 48: the track is unreadable, the file ends inside its first record header";
    }
    cases.push_back(c);
  }
  {
    Case c{"a label record with a record count of 0", original, "", {}};
    // The record holds the right label, but a lookup stops at it without taking it. Neither
    // program may recognise the disk.
    d88build::findSector(c.disk, 0, 16)->recordCount = 0;
    c.label =
        "  label:  none: no lookup takes sector C 0 H 0 R 16 N 1 on track 0: the lookup ends at "
        "it, record "
        "15, whose record count is 0";
    cases.push_back(c);
  }
  {
    Case c{"a label sector shorter than the label", original, "", {}};
    d88build::findSector(c.disk, 0, 16)->data.resize(40);
    c.label = "  label:  none: sector C 0 H 0 R 16 N 1 on track 0 is short: 40 of 47 bytes";
    cases.push_back(c);
  }

  const std::string referenceImage = scratch.file("original.d88");
  testing_support::writeBytes(referenceImage, d88build::serialiseImage({original}));
  const fs::path reference = scratch.path() / "reference";
  // The undamaged disk is cut once, and its files are the bytes that all cases are compared with.
  // A warning here would make the reference worthless, so the test stops.
  ASSERT_EQ(run(D88CUT_PATH, {referenceImage}, reference).err, "");

  int caseNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(++caseNumber);
    Bytes image = d88build::serialiseImage({c.disk});
    if (c.truncateAt != 0) image.resize(c.truncateAt);
    const std::string imagePath = scratch.file("image" + tag + ".d88");
    testing_support::writeBytes(imagePath, image);

    const fs::path infoDir = scratch.path() / ("info" + tag);
    const RunResult report = run(kInfo, {imagePath}, infoDir);
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, "");
    EXPECT_TRUE(testing_support::listDir(infoDir).empty());
    const fs::path cutDir = scratch.path() / ("cut" + tag);
    const RunResult cut = run(D88CUT_PATH, {imagePath}, cutDir);
    // Skipped and zero-filled files are warnings at most, not failures: d88cut ends with 0 on all
    // these images.
    EXPECT_EQ(cut.status, 0);

    // The reason d88info gives is the damage this case made.
    EXPECT_EQ(labelLine(report.out), c.label) << report.out;
    const std::vector<FileLine> files = fileLines(report.out);
    // Names are struck off as the report shows them. The loop below only looks at the lines that
    // are there, so without this a damaged file missing from the report would go unnoticed.
    std::map<std::string, std::string> unseen = c.verdicts;
    for (const FileLine& file : files) {
      const auto expected = c.verdicts.find(file.name);
      EXPECT_EQ(file.verdict, expected == c.verdicts.end() ? "complete" : expected->second)
          << file.name;
      unseen.erase(file.name);
    }
    EXPECT_TRUE(unseen.empty()) << unseen.size() << " damaged files not reported, such as "
                                << (unseen.empty() ? "" : unseen.begin()->first);

    // What d88cut did is what d88info said.
    const bool recognised = c.label.rfind("  label:  disk A,", 0) == 0;
    // d88cut begins its output with the label's message when it knows the disk. That must happen
    // in the same cases in which d88info names disk A.
    EXPECT_EQ(cut.out.rfind(console(diskset::kDiskLabels[0].message), 0) == 0, recognised)
        << cut.out;
    EXPECT_EQ(files.size(), recognised ? 16u : 0u);
    std::vector<std::string> written;
    std::string warnings;
    for (const FileLine& file : files) {
      SCOPED_TRACE(file.name);
      const bool announced =
          cut.out.find(console("cutting ... " + file.name + "\n")) != std::string::npos;
      const Bytes got = testing_support::readFile((cutDir / file.name).string());
      const Bytes whole = testing_support::readFile((reference / file.name).string());
      // Ties the length in the report to the file actually cut. It also has to hold before the
      // first stop.got bytes of `whole` are copied below.
      ASSERT_EQ(whole.size(), static_cast<std::size_t>(file.length));
      Stop stop;
      if (file.verdict == "complete") {
        EXPECT_TRUE(announced);
        EXPECT_TRUE(got == whole) << testing_support::hex(got);
        written.push_back(file.name);
      } else if (std::sscanf(file.verdict.c_str(), "zero-filled after %d of %d bytes", &stop.got,
                             &stop.wanted) == 2) {
        EXPECT_TRUE(announced);
        // Collected in the order of the report and compared as one text at the end, so d88cut must
        // give its warnings in that order and no others.
        warnings += "d88cut: " + file.name + ": only " + std::to_string(stop.got) + " of " +
                    std::to_string(stop.wanted) + " bytes could be read; the rest is zero-filled\n";
        // The good bytes up to the stop, then zeros up to the full length. For MUS101 stopped at
        // 512 of 1024, that is 512 bytes of the reference and 512 zeros.
        Bytes expected(whole.begin(), whole.begin() + stop.got);
        expected.resize(whole.size(), 0);
        EXPECT_TRUE(got == expected) << testing_support::hex(got);
        written.push_back(file.name);
      } else {
        EXPECT_EQ(file.verdict.rfind("skipped: ", 0), 0u);
        // A skipped file leaves no trace: no line on stdout, no file in the folder and, by the
        // comparison of stderr below, no warning either.
        EXPECT_FALSE(announced);
        EXPECT_FALSE(fs::exists(cutDir / file.name));
      }
    }
    // The names were collected in the order of the report, while the folder's listing goes by
    // name.
    std::sort(written.begin(), written.end());
    // Catches files that d88cut wrote and the report did not mention, which the loop over the
    // report's lines cannot see.
    EXPECT_EQ(testing_support::listDir(cutDir), written);
    EXPECT_EQ(cut.err, console(warnings));
  }
}
