// What the tools do to the folder they write in and to the streams they print on,
// when what stands there is hostile or the system refuses a write: the built
// programs run in fresh folders, their files compared with those of a plain cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "tests/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "tests/scoped_mount.h"
#endif

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::console;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

// The paths of the built programs are handed in by the build as macros, so the tests run real
// processes and not library calls.
const std::string kCutter = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;

// The name each output's temporary file had when it was fixed.
std::string oldTemporaryName(const std::string& name) { return name + ".d88cut-tmp"; }

// The bytes of a file the test planted without a read bit: read as its owner
// may after granting it one, which root needs not; its mode is then restored.
Bytes readPlanted(const fs::path& path) {
  // Kept for the end, since tests compare the mode of the same file again after its bytes were
  // read.
  const fs::perms mode = fs::status(path).permissions();
  fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
  Bytes bytes = readFile(path.string());
  fs::permissions(path, mode);
  return bytes;
}

// Gathers the output names from the tables of the cutter itself, so the expectations follow the
// tables. The names come in the order of the labels and their cuts, which the test of merged
// output relies on.
std::vector<std::string> outputNames() {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < diskset::kDiskLabelCount; ++i) {
    const diskset::CutList* list = diskset::kDiskLabels[i].cutList;
    // A label may have no cut list; such a disk adds no names.
    if (list == nullptr) continue;
    diskset::forEachCut(*list, [&](const diskset::FileCut& cut) { names.push_back(cut.name); });
  }
  return names;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every test starts from its own scratch folder: an image of five disks, an empty `work` to run
// in, `outside` for the targets of links, and the result of one undisturbed cut. That cut is the
// yardstick, so a test states only in what it may differ.
class OutputSafetyTest : public ::testing::Test {
 protected:
  OutputSafetyTest() : work(scratch.path() / "work"), outside(scratch.path() / "outside") {
    fs::create_directory(work);
    fs::create_directory(outside);
    std::vector<d88build::Disk> disks;
    // One disk for each of the rows 0 to 4, each with a second argument of its own, row + 1.
    for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, row + 1));
    image = d88build::serialiseImage(disks);
    // The image lies beside `work` and not in it, so it is neither an output nor a stray there.
    testing_support::writeBytes(imagePath(), image);
    // What a cut into an empty folder gives: the files every other cut must match.
    const fs::path plain = scratch.path() / "plain";
    fs::create_directory(plain);
    const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, plain);
    // A constructor cannot use ASSERT, which returns from its function; a failed cut is recorded
    // here and the construction goes on.
    EXPECT_EQ(run.status, 0) << run.err;
    plainOut = run.out;
    for (const std::string& name : outputNames()) {
      plainFiles[name] = readFile((plain / name).string());
    }
    // A wrong count would mean that names or tables have changed, and the loops over plainFiles
    // would then check less than they seem to.
    EXPECT_EQ(plainFiles.size(), 39u);
  }

  std::string imagePath() const { return scratch.file("image.d88"); }

  // Every output in `dir` but those in `absent` holds what the plain cut wrote.
  void expectPlainFiles(const fs::path& dir, const std::set<std::string>& absent = {}) const {
    // Goes by the list of the plain cut, so a missing output is found as well as a wrong one.
    for (const auto& [name, bytes] : plainFiles) {
      if (absent.count(name) != 0) continue;
      SCOPED_TRACE(name);
      // symlink_status does not follow a link: a link to a file with the right bytes is still a
      // failure. The ASSERT leaves this helper, not the test that called it.
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
      // Compared inside EXPECT_TRUE, which does not print both files byte by byte when they
      // differ.
      EXPECT_TRUE(readFile((dir / name).string()) == bytes);
    }
  }

  // Names in `dir` that are neither an output nor listed in `expected`.
  std::vector<std::string> strays(const fs::path& dir,
                                  const std::set<std::string>& expected = {}) const {
    // Looks at the folder from the other side than expectPlainFiles: whatever the plain cut did
    // not make and the caller did not announce is returned, temporary files above all.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (plainFiles.count(name) == 0 && expected.count(name) == 0) found.push_back(name);
    }
    return found;
  }

  // Has to stay the first member: `work` and `outside` are made from its path in the constructor,
  // and members are initialised in the order of their declaration.
  ScopedTempDir scratch;
  fs::path work;
  fs::path outside;  // link targets, beside the working folder
  Bytes image;
  // What the plain cut printed; a run that fails for one file is still expected to print the same.
  std::string plainOut;
  std::map<std::string, Bytes> plainFiles;
};

// What can stand under a name: planted before a cut, then checked to be as it was.
struct Hostile {
  // Also the name of the parameterised test, where GoogleTest allows letters, digits and
  // underscores.
  const char* what;
  // Plants it at `at`, links aiming into `outside`; returns why it cannot be
  // made on this system, or "" once planted.
  std::string (*plant)(const fs::path& at, const fs::path& outside);
  // Called after the run with the same two paths that plant was given.
  void (*expectUnchanged)(const fs::path& at, const fs::path& outside);
};

