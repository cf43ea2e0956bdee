// d88info as a user sees it: its report on images built here and on the real
// ones, its errors, and that it writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/d88_builder.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using d88build::Disk;
using testing_support::console;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::kLabels;
using testing_support::setDisk;

const std::string kInfo = D88INFO_PATH;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class D88InfoTest : public ::testing::Test {
 protected:
  D88InfoTest() : work(scratch.path() / "work") { fs::create_directory(work); }

  RunResult info(const Bytes& image, std::vector<std::string> options = {}) {
    testing_support::writeBytes(imagePath(), image);
    options.push_back(imagePath());
    RunResult run = testing_support::runProgram(kInfo, options, work);
    EXPECT_TRUE(testing_support::listDir(work).empty()) << "d88info wrote a file";
    return run;
  }
  std::string imagePath() const { return scratch.file("image.d88"); }

  ScopedTempDir scratch;
  fs::path work;
};

TEST_F(D88InfoTest, ReportsADiskInFull) {
  Disk disk = setDisk(3, 1);
  disk.name = "MY \\ DISK\x82";
  disk.mediaType = 0x20;
  disk.tracks.erase(disk.tracks.find(10), disk.tracks.end());  // tracks 0..9
  const Bytes image = d88build::serialiseImage({disk});
  const RunResult run = info(image);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string expected =
      imagePath() + ": " + std::to_string(image.size()) + " bytes, 1 disk\n"
      "\n"
      "Disk 0 at offset 0 (0x0)\n"
      "  size:   " + std::to_string(image.size()) + " bytes\n"
      "  name:   \"MY \\x5C DISK\\x82\"\n"
      "  media:  2HD (0x20)\n"
      "  tracks: 10 present (0..9)\n"
      "          every track: 16 sectors, R 1..16, N 1, 256 bytes\n"
      "  label:  disk D, \"MAKING DISK**Quorvinta 2     ******* Ver 0.1\"\n"
      "  files:\n"
      "    MUS400    1536 bytes  complete\n"
      "    MUS401     512 bytes  complete\n";
  EXPECT_EQ(run.out, console(expected));
}

TEST_F(D88InfoTest, NamesAllFiveDisksOfACompleteSet) {
  std::vector<Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, row + 1));
  const RunResult run = info(d88build::serialiseImage(disks));
  EXPECT_EQ(run.status, 0);
  for (const char* disk : {"disk A", "disk B", "disk C", "disk D", "disk E"}) {
    EXPECT_EQ(countOf(run.out, std::string("label:  ") + disk + ","), 1) << disk;
  }
  EXPECT_EQ(countOf(run.out, " complete"), 39);
  EXPECT_EQ(countOf(run.out, "would"), 0);
  EXPECT_EQ(countOf(run.out, "every track: 16 sectors, R 1..16, N 1, 256 bytes"), 5);
}

