// The tool as a user sees it: run in a fresh folder on images built here, with
// its stdout, stderr, exit status and the files it leaves compared byte for byte.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "cutting/cutter.h"
#include "d88cut/help_text.h"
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

// The tests start the tool under this path, so the usage text they expect is built from it and not
// from the bare word d88cut.
const std::string kTool = D88CUT_PATH;

// One expected output file. The track number counts both sides, so track 5 is cylinder 2, head 1
// (5 / 2 and 5 % 2), and r is a sector's ID, not its position in the track. The lengths in the
// table are multiples of 256, the size of one sector.
struct ExpectedFile {
  const char* name;
  int track;
  int r;
  int length;
};

// Every file of each disk in cutting order, starting sector and length.
const std::vector<ExpectedFile> kFiles[] = {
    {{"DRIVER", 5, 1, 3072},
     {"ADPCM", 31, 1, 57344},
     {"MUS100", 44, 11, 1280},
     {"MUS101", 45, 1, 1024},
     {"MUS102", 45, 5, 1024},
     {"MUS103", 45, 9, 512},
     {"MUS104", 45, 11, 768},
     {"MUS105", 45, 14, 768},
     {"MUS106", 46, 1, 768},
     {"MUS107", 46, 4, 1792},
     {"MUS108", 46, 11, 2048},
     {"MUS109", 47, 3, 768},
     {"MUS110", 47, 6, 2304},
     {"MUS111", 48, 1, 256},
     {"MUS112", 48, 2, 512},
     {"MUS113", 48, 4, 1280}},
    {{"EFFECT", 27, 11, 768},
     {"ADPCM2", 27, 14, 768},
     {"NEWS", 50, 1, 9216},
     {"MUS200", 5, 13, 512},
     {"MUS201", 7, 6, 1024},
     {"MUS202", 26, 4, 768},
     {"MUS203", 26, 7, 1280},
     {"MUS204", 26, 12, 768},
     {"MUS205", 26, 15, 1024},
     {"MUS206", 27, 3, 512},
     {"MUS207", 27, 5, 768},
     {"MUS208", 27, 8, 1536}},
    {{"MUS300", 5, 13, 512},
     {"MUS301", 6, 1, 768},
     {"MUS302", 6, 4, 768},
     {"MUS303", 6, 7, 512},
     {"MUS304", 6, 9, 1024},
     {"MUS305", 6, 13, 1024},
     {"MUS306", 7, 1, 1280},
     {"MUS307", 7, 6, 1280},
     {"MUS308", 7, 10, 1280}},
    {{"MUS400", 4, 11, 1536}, {"MUS401", 5, 13, 512}},
    {},
};

// The file's bytes as the disk holds them: whole sectors from (track, r) on,
// R 1..16 on every track, cut to the length.
Bytes contentOf(const Disk& disk, const ExpectedFile& file) {
  // The loop appends one sector per turn until the length is reached. MUS108 (track 46, R 11, 2048
  // bytes) takes R 11 to 16 of track 46, which is 1536 bytes, then R 1 and 2 of track 47.
  Bytes out;
  int track = file.track;
  int r = file.r;
  while (static_cast<int>(out.size()) < file.length) {
    // Each sector in the range has to exist on the disk and hold data. A test that takes a sector
    // away therefore asks for the bytes in front of it.
    const d88build::Sector* s = d88build::findSector(disk, track, r);
    out.insert(out.end(), s->data.begin(), s->data.end());
    if (++r > 16) {
      r = 1;
      ++track;
    }
  }
  out.resize(static_cast<std::size_t>(file.length));
  return out;
}

// Builds the progress lines expected for one disk, in cutting order. Row 4 has no files and gives
// an empty string, so disk E adds just its recognition message to the output.
std::string cuttingLines(int row) {
  std::string lines;
  for (const ExpectedFile& f : kFiles[row]) lines += std::string("cutting ... ") + f.name + "\n";
  return lines;
}

// The row indexes both the label catalogue and kFiles, so the two tables have to list the disks in
// the same order. The row must be 0 to 4; a disk marked -1 has to be left out before this call.
std::string recognised(int row) { return diskset::kDiskLabels[row].message; }

// Gives each test a scratch folder with an empty working folder inside. Images lie beside the
// working folder, so its listing shows what the tool left there, apart from what a test puts in
// itself.
class D88CutTest : public ::testing::Test {
 protected:
  D88CutTest() : work(scratch.path() / "work") { fs::create_directory(work); }