const Bytes kPrecious = textBytes("precious: a file the cut must never touch");

// A file the user cares about, readable by its owner only.
void plantTarget(const fs::path& outside) {
  const fs::path target = outside / "target";
  // Called once for every output name; the first call makes the file, and the later links and hard
  // links all aim at that one.
  if (fs::exists(target)) return;
  testing_support::writeBytes(target.string(), kPrecious);
  // Mode 0600 differs from what a new output gets under the umask of the test, so a change of mode
  // made through a link would show.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

// Content and mode are checked apart, since a program that follows a link could alter either one.
void expectTargetUnchanged(const fs::path& outside) {
  const fs::path target = outside / "target";
  EXPECT_TRUE(readFile(target.string()) == kPrecious);
#if !defined(_WIN32)
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

std::string makeSymlink(const fs::path& to, const fs::path& at) {
  std::error_code error;
  // The error is taken as a value, for a system without symbolic links is a reason to skip and not
  // a failure.
  fs::create_symlink(to, at, error);
  return error ? "symbolic links cannot be made here (" + error.message() +
                     "): Windows makes them only in Developer Mode or for an administrator, "
                     "wine not at all"
               : "";
}

const Hostile kHostiles[] = {
    {"symlink",
     [](const fs::path& at, const fs::path& outside) {
       plantTarget(outside);
       return makeSymlink(outside / "target", at);
     },
     [](const fs::path& at, const fs::path& outside) {
       EXPECT_TRUE(fs::is_symlink(at));
       expectTargetUnchanged(outside);
     }},
    {"dangling_symlink",
     [](const fs::path& at, const fs::path& outside) {
       // Each link gets a missing target of its own. A program that opened the link for writing
       // would create that target, and its name would tell which link was followed.
       return makeSymlink(outside / ("nothing-" + at.filename().string()), at);
     },
     [](const fs::path& at, const fs::path& outside) {
       EXPECT_TRUE(fs::is_symlink(at));
       EXPECT_FALSE(
           fs::exists(fs::symlink_status(outside / ("nothing-" + at.filename().string()))));
     }},
    {"hard_link",
     [](const fs::path& at, const fs::path& outside) {
       plantTarget(outside);
       std::error_code error;
       fs::create_hard_link(outside / "target", at, error);
       return error ? "hard links cannot be made here: " + error.message() : std::string();
     },
     [](const fs::path& at, const fs::path& outside) {
       // Both names belong to one file, so writing in place under this one would change the target
       // as well.
       EXPECT_TRUE(readFile(at.string()) == kPrecious);
       expectTargetUnchanged(outside);
     }},
    {"fifo",
     [](const fs::path& at, const fs::path&) {
#if defined(_WIN32)
       (void)at;
       // A text that is not empty makes the test skip itself with that text as the reason.
       return std::string(
           "Windows has no FIFOs: the test of a FIFO under a temporary name runs on Linux");
#else
       return mkfifo(at.string().c_str(), 0666) == 0 ? std::string() : "mkfifo failed";
#endif
     },
     [](const fs::path& at, const fs::path&) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at))); }},
    {"folder",
     [](const fs::path& at, const fs::path&) {
       fs::create_directory(at);
       return std::string();
     },
     [](const fs::path& at, const fs::path&) {
       EXPECT_TRUE(fs::is_directory(fs::symlink_status(at)));
       // Still empty, so nothing was put into the folder in place of a file beside it.
       EXPECT_TRUE(fs::is_empty(at));
     }},
    {"mode_000_file",
     [](const fs::path& at, const fs::path&) {
       testing_support::writeBytes(at.string(), textBytes("left over"));
       // Without any permission bit an ordinary user cannot open the file; root can, and must
       // leave it alone all the same.
       fs::permissions(at, fs::perms::none);
       return std::string();
     },
     [](const fs::path& at, const fs::path&) {
       EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
#if !defined(_WIN32)
       // Has to come before readPlanted, which changes the mode for the time of its reading.
       EXPECT_EQ(fs::status(at).permissions(), fs::perms::none);
#endif
       EXPECT_TRUE(readPlanted(at) == textBytes("left over"));
     }},
};

// GoogleTest finds this by the type of the parameter and prints the name; otherwise it would print
// the bytes of the struct.
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.what; }

