// Dumps of the set's disks in the other formats, as a user sees them: d88cut
// cuts from each what it cuts from the equivalent D88 image, and d88info names
// the format and reports the same disk. The dumps are written both by the
// tests' own writers and, where it is installed, by libdsk's dsktrans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using d88build::Disk;
using testing_support::console;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

const std::string kTool = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;

// The geometry of the set's disks for libdsk: two heads, tracks alternating
// between them, 40 cylinders of 16 sectors of 256 bytes numbered from 1, MFM.
const char kLibdskrc[] =
    "[d88set]\n"
    "description = two sides, 40 cylinders, 16 sectors of 256 bytes\n"
    "sides = alt\n"
    "cylinders = 40\n"
    "heads = 2\n"
    "sectors = 16\n"
    "secbase = 1\n"
    "secsize = 256\n"
    "datarate = DD\n"
    "fm = N\n";

// Why the checks against libdsk skip.
#if defined(_WIN32)
const char kNoDsktrans[] =
    "the checks against libdsk, an independent writer and reader of ImageDisk and TeleDisk "
    "dumps, run only in a Linux build, with its program dsktrans (Debian package libdsk-utils)";
#else
const char kNoDsktrans[] =
    "the checks against libdsk, an independent writer and reader of ImageDisk and TeleDisk "
    "dumps, need its program dsktrans on the PATH: install the Debian package libdsk-utils "
    "(apt-get install libdsk-utils)";
#endif

bool haveDsktrans() {
#if defined(_WIN32)
  return false;
#else
  static const bool found = std::system("command -v dsktrans >/dev/null 2>&1") == 0;
  return found;
#endif
}

struct Cut {
  RunResult run;
  std::map<std::string, Bytes> files;
};

class DumpRoundTripTest : public ::testing::Test {
 public:
  DumpRoundTripTest() {
    testing_support::writeBytes(scratch.file(".libdskrc"),
                                Bytes(kLibdskrc, kLibdskrc + sizeof kLibdskrc - 1));
  }

  // Runs d88cut on the image `name` (beside the working folders) in a fresh
  // working folder.
  Cut cut(const std::string& name) {
    const fs::path work = scratch.path() / ("work-" + std::to_string(++runs));
    fs::create_directory(work);
    Cut out;
    out.run = testing_support::runProgram(kTool, {scratch.file(name)}, work);
    for (const std::string& file : testing_support::listDir(work)) {
      out.files[file] = testing_support::readFile((work / file).string());
    }
    return out;
  }