  // Writes the image beside the working folder and runs the tool on it there.
  RunResult cut(const Bytes& image, const std::string& shellPrefix = "") {
    // Overwrites the image of an earlier call, so a test can cut several in turn. Files in the
    // working folder stay until the test removes them.
    testing_support::writeBytes(imagePath(), image);
    return testing_support::runProgram(kTool, {imagePath()}, work, shellPrefix);
  }
  std::string imagePath() const { return scratch.file("image.d88"); }
  Bytes output(const std::string& name) const {
    return testing_support::readFile((work / name).string());
  }
  std::vector<std::string> written() const { return testing_support::listDir(work); }

  // Checks that the working folder holds exactly the files of the recognised
  // disks, given as (row, disk) in file order: a later disk's file wins.
  void expectFiles(const std::vector<std::pair<int, const Disk*>>& recognisedDisks) {
    // Keyed by name, so a file that two disks both provide keeps the later disk as its source, and
    // the loop below runs in sorted order. The pointers refer to kFiles and to the caller's disks,
    // which have to outlive the call.
    std::map<std::string, std::pair<const ExpectedFile*, const Disk*>> files;
    for (const auto& [row, disk] : recognisedDisks) {
      for (const ExpectedFile& f : kFiles[row]) files[f.name] = {&f, disk};
    }
    std::vector<std::string> names;
    for (const auto& [name, source] : files) {
      names.push_back(name);
      SCOPED_TRACE(name);
      const Bytes got = output(name);
      // A wrong length ends the check before the contents are compared. The ASSERT returns from
      // this helper, not from the test that called it.
      ASSERT_EQ(got.size(), static_cast<std::size_t>(source.first->length));
      EXPECT_TRUE(got == contentOf(*source.second, *source.first)) << testing_support::hex(got);
    }
    // A leftover or extra file fails here even when the expected ones are right.
    EXPECT_EQ(written(), names);
  }

  // Has to stay declared before work, which is built from its path: members are initialised in
  // declaration order.
  ScopedTempDir scratch;
  fs::path work;
};

TEST_F(D88CutTest, CommandLineErrorsPrintUsageAndTouchNothing) {
  // A valid image stands ready so that the two-argument case can fail by its argument count alone.
  // Had the tool used the first argument, disk A's files would appear in the working folder.
  testing_support::writeBytes(imagePath(), d88build::serialiseImage({setDisk(0, 1)}));
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no argument", {}},
      {"two arguments, the first a valid image", {imagePath(), imagePath()}},
      {"three arguments", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = testing_support::runProgram(kTool, c.args, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, console("Usage: " + kTool + " [d88file]\n"));
    EXPECT_TRUE(written().empty());
  }
}

TEST_F(D88CutTest, HelpAndVersionAnswerOnStandardOutput) {
  const std::string version = testing_support::versionText("d88cut");
  struct Case {
    const char* arg;
    std::string out;
  };
  const Case cases[] = {
      {"--help", d88cut::cutterHelp().english},
      {"-h", d88cut::cutterHelp().english},
      {"--version", version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunResult run = testing_support::runProgram(kTool, {c.arg}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, console(c.out));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(written().empty());
  }
  const std::string help = d88cut::cutterHelp().english;
  // With position 0, rfind can match at the start of the text and nowhere else. The parts in the
  // loop below may stand anywhere.
  EXPECT_EQ(help.rfind("Usage: d88cut IMAGE\n", 0), 0u);
  for (const char* part : {"current directory", "--version", "Exit status: 0"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(std::string(D88CUT_VERSION).find_first_not_of("0123456789."), std::string::npos);
}

// An option counts when it is spelled in full and is the single argument. Other spellings are
// taken as image paths and end in the open message because no such file exists; a second argument
// gives the usage text whatever the first one is.
TEST_F(D88CutTest, OnlyTheExactOptionsAloneAreOptions) {
  // A file named --help in the working folder, holding disk E.
  testing_support::writeBytes((work / "--help").string(),
                              d88build::serialiseImage({setDisk(4, 1)}));
  const std::string usage = console("Usage: " + kTool + " [d88file]\n");
  const std::string openFailed = console(cutting::kOpenFailedMessage);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"./--help"}, 0, console(recognised(4)), ""},
      {{"--help", "./--help"}, 1, "", usage},
      {{"--version", "--help"}, 1, "", usage},
      {{"-help"}, 1, "", openFailed},
      {{"--VERSION"}, 1, "", openFailed},
      {{"--versions"}, 1, "", openFailed},
      {{"-v"}, 1, "", openFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const RunResult run = testing_support::runProgram(kTool, c.args, work);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // Disk E has no files to cut, so even the run that recognises it leaves just the file named
    // --help.
    EXPECT_EQ(written(), std::vector<std::string>{"--help"});
  }
}

#if !defined(_WIN32)
TEST_F(D88CutTest, UsageNamesTheProgramAsInvoked) {
  // The link stands beside the working folder, where the run starts, so ../my-cutter resolves to
  // it. The usage text has to repeat that word as typed, not the path behind the link.
  const fs::path link = scratch.path() / "my-cutter";
  fs::create_symlink(kTool, link);
  const RunResult run = testing_support::runProgram("../my-cutter", {}, work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, console("Usage: ../my-cutter [d88file]\n"));
}
#endif

TEST_F(D88CutTest, ImagesThatCannotBeOpenedFailWithTheOpenMessage) {
  const fs::path folder = scratch.path() / "folder.d88";
  fs::create_directory(folder);
  for (const std::string& path : {scratch.file("missing.d88"), folder.string()}) {
    SCOPED_TRACE(path);
    const RunResult run = testing_support::runProgram(kTool, {path}, work);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, console(cutting::kOpenFailedMessage));
    EXPECT_TRUE(written().empty());
  }
}