// Joins the fixture to the parameter, so each kind of obstacle gets a fresh folder and a plain cut
// of its own.
class HostileFolderTest : public OutputSafetyTest, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileFolderTest, WhatStandsUnderTheOldTemporaryNamesIsLeftAlone) {
  const Hostile& hostile = GetParam();
  std::set<std::string> planted;
  for (const std::string& name : outputNames()) {
    // An obstacle is put under the former temporary name of every output, so no output can be
    // written by way of such a name without meeting one.
    const std::string why = hostile.plant(work / oldTemporaryName(name), outside);
    // The system either can make this kind or cannot, so the first refusal settles the whole test.
    if (!why.empty()) GTEST_SKIP() << why;
    planted.insert(oldTemporaryName(name));
  }
#if defined(_WIN32)
  const std::string prefix;
#else
  // Should a FIFO be opened, the run would wait for ever; `timeout` ends it.
  const std::string prefix = "umask 022; timeout 10 ";
#endif
  // Measured because waiting on a FIFO or trying again for long would otherwise pass unnoticed as
  // long as the run ends well.
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, work, prefix);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The obstacles leave no trace in what the program prints, neither here nor on the standard
  // error.
  EXPECT_EQ(run.out, plainOut);
  // Far below the ten seconds of `timeout`, which would already show as a failed status.
  EXPECT_LT(seconds, 1.0);
  expectPlainFiles(work);
  EXPECT_EQ(strays(work, planted), std::vector<std::string>());
  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    hostile.expectUnchanged(work / name, outside);
  }
#if !defined(_WIN32)
  for (const std::string& name : outputNames()) {
    // Under umask 022 a new file of 0666 becomes 0644. A narrower mode, as temporary files often
    // have, must not stay on the finished output.
    EXPECT_EQ(fs::status(work / name).permissions(), fs::perms(0644)) << name;
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileFolderTest, ::testing::ValuesIn(kHostiles),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                           // Gives tests names such as Planted/...symlink in place of a running
                           // number.
                           return std::string(info.param.what);
                         });

#if !defined(_WIN32)
TEST_F(OutputSafetyTest, ANewOutputGetsTheModeOfANewFileAndAReplacedOneKeepsItsOwn) {
  // The three masks lead to different modes for a new file: 0644, 0600 and 0664.
  for (const mode_t mask : {022, 077, 002}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    // The fixture is built once for the test and not for each mask, so the folder is emptied by
    // hand.
    fs::remove_all(work);
    fs::create_directory(work);
    // A leftover of an old temporary name, never an output, stays as it is.
    const std::map<std::string, fs::perms> standing = {
        {"DRIVER", fs::perms(0600)},           {"ADPCM", fs::perms(0640)},
        {"MUS100", fs::perms(0755)},           {"MUS101", fs::perms(0606)},
        {"ADPCM.d88cut-tmp", fs::perms::none},
    };
    for (const auto& [name, mode] : standing) {
      testing_support::writeBytes((work / name).string(), textBytes("older"));
      fs::permissions(work / name, mode);
    }
    char umaskCommand[32];
    // The text goes before the command in the shell, so the mask holds for the cutter and not for
    // the test itself.
    std::snprintf(umaskCommand, sizeof umaskCommand, "umask %03o; ", static_cast<unsigned>(mask));
    const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, work, umaskCommand);
    EXPECT_EQ(run.status, 0) << run.err;
    expectPlainFiles(work);
    for (const std::string& name : outputNames()) {
      const auto stood = standing.find(name);
      // MUS100 stood with 0755 and keeps it under every mask; an output that did not stand before
      // gets 0666 without the bits of the mask, for example 0600 under 077.
      const fs::perms expected = stood != standing.end() ? stood->second : fs::perms(0666 & ~mask);
      EXPECT_EQ(fs::status(work / name).permissions(), expected) << name;
    }
    EXPECT_EQ(fs::status(work / "ADPCM.d88cut-tmp").permissions(), fs::perms::none);
    EXPECT_EQ(readPlanted(work / "ADPCM.d88cut-tmp"), textBytes("older"));
  }
}
#endif

// The image is called like one of the outputs it holds. The cutter has to leave that one output
// out, report it and still write the others.
TEST_F(OutputSafetyTest, TheImageUnderAnOutputNameIsNeverReplaced) {
  testing_support::writeBytes((work / "MUS100").string(), image);
  // A bare name, a way through the parent folder and an absolute path. The folder is kept between
  // the runs, so the image must survive each run to be read by the next.
  for (const std::string& path :
       {std::string("MUS100"), std::string("../work/MUS100"), (work / "MUS100").string()}) {
    SCOPED_TRACE(path);
    const RunResult run = testing_support::runProgram(kCutter, {path}, work);
    // One refused output is enough for status 1, although the rest was cut.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, plainOut);
    EXPECT_EQ(run.err, console("d88cut: MUS100: is the image being read; not replaced\n"));
    EXPECT_TRUE(readFile((work / "MUS100").string()) == image);
    // MUS100 is left out of the comparison because it still holds the image, which was checked on
    // its own above.
    expectPlainFiles(work, {"MUS100"});
    EXPECT_EQ(strays(work), std::vector<std::string>());
  }
}

struct ImageLink {
  const char* what;
  // Chooses how the second name is made: a symbolic link points to the image's path, a hard link
  // is the image itself under another name.
  bool symbolic;
};

