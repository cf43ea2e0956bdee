// d88cut and d88info on an image whose disk fails reads of chosen bytes: the
// image lies in a FUSE file system (faulty_fs) that answers EIO for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/dump_writers.h"
#include "tests/test_support.h"

#if defined(FAULTY_FS_PATH)
#include "tests/scoped_mount.h"
#endif

namespace {

#if !defined(FAULTY_FS_PATH)
#if defined(_WIN32) || !defined(__linux__)
const char kNotBuilt[] =
    "the tests on a disk that fails reads need faulty_fs, a FUSE file system, which is built "
    "only on Linux: they run in a Linux build";
#else
const char kNotBuilt[] =
    "the tests on a disk that fails reads need faulty_fs, which was not built for want of "
    "libfuse3: install the Debian packages pkg-config, libfuse3-dev and fuse3, then configure "
    "and build again";
#endif
TEST(FaultyDiskTest, AReadErrorCostsTheFilesItMeetsAndEndsBothProgramsWithStatus1) {
  GTEST_SKIP() << kNotBuilt;
}
TEST(FaultyDiskTest, ADumpThatCannotBeReadWholeIsSaidToBeReadAsD88Only) {
  GTEST_SKIP() << kNotBuilt;
}
#else
namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::standardRecordOffset;

const std::string kCutter = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;

// Names of the files cut from the disk of this label row, in the order of its cut list; empty for
// a row without a list.
std::vector<std::string> filesOf(int row) {
  std::vector<std::string> names;
  const diskset::CutList* list = diskset::kDiskLabels[row].cutList;
  if (list != nullptr) {
    diskset::forEachCut(*list, [&](const diskset::FileCut& cut) { names.push_back(cut.name); });
  }
  return names;
}

// First runs both programs on the healthy image for a baseline, then once per case on the same
// image seen through a mount with one unreadable byte. Files away from that byte must match the
// baseline, and those that meet it must be left as they were.
TEST(FaultyDiskTest, AReadErrorCostsTheFilesItMeetsAndEndsBothProgramsWithStatus1) {
  const std::string unusable = testing_support::fuseUnusable();
  // GTEST_SKIP returns from the test, so nothing below runs without a usable FUSE.
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  ScopedTempDir scratch;
  const fs::path backing = scratch.path() / "backing";
  fs::create_directory(backing);
  std::vector<d88build::Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(testing_support::setDisk(row, row + 1));
  testing_support::writeBytes((backing / "image.d88").string(), d88build::serialiseImage(disks));

  const fs::path plain = scratch.path() / "plain";
  fs::create_directory(plain);
  const RunResult whole = runProgram(kCutter, {(backing / "image.d88").string()}, plain);
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::map<std::string, Bytes> plainFiles;
  for (const auto& entry : fs::directory_iterator(plain)) {
    plainFiles[entry.path().filename().string()] = readFile(entry.path().string());
  }
  // The loops below compare against this map, and an empty one would let them pass without
  // checking a file.
  ASSERT_EQ(plainFiles.size(), 39u);
  const std::string healthyReport =
      runProgram(kInfo, {(backing / "image.d88").string()}, plain).out;

  // The 16 added bytes step over the sector's record header to the first byte of its data.
  const auto dataOf = [](int disk, int track, int r) {
    return standardRecordOffset(disk, track, r) + 16;
  };
  struct Case {
    const char* what;
    std::int64_t sector;  // the data of the sector holding the unreadable byte
    std::int32_t track;
    std::set<std::string> lost;
    std::string cost;
  };
  const std::vector<std::string> b = filesOf(1);
  // Losing the label costs all files of disk B, since nothing else tells which cuts apply; a bad
  // byte in a file's sectors costs that file alone. MUS100 ends on the track before MUS101's, so
  // it shows that the damage does not spread to a neighbour.
  const Case cases[] = {
      {"disk B's label sector", dataOf(1, 0, 16), 0, {b.begin(), b.end()}, "disk 1 is passed over"},
      {"DRIVER's first sector", dataOf(0, 5, 1), 5, {"DRIVER"}, "DRIVER is not written"},
      {"inside track 35, in ADPCM", dataOf(0, 35, 7), 35, {"ADPCM"}, "ADPCM is not written"},
      {"MUS101's first sector, MUS100 on the track before it",
       dataOf(0, 45, 1),
       45,
       {"MUS101"},
       "MUS101 is not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // c refers into the array, so the pointer difference is the case's index; it gives the case a
    // mount point and working folder of its own.
    const std::string index = std::to_string(&c - cases);
    const fs::path mount = scratch.path() / ("mount" + index);
    const fs::path work = scratch.path() / ("work" + index);
    fs::create_directory(mount);
    fs::create_directory(work);
    // Files due to be lost exist beforehand with this content, which shows that a failed cut
    // neither overwrites nor removes an older file.
    const Bytes older = {'o', 'l', 'd'};
    for (const std::string& name : c.lost)
      testing_support::writeBytes((work / name).string(), older);
    // The bad byte lies 100 bytes into the data, yet the messages are expected to name c.sector,
    // the start of the data.
    const std::int64_t bad = c.sector + 100;
    // Declared after scratch, so it is destroyed before the folder that holds its mount point.
    const testing_support::ScopedMount mounted(
        {FAULTY_FS_PATH, backing.string(), mount.string(), "image.d88", std::to_string(bad),
         std::to_string(bad + 1)},
        mount);
    if (!mounted.mounted()) GTEST_SKIP() << testing_support::cannotMount(mounted.why());
    const std::string image = (mount / "image.d88").string();

    const RunResult cut = runProgram(kCutter, {image}, work);
    EXPECT_EQ(cut.status, 1);
    // A read that touches the byte fails whole: the sector's data is where the
    // bytes stop.
    EXPECT_EQ(cut.err, "d88cut: " + image + ": cannot read track " + std::to_string(c.track) +
                           " at offset " + std::to_string(c.sector) + ": Input/output error; " +
                           c.cost + "\n");
    for (const auto& [name, bytes] : plainFiles) {
      SCOPED_TRACE(name);
      // count() is 0 or 1 for a set: a lost file must still read "old", any other must equal the
      // healthy cut.
      EXPECT_TRUE(readFile((work / name).string()) == (c.lost.count(name) ? older : bytes));
      // The line must be printed exactly when the file is written, so a lost file may not be
      // announced.
      EXPECT_EQ(cut.out.find("cutting ... " + name + "\n") != std::string::npos,
                c.lost.count(name) == 0);
    }
    // The lost files were put there beforehand, so the folder holds all 39 names in every case;
    // one more would be a leftover.
    EXPECT_EQ(testing_support::listDir(work).size(), plainFiles.size()) << "no temporary file";

    const RunResult info = runProgram(kInfo, {image}, work);
    EXPECT_EQ(info.status, 1);
    // Unlike d88cut, d88info tells the error inside its report on standard output and keeps
    // standard error empty.
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("offset " + std::to_string(c.sector) + ": Input/output error"),
              std::string::npos)
        << info.out;
    // The whole report: every disk told, and but for a disk whose label cannot be
    // read (and so lists no files) as many lines as on the healthy image.
    const auto lines = [](const std::string& text) {
      return std::count(text.begin(), text.end(), '\n');
    };
    // Track 0 occurs only in the label case.
    if (c.track != 0) {
      EXPECT_EQ(lines(info.out), lines(healthyReport));
    }
    for (int disk = 0; disk < 5; ++disk) {
      EXPECT_NE(info.out.find("\nDisk " + std::to_string(disk) + " at offset"), std::string::npos);
    }
  }
}

// Before a dump can be converted it has to be read whole. When that fails, both programs must say
// so and go on treating the file as D88, which finds no disk to cut here.
TEST(FaultyDiskTest, ADumpThatCannotBeReadWholeIsSaidToBeReadAsD88Only) {
  const std::string unusable = testing_support::fuseUnusable();
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  ScopedTempDir scratch;
  const fs::path backing = scratch.path() / "backing";
  const fs::path mount = scratch.path() / "mount";
  const fs::path work = scratch.path() / "work";
  for (const fs::path& dir : {backing, mount, work}) fs::create_directory(dir);
  // A TeleDisk image of disk A, 342 KB, a byte of its fourth 64 KB unreadable.
  testing_support::writeBytes(
      (backing / "disk.td0").string(),
      d88build::teleDisk(d88build::td0TracksOf(testing_support::setDisk(0, 1)), {}));
  // Byte 200000 lies between 3 * 65536 = 196608 and 262144. The messages below name 196608, the
  // start of the 64 KB block that failed, not the byte itself.
  const testing_support::ScopedMount mounted(
      {FAULTY_FS_PATH, backing.string(), mount.string(), "disk.td0", "200000", "200001"}, mount);
  if (!mounted.mounted()) GTEST_SKIP() << testing_support::cannotMount(mounted.why());
  const std::string image = (mount / "disk.td0").string();

  const RunResult cut = runProgram(kCutter, {image}, work);
  EXPECT_EQ(cut.status, 1);
  // No file is cut, so the message on standard error and the status are the only signs of the
  // failure.
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, "d88cut: " + image +
                         ": cannot read the file at offset 196608: Input/output error; it is read "
                         "as D88 only\n");
  EXPECT_TRUE(testing_support::listDir(work).empty());
  // d88info puts the same notice into its report, on a line of its own and without the program's
  // name.
  const RunResult info = runProgram(kInfo, {image}, work);
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.out.find("\n  the file cannot be read at offset 196608: Input/output error; it "
                          "is read as D88 only\n"),
            std::string::npos)
      << info.out;
}
#endif

}  // namespace