#if !defined(_WIN32)
TEST_F(D88CutTest, AFifoGivenAsTheImageFailsAtOnceWithTheOpenMessage) {
  // With no writer on the FIFO, an open that waited for one would never end.
  const std::string fifo = scratch.file("pipe.d88");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The timeout command turns a hang into a failure: it stops the run after 10 seconds and exits
  // with 124 instead of the expected 1.
  const RunResult run = testing_support::runProgram(kTool, {fifo}, work, "timeout 10 ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, console(cutting::kOpenFailedMessage));
  EXPECT_TRUE(written().empty());
}
#endif

#if !defined(_WIN32)
TEST_F(D88CutTest, ADeviceGivenAsTheImageIsRefusedUnread) {
  // Reading /dev/zero would not end, and /dev/null reads as empty, which for an ordinary file
  // means status 0 and no output. Status 1 for both shows that the kind of file decides, not its
  // contents.
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    const RunResult run = testing_support::runProgram(kTool, {device}, work, "timeout 10 ");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88cut: cannot open " + std::string(device) +
                           ": it is a character device, not an image file\n");
    EXPECT_TRUE(written().empty());
  }
}
#endif

TEST_F(D88CutTest, ImagesWithNothingToRecogniseExitQuietly) {
  Disk blank = d88build::standardDisk(7);
  Disk noLabelSector = setDisk(2, 8);
  noLabelSector.tracks.erase(0);
  Disk oneByteOff = setDisk(3, 9);
  // The label starts at byte 3 of the sector, so this is label byte 20, the t of Quorvinta.
  // Flipping 0x20 turns it into T, and the label no longer matches.
  d88build::findSector(oneByteOff, 0, 16)->data[3 + 20] ^= 0x20;
  Disk labelElsewhere = setDisk(-1, 10);
  std::memcpy(d88build::findSector(labelElsewhere, 0, 15)->data.data() + 3, kLabels[0], 44);
  struct Case {
    const char* what;
    Bytes image;
  };
  // None of these is an error: an image without a known label exits with 0 and prints nothing. 687
  // bytes is one short of the 688-byte disk header.
  const Case cases[] = {
      {"empty file", Bytes()},
      {"file shorter than a header", Bytes(687, 0x41)},
      {"disks without labels", d88build::serialiseImage({blank, noLabelSector})},
      {"a label one byte off", d88build::serialiseImage({oneByteOff})},
      {"a label in the wrong sector", d88build::serialiseImage({labelElsewhere})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = cut(c.image);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(written().empty());
  }
}

TEST_F(D88CutTest, RealImagesArePassedOverSilently) {
  const fs::path fixtures = testing_support::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << testing_support::noFixtures();
  for (const char* file : {"real-x1-2d.d88", "real-hubasic-2d.d88"}) {
    SCOPED_TRACE(file);
    const RunResult run = testing_support::runProgram(kTool, {(fixtures / file).string()}, work);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(written().empty());
  }
}

TEST_F(D88CutTest, RealImageWithALabelPatchedInIsCut) {
  const fs::path fixtures = testing_support::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << testing_support::noFixtures();
  Bytes image = testing_support::readFile((fixtures / "real-x1-2d.d88").string());
  // Track 0 starts at 0x2B0 with R 1..16 in order: R 16's data is the last of 16
  // records of 16 + 256 bytes.
  const std::size_t labelData = 0x2B0 + 15 * 272 + 16;
  // R is the third byte of the 16-byte record header. If the fixture were laid out otherwise, the
  // patch would overwrite something other than the label sector, so the test stops.
  ASSERT_EQ(image[labelData - 16 + 2], 16);  // R of that record
  std::memcpy(image.data() + labelData + 3, kLabels[3], 44);
  const RunResult run = cut(image);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, console(recognised(3) + cuttingLines(3)));
  // MUS401 is R 13..14 of track 5, the records in R order after track 5's start.
  const std::size_t track5 = image[0x20 + 20] | image[0x20 + 21] << 8 | image[0x20 + 22] << 16;
  // R 13 has 12 records before it. The file's 512 bytes are the data of two records 272 bytes
  // apart, so the header of R 14 has to be stepped over.
  const std::size_t at = track5 + 12 * 272 + 16;
  Bytes expected(image.begin() + static_cast<std::ptrdiff_t>(at),
                 image.begin() + static_cast<std::ptrdiff_t>(at + 256));
  expected.insert(expected.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 272),
                  image.begin() + static_cast<std::ptrdiff_t>(at + 272 + 256));
  EXPECT_EQ(output("MUS401"), expected);
}