  std::string info(const std::string& name) {
    const fs::path work = scratch.path() / ("info-" + std::to_string(++runs));
    fs::create_directory(work);
    const RunResult run = testing_support::runProgram(kInfo, {scratch.file(name)}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  void write(const std::string& name, const Bytes& bytes) {
    testing_support::writeBytes(scratch.file(name), bytes);
  }

  // Converts the dump `from` into `to` with dsktrans, libdsk finding the set's
  // geometry in the scratch folder's .libdskrc.
  void dsktrans(const std::string& from, const char* inType, const std::string& to,
                const char* outType) {
    const RunResult run =
        testing_support::runProgram("dsktrans",
                                    {"-itype", inType, "-otype", outType, "-format", "d88set",
                                     scratch.file(from), scratch.file(to)},
                                    scratch.path(), "HOME='" + scratch.path().string() + "' ");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  ScopedTempDir scratch;
  int runs = 0;
};

// The D88 report's disks, after its first line.
std::string disksOf(const std::string& report) {
  return report.substr(report.find(console("\nDisk 0")));
}

struct Variant {
  const char* name;
  const char* format;  // as d88info names it
};

// For each disk of the set, the dumps `write` leaves under the variants' names
// cut as the disk's D88 image does, and d88info reports the disk alike. Returns
// the number of files cut from the D88 images.
template <typename Write>
int expectCutsAsD88(DumpRoundTripTest& test, const std::vector<Variant>& variants, Write write) {
  int files = 0;
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const Disk disk = setDisk(row, row + 11);
    test.write("disk.d88", d88build::serialiseImage({disk}));
    const Cut expected = test.cut("disk.d88");
    EXPECT_EQ(expected.run.status, 0);
    EXPECT_NE(expected.run.out, "");
    files += static_cast<int>(expected.files.size());
    const std::string report = test.info("disk.d88");
    write(disk);
    for (const Variant& v : variants) {
      SCOPED_TRACE(v.name);
      const Cut got = test.cut(v.name);
      EXPECT_EQ(got.run.status, expected.run.status);
      EXPECT_EQ(got.run.out, expected.run.out);
      EXPECT_EQ(got.run.err, expected.run.err);
      EXPECT_TRUE(got.files == expected.files);
      const std::string converted = test.info(v.name);
      EXPECT_NE(converted.find(std::string(", ") + v.format + ", read as 1 D88 disk of "),
                std::string::npos)
          << converted;
      EXPECT_NE(converted.find(console("\n  read:   80 tracks, 1280 sectors; 0 deleted, 0 with a "
                                       "data error, 0 without data, 0 duplicates\n")),
                std::string::npos)
          << converted;
      EXPECT_EQ(disksOf(converted), disksOf(report));
    }
  }
  return files;
}

TEST_F(DumpRoundTripTest, EveryFormatCutsTheFilesOfTheEquivalentD88) {
  const std::vector<Variant> variants = {
      {"disk.2d", "raw sector image"},
      {"disk.imd", "ImageDisk"},
      {"disk.td0", "TeleDisk"},
      {"disk-advanced.td0", "TeleDisk, advanced compression"},
  };
  const int files = expectCutsAsD88(*this, variants, [this](const Disk& disk) {
    write("disk.2d", d88build::rawImage(disk));
    write("disk.imd", d88build::imageDisk(d88build::imdTracksOf(disk), "round trip"));
    write("disk.td0", d88build::teleDisk(d88build::td0TracksOf(disk), {}));
    d88build::Td0Options advanced;
    advanced.advanced = true;
    advanced.comment = "round trip";
    write("disk-advanced.td0", d88build::teleDisk(d88build::td0TracksOf(disk), advanced));
  });
  EXPECT_EQ(files, 39);
}

TEST_F(DumpRoundTripTest, DumpsLibdskWritesCutTheFilesOfTheEquivalentD88) {
  if (!haveDsktrans()) {
    GTEST_SKIP() << kNoDsktrans;
  }
  const std::vector<Variant> variants = {{"libdsk.imd", "ImageDisk"}, {"libdsk.td0", "TeleDisk"}};
  const int files = expectCutsAsD88(*this, variants, [this](const Disk& disk) {
    write("disk.2d", d88build::rawImage(disk));
    dsktrans("disk.2d", "raw", "libdsk.imd", "imd");
    dsktrans("disk.2d", "raw", "libdsk.td0", "tele");
  });
  EXPECT_EQ(files, 39);
}

TEST_F(DumpRoundTripTest, LibdskReadsTheTestsOwnDumpsBackToTheRawImage) {
  if (!haveDsktrans()) {
    GTEST_SKIP() << kNoDsktrans;
  }
  const Disk disk = setDisk(1, 21);
  const Bytes raw = d88build::rawImage(disk);
  d88build::Td0Options advanced;
  advanced.advanced = true;
  struct Case {
    const char* name;
    const char* type;
    Bytes bytes;
  };
  const Case cases[] = {
      {"ours.imd", "imd", d88build::imageDisk(d88build::imdTracksOf(disk), "from the tests")},
      {"ours.td0", "tele", d88build::teleDisk(d88build::td0TracksOf(disk), {})},
      {"ours-advanced.td0", "tele", d88build::teleDisk(d88build::td0TracksOf(disk), advanced)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, c.bytes);
    const std::string back = std::string(c.name) + ".raw";
    dsktrans(c.name, c.type, back, "raw");
    EXPECT_TRUE(testing_support::readFile(scratch.file(back)) == raw);
  }
}

TEST_F(DumpRoundTripTest, InfoReportsWhatTheReadingFoundAndWhereItStopped) {
  Disk disk = setDisk(4, 3);
  d88build::findSector(disk, 0, 2)->deleted = 0x10;
  d88build::findSector(disk, 0, 3)->status = 0xB0;
  std::vector<d88build::Td0Track> tracks = d88build::td0TracksOf(disk);
  tracks[1].sectors[4].flags = 0x20 | 0x01;  // no data, a duplicate
  tracks.resize(3);
  d88build::Td0Options options;
  options.advanced = true;
  options.comment = "dumped\ntwice";
  Bytes image = d88build::teleDisk(tracks, options);
  // Into track 2, whose first 3 sectors stay whole: with the 31 of tracks 0
  // and 1, 34 records of 272 bytes after the disk header's 688.
  image.resize(image.size() - 200);
  write("cut.td0", image);
  const std::string report = info("cut.td0");
  const std::string head = report.substr(0, report.find(console("\nDisk 0")));
  EXPECT_EQ(
      head.substr(head.find(": ")),
      console(": " + std::to_string(image.size()) +
              " bytes, TeleDisk, advanced compression, read as 1 D88 disk of 9936 bytes\n"
              "  read:   2 tracks, 34 sectors; 1 deleted, 1 with a data error, 1 without data, "
              "1 duplicate\n"
              "  comment: \"dumped\\x0Atwice\"\n"
              "  stopped: the file ends inside a data block at track record 2; what came "
              "before is read\n"));
  // Disk E's label stands in track 0, which is whole: it is recognised.
  EXPECT_NE(report.find("  label:  disk E, "), std::string::npos) << report;
}

TEST_F(DumpRoundTripTest, AFileIsReadAsD88FirstAndAsAnotherFormatOnlyWhenThatFindsNothing) {
  // A D88 image of disk B whose disk name begins as an ImageDisk file does.
  Disk named = setDisk(1, 8);
  named.name = "IMD 1.18";
  const Bytes namedImage = d88build::serialiseImage({named});
  Disk plain = named;
  plain.name = "";
  // Noise of the raw size, and an ImageDisk image of a disk that is none of
  // the set.
  Bytes noise(327680);
  std::uint32_t x = 99;
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  write("named.d88", namedImage);
  write("plain.d88", d88build::serialiseImage({plain}));
  write("noise.2d", noise);
  write("other.imd", d88build::imageDisk(d88build::imdTracksOf(setDisk(-1, 8))));

  const Cut named88 = cut("named.d88");
  const Cut plain88 = cut("plain.d88");
  EXPECT_EQ(named88.run.out, plain88.run.out);
  EXPECT_TRUE(named88.files == plain88.files);
  EXPECT_EQ(named88.files.size(), 12u);
  const std::string namedReport = info("named.d88");
  EXPECT_NE(namedReport.find(": " + std::to_string(namedImage.size()) + " bytes, 1 disk"),
            std::string::npos)
      << namedReport;
  EXPECT_NE(namedReport.find("  name:   \"IMD 1.18\""), std::string::npos) << namedReport;

  for (const char* name : {"noise.2d", "other.imd"}) {
    SCOPED_TRACE(name);
    const Cut none = cut(name);
    EXPECT_EQ(none.run.status, 0);
    EXPECT_EQ(none.run.out, "");
    EXPECT_EQ(none.run.err, "");
    EXPECT_TRUE(none.files.empty());
  }
  // The noise is taken as D88, as it always was; the ImageDisk image is named
  // and its disk reported, a disk of no label of the set.
  const std::string noiseReport = info("noise.2d");
  EXPECT_EQ(noiseReport.find("read as"), std::string::npos) << noiseReport;
  const std::string otherReport = info("other.imd");
  EXPECT_NE(otherReport.find(", ImageDisk, read as 1 D88 disk of "), std::string::npos)
      << otherReport;
  EXPECT_NE(otherReport.find("  label:  none; its 44 bytes are "), std::string::npos)
      << otherReport;
}

}  // namespace