TEST_F(D88InfoTest, SaysWhyALabelIsNotRecognised) {
  Disk oneOff = setDisk(3, 1);
  d88build::findSector(oneOff, 0, 16)->data[3 + 20] = 'x';
  Disk missing = setDisk(0, 2);
  d88build::findSector(missing, 0, 16)->r = 17;
  Disk shortSector = setDisk(0, 3);
  d88build::findSector(shortSector, 0, 16)->data.resize(40);
  Disk noTrack0 = setDisk(0, 4);
  noTrack0.tracks.erase(0);
  struct Case {
    const char* what;
    Disk disk;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one byte off", oneOff,
       {"  label:  none; its 44 bytes are \"MAKING DISK**Quorvinxa 2     ******* Ver 0.1\"",
        "          nearest is disk D, \"MAKING DISK**Quorvinta 2     ******* Ver 0.1\", "
        "differing in 1 byte at label byte 20"}},
      {"label sector missing", missing,
       {"  label:  none; the label sector C 0 H 0 R 16 N 1 on track 0 is missing: "
        "the walk ended at record 15, whose record count is 16"}},
      {"label sector short", shortSector,
       {"  label:  none; the label sector C 0 H 0 R 16 N 1 on track 0 is short (40 of 47 bytes)"}},
      {"track 0 absent", noTrack0,
       {"  label:  none; the label sector C 0 H 0 R 16 N 1 on track 0 is missing: the track is "
        "absent (offset 0 in the track table)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = info(d88build::serialiseImage({c.disk}));
    EXPECT_EQ(run.status, 0);
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.out.find(console(line + "\n")), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(countOf(run.out, "files:"), 0);
  }
}

TEST_F(D88InfoTest, NamesTheSectorWhereEachIncompleteFileStops) {
  Disk a = setDisk(0, 1);
  d88build::findSector(a, 5, 1)->r = 77;
  d88build::findSector(a, 45, 3)->r = 78;
  d88build::findSector(a, 46, 16)->data.resize(255);
  d88build::findSector(a, 48, 1)->data.resize(10);
  const RunResult run = info(d88build::serialiseImage({a}));
  EXPECT_EQ(run.status, 0);
  const char* const lines[] = {
      "    DRIVER    3072 bytes  would be skipped: its first sector C 2 H 1 R 1 N 1 on track 5 is missing: "
      "the walk ended at record 15, whose record count is 16",
      "    MUS101    1024 bytes  would stop after 512 of 1024 bytes, the rest zero-filled: "
      "C 22 H 1 R 3 N 1 on track 45 is missing: the walk ended at record 15, whose record count is 16",
      "    MUS108    2048 bytes  would stop after 1280 of 2048 bytes, the rest zero-filled: "
      "C 23 H 0 R 16 N 1 on track 46 is short (255 of 256 bytes)",
      "    MUS111     256 bytes  would be skipped: its first sector C 24 H 0 R 1 N 1 on track 48 "
      "is short (10 of 256 bytes)",
      "    ADPCM    57344 bytes  complete",
  };
  for (const char* line : lines) {
    EXPECT_NE(run.out.find(console(std::string(line) + "\n")), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(countOf(run.out, " complete"), 12);
  EXPECT_NE(run.out.find("          76 tracks: 16 sectors, R 1..16, N 1, 256 bytes"), std::string::npos);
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
  repeated.sizeField = 0;
  RunResult run = info(d88build::serialiseImage({repeated}));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(": " + std::to_string(d88build::serialiseDisk(repeated).size()) + " bytes, 64 disks"),
            std::string::npos);
  EXPECT_EQ(countOf(run.out, "at offset 0 (0x0)"), 64);
  EXPECT_EQ(countOf(run.out, "  size:   0 bytes (the next disk starts here again: this disk "
                             "repeats in every slot after it)"), 64);
  EXPECT_EQ(countOf(run.out, "  tracks: none present"), 64) << "the track guard refuses them all";

  Disk overrun = setDisk(-1, 2);
  const std::size_t actual = d88build::serialiseDisk(overrun).size();
  overrun.sizeField = static_cast<std::uint32_t>(actual + 1000);
  overrun.mediaType = 0x77;
  run = info(d88build::serialiseImage({overrun}));
  EXPECT_NE(run.out.find("bytes (runs 1000 bytes past the end of the file)"), std::string::npos);
  EXPECT_NE(run.out.find("  media:  0x77"), std::string::npos);
}

TEST_F(D88InfoTest, SectorsListsRecordsWithTheirMarks) {
  Disk disk = setDisk(4, 1);
  disk.tracks.erase(disk.tracks.find(2), disk.tracks.end());
  d88build::findSector(disk, 1, 5)->status = 0xE0;
  d88build::findSector(disk, 1, 6)->deleted = 0x10;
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
  EXPECT_EQ(countOf(run.out, "status"), 1);
}

TEST_F(D88InfoTest, RealImagesAreReportedAsTheirMakersLaidThemOut) {
  const fs::path fixtures = testing_support::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << "../shared/fixtures is absent: real images not tested";
  for (const testing_support::RealImage& c : testing_support::kRealImages) {
    SCOPED_TRACE(c.file);
    const std::string path = (fixtures / c.file).string();
    const RunResult run = testing_support::runProgram(kInfo, {path}, work);
    EXPECT_EQ(run.status, 0);
    const std::string expectedStart = console(
        path + ": 348848 bytes, 1 disk\n\nDisk 0 at offset 0 (0x0)\n  size:   348848 bytes\n"
        "  name:   \"" + c.name + "\"\n  media:  2D (0x00)\n  tracks: 80 present (0..79)\n"
        "          every track: 16 sectors, R 1..16, N 1, 256 bytes\n  label:  none; its 44 bytes are ");
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(testing_support::listDir(work).empty());
  }
}

TEST_F(D88InfoTest, ErrorsGoToStandardErrorWithStatus1) {
  testing_support::writeBytes(imagePath(), d88build::serialiseImage({setDisk(0, 1)}));
  const fs::path folder = scratch.path() / "folder.d88";
  fs::create_directory(folder);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // its start
  };
  const std::string usage = "Usage: " + kInfo + " [--sectors] IMAGE\n";
  const Case cases[] = {
      {"no argument", {}, usage},
      {"an unknown option", {"--sector", imagePath()}, usage},
      {"two images", {imagePath(), imagePath()}, usage},
      {"a missing file", {scratch.file("missing.d88")},
       "d88info: cannot open " + scratch.file("missing.d88") + ": "},
      {"a folder", {folder.string()}, "d88info: cannot open " + folder.string() + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = testing_support::runProgram(kInfo, c.args, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    if (c.err == usage) {
      EXPECT_EQ(run.err, console(usage));
    } else {
      EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
      EXPECT_GT(run.err.size(), console(c.err + "\n").size()) << "a reason follows";
    }
    EXPECT_TRUE(testing_support::listDir(work).empty());
  }
  EXPECT_TRUE(testing_support::listDir(work).empty());
}

}  // namespace