void PrintTo(const ImageLink& link, std::ostream* out) { *out << link.what; }

class ImageLinkTest : public OutputSafetyTest, public ::testing::WithParamInterface<ImageLink> {};

// Here the program is given the image's own path and meets the image again as MUS100 in its
// working folder, so comparing names would not find it.
TEST_P(ImageLinkTest, ALinkToTheImageUnderAnOutputNameIsNotReplaced) {
  std::error_code error;
  if (GetParam().symbolic) {
    const std::string why = makeSymlink(imagePath(), work / "MUS100");
    if (!why.empty()) GTEST_SKIP() << why;
  } else {
    fs::create_hard_link(imagePath(), work / "MUS100", error);
    if (error) GTEST_SKIP() << "hard links cannot be made here: " << error.message();
  }
  const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, plainOut);
  EXPECT_EQ(run.err, console("d88cut: MUS100: is the image being read; not replaced\n"));
  EXPECT_TRUE(readFile(imagePath()) == image);
  // The link is still what it was: a replaced symbolic link would now be an ordinary file, even if
  // the image behind it were whole.
  EXPECT_EQ(fs::is_symlink(work / "MUS100"), GetParam().symbolic);
  expectPlainFiles(work, {"MUS100"});
  EXPECT_EQ(strays(work, {"MUS100"}), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Links, ImageLinkTest,
                         ::testing::Values(ImageLink{"hard_link", false},
                                           ImageLink{"symlink", true}),
                         [](const ::testing::TestParamInfo<ImageLink>& info) {
                           return std::string(info.param.what);
                         });

// An image may happen to bear the name that was once used for the temporary file of DRIVER. It has
// to be read to the end and must be neither overwritten nor removed.
TEST_F(OutputSafetyTest, AnImageUnderTheOldTemporaryNameIsOnlyRead) {
  const std::string name = oldTemporaryName("DRIVER");
  testing_support::writeBytes((work / name).string(), image);
  // The relative name is found because the program runs inside `work`.
  const RunResult run = testing_support::runProgram(kCutter, {name}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, plainOut);
  EXPECT_TRUE(readFile((work / name).string()) == image);
  expectPlainFiles(work);
  EXPECT_EQ(strays(work, {name}), std::vector<std::string>());
}

TEST_F(OutputSafetyTest, StdoutAndStderrInOneFileKeepTheirOrder) {
  // MUS101 stops after 2 of its 4 sectors, and the image is called MUS105.
  d88build::Disk a = setDisk(0, 1);
  // Sector 3 of track 45 is renumbered to 78, so a search for it fails: two sectors of 256 bytes
  // are found, which gives the 512 of 1024 bytes in the message.
  d88build::findSector(a, 45, 3)->r = 78;
  testing_support::writeBytes((work / "MUS105").string(), d88build::serialiseImage({a}));
  // Both streams go to one place, where text held back in a buffer would come out after messages
  // printed later.
  const RunResult run = testing_support::runProgramMerged(kCutter, {"MUS105"}, work);
  EXPECT_EQ(run.status, 1);
  // The expected text is put together in the order of the work: the disk's message, then a line
  // for each file, directly followed by the complaint about that file.
  std::string expected = diskset::kDiskLabels[0].message;
  for (const std::string& name : outputNames()) {
    // The image holds disk 0 alone, and the expected lines end before this name.
    if (name == "EFFECT") break;
    expected += "cutting ... " + name + "\n";
    if (name == "MUS101") {
      expected += "d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled\n";
    }
    if (name == "MUS105") expected += "d88cut: MUS105: is the image being read; not replaced\n";
  }
  EXPECT_EQ(run.out, console(expected));
}

#if !defined(_WIN32)
// Runs the program with its standard output sent to `target` instead.
std::string stdoutTo(const std::string& target) {
  // In `sh -c` the first word after the script is $0 and the others are "$@", so the program and
  // its arguments pass through unchanged. With exec the program takes the place of the shell, and
  // its exit status is the one seen.
  return "sh -c 'exec \"$0\" \"$@\" >" + target + "' ";
}
#endif

TEST_F(OutputSafetyTest, AFullStandardOutputIsReportedByBothPrograms) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no /dev/full: the test of a full standard output runs on Linux";
#else
  // Every write to this device fails with "No space left on device", which imitates a full disk
  // without filling one.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here: the test is left out";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    const char* name;
  };
  const Case cases[] = {
      {kCutter, {imagePath()}, "d88cut"},
      {kInfo, {imagePath()}, "d88info"},
      // Far more than a buffer: the first failure comes in the middle.
      {kInfo, {"--sectors", imagePath()}, "d88info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    // Emptied for each case, so the files found afterwards were made by this run and not by the
    // one before.
    fs::remove_all(work);
    fs::create_directory(work);
    const RunResult run =
        testing_support::runProgram(c.program, c.args, work, stdoutTo("/dev/full"));
    EXPECT_EQ(run.status, 1);
    // The standard error is not redirected and still works. The comparison with the whole text
    // also demands that the failure is reported once, however many writes failed.
    EXPECT_EQ(run.err,
              std::string(c.name) + ": cannot write standard output: No space left on device\n");
    // Losing the printed text is no reason to stop cutting: the files are complete although the
    // status is 1.
    if (c.program == kCutter) expectPlainFiles(work);
  }
#endif
}