TEST_F(D88CutTest, RecognisesEachDiskByItsLabelAndCutsItsFiles) {
  std::vector<Disk> inOrder;
  for (int row = 0; row < 5; ++row) inOrder.push_back(setDisk(row, row + 1));

  // Disks in another order, with unrecognised ones between them.
  Disk unlabelled = setDisk(-1, 20);
  // This would be disk A, but its label goes with track 0.
  Disk noTrack0 = setDisk(0, 21);
  noTrack0.tracks.erase(0);
  const std::vector<Disk> mixed = {inOrder[4], unlabelled, inOrder[2], inOrder[0],
                                   noTrack0,   inOrder[3], inOrder[1]};

  // The same label twice: the second disk's files replace the first's.
  const std::vector<Disk> twice = {setDisk(1, 30), setDisk(1, 31)};

  // Records stored in reverse R order inside every track.
  std::vector<Disk> shuffled = inOrder;
  for (Disk& disk : shuffled) {
    for (auto& [index, sectors] : disk.tracks) std::reverse(sectors.begin(), sectors.end());
  }

  // A label sector with more data than the 256 bytes read.
  std::vector<Disk> bigLabelSector = {setDisk(3, 40)};
  d88build::findSector(bigLabelSector[0], 0, 16)->data.resize(1024, 0x99);

  struct Case {
    const char* what;
    std::vector<Disk> disks;
    std::vector<int> rows;  // the row recognised on each disk, -1 for none
    std::size_t files;
  };
  const Case cases[] = {
      {"five disks in order", inOrder, {0, 1, 2, 3, 4}, 39},
      {"another order with strangers", mixed, {4, -1, 2, 0, -1, 3, 1}, 39},
      {"the same label twice", twice, {1, 1}, 12},
      {"records in reverse order", shuffled, {0, 1, 2, 3, 4}, 39},
      {"a label sector of 1024 bytes", bigLabelSector, {3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so the folder is emptied between them; files of the case before
    // would break the exact listing.
    fs::remove_all(work);
    fs::create_directory(work);
    const RunResult run = cut(d88build::serialiseImage(c.disks));
    std::string out;
    std::vector<std::pair<int, const Disk*>> recognisedDisks;
    for (std::size_t k = 0; k < c.disks.size(); ++k) {
      // rows runs parallel to disks, so both lists of a case need the same length. A disk marked
      // -1 adds nothing to the output or the files.
      if (c.rows[k] < 0) continue;
      out += recognised(c.rows[k]) + cuttingLines(c.rows[k]);
      recognisedDisks.push_back({c.rows[k], &c.disks[k]});
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, console(out));
    EXPECT_EQ(run.err, "");
    expectFiles(recognisedDisks);
    // Counts distinct names: 16 + 12 + 9 + 2 + 0 = 39 for the full set, but 12 when disk B comes
    // twice, as its second copy overwrites the first.
    EXPECT_EQ(written().size(), c.files);
  }
}

TEST_F(D88CutTest, ADiskWithSize0RepeatsAndHidesTheDisksAfterIt) {
  Disk repeated = setDisk(1, 2);
  // The next disk is looked for at this one's offset plus its size, so 0 leads back to the same
  // disk and disk C is not reached. Track offsets past the size are refused too, so disk B's own
  // label is not read either.
  repeated.sizeField = 0;
  const RunResult run = cut(d88build::serialiseImage({setDisk(3, 1), repeated, setDisk(2, 3)}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, console(recognised(3) + cuttingLines(3)));
  EXPECT_EQ(written().size(), 2u);
}

TEST_F(D88CutTest, AMissingLabelSectorNeverReusesTheLabelBefore) {
  // Disk E cuts nothing, so its label is still in the buffer when the next disk's
  // label sector is missing or too short to hold a label.
  Disk missing = setDisk(-1, 2);
  d88build::findSector(missing, 0, 16)->r = 17;
  Disk shortSector = setDisk(4, 3);
  // 46 bytes are 3 + 43, one short of the whole label. The missing byte is what the buffer could
  // still supply from disk E's earlier read, which would make a false match.
  d88build::findSector(shortSector, 0, 16)->data.resize(46);
  Disk emptySector = setDisk(-1, 4);
  d88build::findSector(emptySector, 0, 16)->data.clear();
  const RunResult run =
      cut(d88build::serialiseImage({setDisk(4, 1), missing, shortSector, emptySector}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, console(recognised(4)));
}

TEST_F(D88CutTest, MissingAndShortSectorsSkipOrZeroFillTheirFiles) {
  Disk a = setDisk(0, 1);
  d88build::findSector(a, 5, 1)->r = 77;              // DRIVER's first sector: skipped
  d88build::findSector(a, 45, 3)->r = 78;             // MUS101 stops after 2 of 4 sectors
  // A sector one byte short gives none of its bytes: MUS108 keeps R 11 to 15, which is 5 * 256 =
  // 1280.
  d88build::findSector(a, 46, 16)->data.resize(255);  // MUS108 stops after 5 of 8
  Disk d = setDisk(3, 2);
  d88build::findSector(d, 4, 11)->data.resize(100);  // MUS400's first sector short
  const RunResult run = cut(d88build::serialiseImage({a, d}));
  EXPECT_EQ(run.status, 0);
  std::string out = recognised(0);
  for (const ExpectedFile& f : kFiles[0]) {
    // DRIVER and MUS400 lose their first sector, so neither is announced, written or mentioned on
    // stderr, and the status stays 0. A file that stops later is still announced and written, with
    // a warning.
    if (std::string(f.name) != "DRIVER") out += std::string("cutting ... ") + f.name + "\n";
  }
  out += recognised(3) + "cutting ... MUS401\n";
  EXPECT_EQ(run.out, console(out));
  EXPECT_EQ(
      run.err,
      console("d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled\n"
              "d88cut: MUS108: only 1280 of 2048 bytes could be read; the rest is zero-filled\n"));
  const std::vector<std::string> files = written();
  EXPECT_EQ(std::count(files.begin(), files.end(), "DRIVER"), 0);
  EXPECT_EQ(std::count(files.begin(), files.end(), "MUS400"), 0);
  EXPECT_EQ(files.size(), 16u);
  // The bytes not read are zeros, not what ADPCM and earlier cuts left behind.
  Bytes mus101 = contentOf(a, {"MUS101", 45, 1, 512});
  mus101.resize(1024, 0);
  EXPECT_EQ(output("MUS101"), mus101);
  Bytes mus108 = contentOf(a, {"MUS108", 46, 11, 1280});
  mus108.resize(2048, 0);
  EXPECT_EQ(output("MUS108"), mus108);
}

TEST_F(D88CutTest, ExistingFilesAreReplacedWhateverTheirSize) {
  // One old file is longer than its replacement of 1536 bytes and the other shorter than its 512,
  // so a tail or a length kept from the old contents would show.
  testing_support::writeBytes((work / "MUS400").string(), Bytes(100000, 0xAB));
  testing_support::writeBytes((work / "MUS401").string(), Bytes(3, 0xCD));
  const Disk d = setDisk(3, 5);
  const RunResult run = cut(d88build::serialiseImage({d}));
  EXPECT_EQ(run.status, 0);
  expectFiles({{3, &d}});
}

TEST_F(D88CutTest, AFileThatCannotBeWrittenIsReportedAndTheRestCut) {
  // A folder stands where DRIVER goes, and another under a fixed temporary name
  // beside ADPCM, which the cutter never uses: the older ADPCM is still replaced.
  fs::create_directory(work / "DRIVER");
  fs::create_directory(work / "ADPCM.d88cut-tmp");
  testing_support::writeBytes((work / "ADPCM").string(), Bytes(10, 0x01));
  const Disk a = setDisk(0, 1);
  const RunResult run = cut(d88build::serialiseImage({a, setDisk(4, 2)}));
  EXPECT_EQ(run.status, 1);
  // DRIVER is announced although its write fails. The run goes on with the other files and the
  // next disk, and the failure shows in the final status.
  EXPECT_EQ(run.out, console(recognised(0) + cuttingLines(0) + recognised(4)));
  EXPECT_EQ(run.err.rfind("d88cut: cannot write DRIVER: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(fs::is_directory(work / "DRIVER"));
  EXPECT_TRUE(fs::is_empty(work / "ADPCM.d88cut-tmp"));
  EXPECT_EQ(output("ADPCM"), contentOf(a, kFiles[0][1]));
  EXPECT_EQ(output("MUS113"), contentOf(a, kFiles[0].back()));
  // ADPCM, 14 music files and the two folders.
  EXPECT_EQ(written().size(), 17u);
}

#if !defined(_WIN32)
TEST_F(D88CutTest, AWriteCutShortLeavesNoPartialFile) {
  // Files may grow to 8 KiB only: ADPCM's 56 KiB cannot be written.
  testing_support::writeBytes((work / "ADPCM").string(), Bytes(10, 0x01));
  const Disk a = setDisk(0, 1);
  // ulimit counts blocks of 512 bytes here, so 16 is 8 KiB, and the next largest file, DRIVER with
  // 3072 bytes, still fits. By default XFSZ would kill the tool; ignored, it lets the write fail
  // with an error the tool can report.
  const RunResult run = cut(d88build::serialiseImage({a}), "trap '' XFSZ; ulimit -f 16; ");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, console(recognised(0) + cuttingLines(0)));
  EXPECT_EQ(run.err.rfind("d88cut: cannot write ADPCM: ", 0), 0u) << run.err;
  // The old ADPCM has to survive the failed write. It and the 15 files that were cut make up the
  // 16 entries counted below.
  EXPECT_EQ(output("ADPCM"), Bytes(10, 0x01));
  EXPECT_EQ(output("DRIVER"), contentOf(a, kFiles[0][0]));
  EXPECT_EQ(written().size(), 16u) << "a temporary file was left";
}
#endif

TEST_F(D88CutTest, ImagesBuiltToBeSlowStillFinishQuickly) {
  // Every lookup walks about 49,000 records, and with counts of 1 every failing
  // one walks on to the bound of 65,536 records; on the machine it was measured
  // on, each run takes under 0.1 s, so 20 s leaves room for sanitizers.
  using d88build::SlowShape;
  for (SlowShape shape : {SlowShape::kCountEverywhere, SlowShape::kCountOneAfterFirst}) {
    SCOPED_TRACE(shape == SlowShape::kCountEverywhere ? "count everywhere"
                                                      : "count 1 after the first");
    // written() returns a list of its own, so removing files does not disturb the loop.
    for (const std::string& name : written()) fs::remove(work / name);
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = cut(d88build::slowImage(1, kLabels[0], shape));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, console(recognised(0) + cuttingLines(0)));
    EXPECT_EQ(written().size(), 16u);
    EXPECT_LT(seconds, 20.0);
  }
}

TEST_F(D88CutTest, ConsoleLinesEndInThePlatformLineEnd) {
  std::vector<Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, row + 1));
  const RunResult run = cut(d88build::serialiseImage(disks));
  const RunResult usage = testing_support::runProgram(kTool, {}, work);
  for (const std::string& text : {run.out, usage.err}) {
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // On Windows, as many CR as LF and no doubled CR show that line ends were translated once;
    // elsewhere no CR may appear.
    const auto returns = std::count(text.begin(), text.end(), '\r');
    EXPECT_GT(lines, 0);
#if defined(_WIN32)
    EXPECT_EQ(returns, lines) << "every line ends in CR LF";
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
#else
    EXPECT_EQ(returns, 0) << "lines end in LF alone";
#endif
  }
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5 + 39);
}

}  // namespace