TEST_F(OutputSafetyTest, AFileOverTheSizeLimitIsAnOrdinaryWriteError) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no ulimit: the test of a file over the size limit runs on Linux";
#else
  // 32 blocks of 512 bytes (1024 in some shells): ADPCM's 56 KiB cannot be
  // written, the rest can.
  const std::string limit = "ulimit -f 32; ";
  // An older file stands under the name, so the failed write has something to lose. It must come
  // through whole, as the new content is over the limit: 57344 bytes against 16384 or 32768.
  testing_support::writeBytes((work / "ADPCM").string(), textBytes("older ADPCM"));
  const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, work, limit);
  // Going over the limit raises SIGXFSZ, whose default action ends the process. A status of 1 with
  // a message shows that the program received the error and went on.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "d88cut: cannot write ADPCM: File too large\n");
  EXPECT_EQ(run.out, plainOut);
  EXPECT_TRUE(readFile((work / "ADPCM").string()) == textBytes("older ADPCM"));
  expectPlainFiles(work, {"ADPCM"});
  // The part of ADPCM that did fit under the limit has been removed again.
  EXPECT_EQ(strays(work), std::vector<std::string>());

  // d88info's report outgrows the limit on standard output: what fitted is kept.
  const std::string report =
      testing_support::runProgram(kInfo, {"--sectors", imagePath()}, work).out;
  const RunResult info =
      testing_support::runProgram(kInfo, {"--sectors", imagePath()}, work, limit);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, "d88info: cannot write standard output: File too large\n");
  // 32 blocks of 512 bytes, the smaller of the two block sizes, give the lower bound of 16384
  // bytes that must have been kept.
  EXPECT_GE(info.out.size(), 32u * 512);
  EXPECT_LT(info.out.size(), report.size());
  // What was kept is the beginning of the full report, without a gap or a repeated piece.
  EXPECT_EQ(report.compare(0, info.out.size(), info.out), 0);
#endif
}

// Several cutters write the same names at once. Each must bring its files to an end without using
// or removing the temporary files of another, and every replacement has to show a whole file.
TEST_F(OutputSafetyTest, SimultaneousRunsInOneFolderAllSucceed) {
  struct Case {
    int runs;
    int rounds;
  };
  // Two at a time for twenty rounds and six at a time for six, that is 40 and 36 runs: one case
  // goes for many rounds, the other for crowding.
  for (const Case& c : {Case{2, 20}, Case{6, 6}}) {
    SCOPED_TRACE(std::to_string(c.runs) + " runs at once");
    fs::remove_all(work);
    fs::create_directory(work);
    // Shared with the reader thread, hence atomic; so is the count of bad reads.
    std::atomic<bool> cutting{true};
    std::atomic<int> badReads{0};
#if !defined(_WIN32)
    // A file is replaced whole: a reader never sees it partly written. (On
    // Windows a file held open cannot be replaced, so no reader runs there.)
    std::thread reader([&] {
      while (cutting) {
        for (const char* name : {"DRIVER", "ADPCM"}) {
          // The folder starts empty, so the reader waits for the first run to bring the file. Once
          // there, a file is replaced and not removed first, so the read after this check finds
          // one.
          if (!fs::exists(work / name)) continue;
          // at() looks the entry up without ever inserting one, so this thread and the main thread
          // can both read the map.
          if (readFile((work / name).string()) != plainFiles.at(name)) ++badReads;
        }
      }
    });
#endif
    for (int round = 0; round < c.rounds; ++round) {
      // Made at its full size before the threads start, so each thread writes to an element of its
      // own and no element moves.
      std::vector<RunResult> results(static_cast<std::size_t>(c.runs));
      std::vector<std::thread> threads;
      for (RunResult& result : results) {
        threads.emplace_back(
            [&] { result = testing_support::runProgram(kCutter, {imagePath()}, work); });
      }
      // All runs have to be over before results are read and strays are looked for, as temporary
      // files may exist while a run is going on.
      for (std::thread& thread : threads) thread.join();
      for (const RunResult& result : results) {
        EXPECT_EQ(result.status, 0) << "round " << round << ": " << result.err;
        EXPECT_EQ(result.out, plainOut);
      }
      expectPlainFiles(work);
      EXPECT_EQ(strays(work), std::vector<std::string>());
      // Leaves the loop and not the test: the reader must still be told to stop and be joined,
      // since destroying a running std::thread ends the whole process.
      if (HasFailure()) break;
    }
    // Has to come before the join, as the reader loops until it sees this.
    cutting = false;
#if !defined(_WIN32)
    reader.join();
#endif
    EXPECT_EQ(badReads, 0);
  }
}

// A read-only output is the user's way of saying that it should stay. Replacing by rename asks for
// write permission on the folder and not on the file, so the program has to look at the file's
// mode itself.
TEST_F(OutputSafetyTest, AWriteProtectedOutputIsNotReplaced) {
  const Bytes older = textBytes("older, protected");
  testing_support::writeBytes((work / "MUS100").string(), older);
#if defined(_WIN32)
  // The read-only attribute.
  fs::permissions(work / "MUS100",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The system's message differs in wording, so the beginning alone is compared.
  const RunResult run = testing_support::runProgram(kCutter, {imagePath()}, work);
  // The system's text: "Access is denied" (wine says "Access denied").
  EXPECT_EQ(run.err.rfind("d88cut: cannot write MUS100: Access", 0), 0u) << run.err;
#else
  const char* const asNobody = "the test of a file d88cut may not write runs it as the user nobody";
  // Giving files to another user and running a program as that user both need root; without it the
  // test is skipped with the reason.
  if (geteuid() != 0) GTEST_SKIP() << asNobody << ", which needs root: run ctest as root";
  if (!testing_support::onPath("setpriv")) {
    GTEST_SKIP() << asNobody << " through setpriv: install the Debian package util-linux";
  }
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (nobody == nullptr || nogroup == nullptr) {
    GTEST_SKIP() << asNobody << " of the group nogroup, which this system lacks";
  }
  // A folder that nobody may write, holding a file of nobody's that is read-only.
  fs::permissions(scratch.path(), fs::perms(0755));
  // The folder belongs to nobody, who can therefore create and rename files in it. What stops the
  // write is then the mode of MUS100 and not the folder.
  ASSERT_EQ(chown(work.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  ASSERT_EQ(chown((work / "MUS100").c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  fs::permissions(work / "MUS100", fs::perms(0444));
  const RunResult run = testing_support::runProgram(
      kCutter, {imagePath()}, work, "setpriv --reuid=nobody --regid=nogroup --clear-groups ");
  EXPECT_EQ(run.err, "d88cut: cannot write MUS100: Permission denied\n");
  // The mode was not changed on the way, not even to try the write.
  EXPECT_EQ(fs::status(work / "MUS100").permissions(), fs::perms(0444));
#endif
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, plainOut);
  // Common to both systems from here: one failed file, the others cut, and the protected one as it
  // was.
  EXPECT_TRUE(readFile((work / "MUS100").string()) == older);
  expectPlainFiles(work, {"MUS100"});
  EXPECT_EQ(strays(work), std::vector<std::string>());
#if !defined(_WIN32)
  // Root, whom the system would let write it, leaves it as the user had to.
  const RunResult asRoot = testing_support::runProgram(kCutter, {imagePath()}, work);
  EXPECT_EQ(asRoot.status, 1);
  EXPECT_EQ(asRoot.out, plainOut);
  // The same message as for nobody, although the system itself would have let root write the file.
  EXPECT_EQ(asRoot.err, run.err);
  EXPECT_TRUE(readFile((work / "MUS100").string()) == older);
  EXPECT_EQ(fs::status(work / "MUS100").permissions(), fs::perms(0444));
  EXPECT_EQ(strays(work), std::vector<std::string>());
#endif
}

// Whoever runs them, d88cut and d88merge -f replace no file that has no write
// permission bit at all; a file with one is replaced and keeps its mode.
TEST_F(OutputSafetyTest, AnOutputWithoutAnyWriteBitIsNotReplacedByAnyone) {
#if defined(_WIN32)
  const char* refusal = ": Access";  // the system's text for the read-only attribute
  const std::vector<fs::perms> modes = {fs::perms(0444)};
#else
  const char* refusal = ": Permission denied\n";
  // Read-only, no permission at all, and read with execute: three modes that have no write bit for
  // owner, group or others.
  const std::vector<fs::perms> modes = {fs::perms(0444), fs::perms::none, fs::perms(0555)};
#endif
  const Bytes older = textBytes("older, protected");
  for (const fs::perms mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << static_cast<unsigned>(mode));
    fs::remove_all(work);
    fs::create_directory(work);
    // One file for each program: MUS100 is an output of the cutter, merged.d88 the one that the
    // merger is told to write.
    for (const char* name : {"MUS100", "merged.d88"}) {
      testing_support::writeBytes((work / name).string(), older);
      fs::permissions(work / name, mode);
    }
    const RunResult cut = testing_support::runProgram(kCutter, {imagePath()}, work);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out, plainOut);
    const std::string cutRefusal = "d88cut: cannot write MUS100";
    EXPECT_EQ(cut.err.rfind(cutRefusal + refusal, 0), 0u) << cut.err;
    // With -f the merger may replace an existing file, so the refusal comes from the missing write
    // bits and not from the file being there.
    const RunResult merge =
        testing_support::runProgram(kMerge, {"-f", "-o", "merged.d88", imagePath()}, work);
    EXPECT_EQ(merge.status, 1);
    const std::string mergeRefusal = "d88merge: cannot write merged.d88";
    EXPECT_EQ(merge.err.rfind(mergeRefusal + refusal, 0), 0u) << merge.err;
    for (const char* name : {"MUS100", "merged.d88"}) {
      // The mode is compared first, because readPlanted grants a read bit for a moment.
      EXPECT_EQ(fs::status(work / name).permissions(), mode) << name;
      EXPECT_TRUE(readPlanted(work / name) == older) << name;
    }
    expectPlainFiles(work, {"MUS100"});
    // The merger's file is announced here since it is no output of the cutter; anything else would
    // be a leftover.
    EXPECT_EQ(strays(work, {"merged.d88"}), std::vector<std::string>());
    // A read-only file cannot be deleted on Windows, so the bit is granted before the folder is
    // removed.
    fs::permissions(work / "MUS100", fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(work / "merged.d88", fs::perms::owner_write, fs::perm_options::add);
  }
#if !defined(_WIN32)
  // One write bit, that of the group, is enough for root, and stays the mode.
  if (geteuid() != 0) return;
  fs::remove_all(work);
  fs::create_directory(work);
  for (const char* name : {"MUS100", "merged.d88"}) {
    testing_support::writeBytes((work / name).string(), older);
    // 0464 gives the write bit to the group and not to the owner. An ordinary owner would be
    // refused by the system, so this part is left to root.
    fs::permissions(work / name, fs::perms(0464));
  }
  const RunResult cut = testing_support::runProgram(kCutter, {imagePath()}, work);
  EXPECT_EQ(cut.status, 0) << cut.err;
  expectPlainFiles(work);
  const RunResult merge =
      testing_support::runProgram(kMerge, {"-f", "-o", "merged.d88", imagePath()}, work);
  EXPECT_EQ(merge.status, 0) << merge.err;
  // Merging a single image gives back its own bytes, so the old content has been replaced
  // completely.
  EXPECT_TRUE(readFile((work / "merged.d88").string()) == image);
  for (const char* name : {"MUS100", "merged.d88"}) {
    EXPECT_EQ(fs::status(work / name).permissions(), fs::perms(0464)) << name;
  }
#endif
}

#if !defined(_WIN32)
// Starts d88cut on `image` in `dir`, its output discarded.
pid_t startCutter(const std::string& image, const fs::path& dir) {
  // runProgram returns when the program has ended; here the process id is needed while it runs.
  // The program is started without a shell between, so a signal to this id reaches the cutter
  // itself.
  const pid_t pid = fork();
  if (pid == 0) {
    // The child changes folder before it starts the program, so a relative image path would be
    // looked for in `dir`; the caller passes a full path.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(kCutter.c_str(), kCutter.c_str(), image.c_str(), static_cast<char*>(nullptr));
    // Reached if execl fails. _exit leaves out the buffers and exit handlers copied from the test,
    // and 127 is later seen as a failed run.
    _exit(127);
  }
  return pid;
}

// Each round starts a cutter over a folder with some older files, signals it at a random moment
// and then looks at every name. A file may be old, new or not yet there, but not partial, and
// nothing else may be left.
TEST_F(OutputSafetyTest, ASignalAtAnyMomentLeavesEveryFileOldOrNewAndNoTemporaryFile) {
  // 64 disks: every file is written again and again, so that signals meet every
  // step of writing one.
  std::vector<d88build::Disk> disks;
  // The same pairs of arguments as in the fixture, repeated: disk 5 equals disk 0. However far a
  // run gets, each finished file therefore has the bytes in plainFiles.
  for (int k = 0; k < 64; ++k) disks.push_back(setDisk(k % 5, k % 5 + 1));
  const std::string big = scratch.file("big.d88");
  testing_support::writeBytes(big, d88build::serialiseImage(disks));
  // Signals come at a random moment of a run's time, the fastest of three; a
  // run that ends before its signal shortens the moments of the next rounds, so
  // that a busy machine's slower start does not leave every signal too late.
  auto runTime = std::chrono::steady_clock::duration::max();
  for (int k = 0; k < 3; ++k) {
    const auto start = std::chrono::steady_clock::now();
    // Timed in `outside`, so `work` is not touched. The fastest run is used, as a slow one would
    // put many signals after the end.
    testing_support::runProgram(kCutter, {big}, outside);
    runTime = std::min(runTime, std::chrono::steady_clock::now() - start);
  }
  // At least a millisecond, so the range of delays cannot shrink to nothing if the runs are very
  // short.
  long maxDelay = std::max<long>(
      1000,
      static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(runTime).count()));
  const auto started = std::chrono::steady_clock::now();

  const Bytes older = textBytes("older");
  // A fixed seed repeats the choice of files, signals and delays; the moment the program has
  // reached by then still varies.
  std::mt19937 random(12345);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  int killed = 0;
  int round = 0;
  const auto inTime = [&started] {
    return std::chrono::steady_clock::now() - started < std::chrono::seconds(4);
  };
  // At least 20 rounds whatever they take, and up to 400 as long as four seconds have not passed.
  for (; round < 400 && (round < 20 || inTime()); ++round) {
    fs::remove_all(work);
    fs::create_directory(work);
    // Half the outputs stand from before.
    std::set<std::string> planted;
    for (const std::string& name : outputNames()) {
      if (random() % 2 != 0) continue;
      testing_support::writeBytes((work / name).string(), older);
      // Remembered because the checks below depend on it: such a file may be old or new but must
      // not be missing.
      planted.insert(name);
    }
    const int signal = signals[random() % 3];
    const pid_t pid = startCutter(big, work);
    ASSERT_GT(pid, 0);
    // Somewhere from 0 to just under maxDelay microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % maxDelay));
    kill(pid, signal);
    int status = 0;
    // Waits until the process is gone, so the folder no longer changes while it is looked at.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    SCOPED_TRACE(testing::Message() << "round " << round << ", signal " << signal);
    if (WIFSIGNALED(status)) {
      // The program has to die of the signal itself and not exit with a status, so that whoever
      // started it can tell an interruption from an error.
      EXPECT_EQ(WTERMSIG(status), signal);
      ++killed;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
      // The run was over before its signal, so the next delays are drawn from three quarters of
      // the range, for example 8000, then 6000, then 4500, and not below 100.
      maxDelay = std::max<long>(100, maxDelay * 3 / 4);
    }
    EXPECT_EQ(strays(work), std::vector<std::string>());
    for (const auto& [name, bytes] : plainFiles) {
      SCOPED_TRACE(name);
      const fs::path at = work / name;
      if (!fs::exists(at)) {
        // A name without a file is in order if nothing stood there; for a planted one the old file
        // was removed before the new one took its place.
        EXPECT_EQ(planted.count(name), 0u) << "an older file was lost";
        continue;
      }
      const Bytes got = readFile(at.string());
      // The older text is accepted only where it was planted. A file cut short matches neither.
      EXPECT_TRUE(got == bytes || (planted.count(name) != 0 && got == older));
    }
    if (HasFailure()) break;
  }
  // More than a quarter of the rounds must have been interrupted; after 20 rounds that is at least
  // 6.
  EXPECT_GT(killed, round / 4) << "the signals came too late to test anything";
}

// A case-insensitive FAT file system through fusefat gives each spelling of a
// name an index number of its own: the name alone tells the image.
TEST_F(OutputSafetyTest, OnAFatFolderTheImageIsKnownUnderAnotherSpellingOfItsName) {
  const std::string unusable = testing_support::fuseUnusable();
  // Mounting needs support from the system and the two tools checked below; where one is absent
  // the test is skipped with its reason.
  if (!unusable.empty()) GTEST_SKIP() << unusable;
  if (!testing_support::onPath("fusefat") || !testing_support::onPath("mkfs.vfat")) {
    GTEST_SKIP() << "the test on a FAT folder needs fusefat and mkfs.vfat: install the Debian "
                    "packages fusefat and dosfstools";
  }
  const std::string fat = scratch.file("fat.img");
  {
    std::ofstream file(fat, std::ios::binary);
    // One byte written at the end gives the file its full 16 MiB without writing all that comes
    // before it.
    file.seekp(16 * 1024 * 1024 - 1);
    file.put('\0');
  }
  ASSERT_EQ(std::system(("mkfs.vfat '" + fat + "' >/dev/null 2>&1").c_str()), 0);
  const fs::path mount = scratch.path() / "fat";
  fs::create_directory(mount);
  // A local object, so it is destroyed before the scratch folder that holds both the mount point
  // and the file behind it.
  const testing_support::ScopedMount mounted({"fusefat", "-f", "-o", "rw+", fat, mount.string()},
                                             mount);
  if (!mounted.mounted()) GTEST_SKIP() << testing_support::cannotMount(mounted.why());
  // The image is stored in small letters while the cutter writes MUS100. On this folder both
  // spellings lead to one entry, so replacing the output would destroy the image during the run.
  testing_support::writeBytes((mount / "mus100").string(), image);
  const RunResult run = testing_support::runProgram(kCutter, {"mus100"}, mount);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, plainOut);
  EXPECT_EQ(run.err, "d88cut: MUS100: is the image being read; not replaced\n");
  EXPECT_TRUE(readFile((mount / "mus100").string()) == image);
  // MUS100 is left out because that name finds the image here; the other outputs have to be
  // complete on this file system too.
  expectPlainFiles(mount, {"MUS100"});
}
#endif

}  // namespace
