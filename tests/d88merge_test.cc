// d88merge as a user sees it: run in a fresh folder on dumps built here, with
// its stdout, stderr, exit status and the folder it leaves compared byte for
// byte, and the merged image read by d88cut and d88info.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/standard_options.h"
#include "d88merge/help_text.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "tests/damage.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using d88build::Disk;
using testing_support::applyDamage;
using testing_support::console;
using testing_support::Damage;
using testing_support::listDir;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

// Damages disk images in known places, hands them to the real programs as files and checks what
// comes back. Each test has its own fixture: writeDumps puts the inputs in its work folder, and
// merge runs d88merge there on relative names. cutInto runs d88cut in sibling folders, so that cut
// files never disturb the listings of the work folder, which many tests compare before and after a
// run. The undamaged disk can be built again from the same seed, and serves as the reference for
// the merged image.
const std::string kMerge = D88MERGE_PATH;
const std::string kCut = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;

// The damaged dumps and the clean reference disk must come from one seed, or the file comparisons
// after a merge fail for reasons that have nothing to do with merging.
constexpr int kSeed = 3;

// Disk A dumped three times, each dump losing files, every sector read right in
// at least one of them.
std::vector<Disk> threeDamagedDumps() {
  // The three start as identical copies, and each place below is damaged in one dump alone. Two
  // good copies of every damaged sector therefore remain, which is what lets the merge be whole.
  std::vector<Disk> dumps(3, setDisk(0, kSeed));
  // The numbers are the track and the sector's R. A track counts both sides: track 5 is C 2 H 1,
  // and track 47 further down is C 23 H 1, since 2 * 23 + 1 = 47.
  applyDamage(dumps[0], Damage::kMissing, 5, 1);     // DRIVER's first sector
  applyDamage(dumps[0], Damage::kMarked, 31, 3);     // in ADPCM
  applyDamage(dumps[1], Damage::kShort, 44, 12);     // in MUS100 (and ADPCM)
  applyDamage(dumps[1], Damage::kMissing, 46, 6);    // in MUS107
  applyDamage(dumps[2], Damage::kDiffering, 47, 8);  // in MUS110
  return dumps;
}

// The counts follow from the damage in threeDamagedDumps. DRIVER's 3072 bytes are 12 sectors of
// 256: 11 from dump1 and the one it lacks from dump2, which is named before the equally good
// dump3. Dump3 alone would lose MUS110 because its copy, though it reads well, is outvoted two to
// one. The image size is 688 bytes of header plus 80 tracks of 16 records of 272 bytes: 688 + 1280
// * 272 = 348848.
const char kThreeDumpReport[] =
    "Disk A: from dump1.d88, dump2.d88, dump3.d88\n"
    "  files:\n"
    "    DRIVER    3072 bytes  complete; from dump1.d88 (11 sectors), dump2.d88 (1 sector)\n"
    "    ADPCM    57344 bytes  complete; from dump1.d88 (223 sectors), dump2.d88 (1 sector)\n"
    "    MUS100    1280 bytes  complete; from dump1.d88 (5 sectors)\n"
    "    MUS101    1024 bytes  complete; from dump1.d88 (4 sectors)\n"
    "    MUS102    1024 bytes  complete; from dump1.d88 (4 sectors)\n"
    "    MUS103     512 bytes  complete; from dump1.d88 (2 sectors)\n"
    "    MUS104     768 bytes  complete; from dump1.d88 (3 sectors)\n"
    "    MUS105     768 bytes  complete; from dump1.d88 (3 sectors)\n"
    "    MUS106     768 bytes  complete; from dump1.d88 (3 sectors)\n"
    "    MUS107    1792 bytes  complete; from dump1.d88 (7 sectors)\n"
    "    MUS108    2048 bytes  complete; from dump1.d88 (8 sectors)\n"
    "    MUS109     768 bytes  complete; from dump1.d88 (3 sectors)\n"
    "    MUS110    2304 bytes  complete; from dump1.d88 (9 sectors); the good copies of 1 "
    "sector disagree\n"
    "    MUS111     256 bytes  complete; from dump1.d88 (1 sector)\n"
    "    MUS112     512 bytes  complete; from dump1.d88 (2 sectors)\n"
    "    MUS113    1280 bytes  complete; from dump1.d88 (5 sectors)\n"
    "  alone, each input would lose:\n"
    "    dump1.d88: DRIVER, ADPCM\n"
    "    dump2.d88: ADPCM, MUS100, MUS107\n"
    "    dump3.d88: MUS110\n"
    "  good copies that disagree:\n"
    "    C 23 H 1 R 8 N 1 on track 47: kept that of dump1.d88, dump2.d88 (2 of 3 good "
    "copies); dump3.d88 differs\n"
    "  not made whole: nothing\n"
    "wrote merged.d88: 1 disk (A), 348848 bytes\n";

// GoogleTest builds a new fixture object for each test, so no test sees the dumps or outputs of
// another, and file names can be used again from test to test.
class D88MergeTest : public ::testing::Test {
 protected:
  // The work folder lies inside the scratch folder instead of being it, which leaves room beside
  // it for reference images and the folders d88cut writes to.
  D88MergeTest() : work(scratch.path() / "work") { fs::create_directory(work); }

  // Writes each disk list as one image dumpN.d88 in the working folder.
  void writeDumps(const std::vector<std::vector<Disk>>& images) {
    // Names count from 1, so images[0] becomes dump1.d88. An inner list of several disks gives one
    // image holding them one after another.
    for (std::size_t i = 0; i < images.size(); ++i) {
      testing_support::writeBytes(file("dump" + std::to_string(i + 1) + ".d88"),
                                  d88build::serialiseImage(images[i]));
    }
  }
  void writeThreeDumps() {
    const std::vector<Disk> dumps = threeDamagedDumps();
    writeDumps({{dumps[0]}, {dumps[1]}, {dumps[2]}});
  }
  // Running inside the work folder lets tests pass bare names, and the programs' messages then
  // show those same names, so expected text needs no temporary path.
  RunResult merge(const std::vector<std::string>& args) {
    return testing_support::runProgram(kMerge, args, work);
  }
  std::string file(const std::string& name) const { return (work / name).string(); }

  // Runs d88cut on `image` in a fresh folder beside the working one; returns
  // the folder.
  fs::path cutInto(const std::string& folder, const std::string& image) {
    // The name must be new within the test: a folder used twice would still hold the files of the
    // first cut, and listDir would count them.
    const fs::path dir = scratch.path() / folder;
    fs::create_directory(dir);
    // The program's current folder is the new one, as that is where its files are to land. Callers
    // therefore pass the image by a path from file() or scratch.path(), not by its bare name.
    const RunResult run = testing_support::runProgram(kCut, {image}, dir);
    // An ASSERT cannot stand here, since it returns no value and this function must return one. A
    // failed cut is recorded and the caller goes on with whatever was written.
    EXPECT_EQ(run.status, 0) << run.err;
    return dir;
  }

  // Must stay declared before work: members are initialised in the order of their declaration, and
  // work's path is made from this one.
  ScopedTempDir scratch;
  fs::path work;
};

// Takes the merge through three independent checks: the exact report, the files d88cut gets from
// the merged image against those of a clean disk, and d88info's view of its sectors.
TEST_F(D88MergeTest, ThreeDamagedDumpsGiveTheUndamagedDisk) {
  writeThreeDumps();
  // An earlier file of the output's name is replaced, as -f asks.
  testing_support::writeBytes(file("merged.d88"), Bytes{'o', 'l', 'd'});
  const RunResult run = merge({"-f", "-o", "merged.d88", "dump1.d88", "dump2.d88", "dump3.d88"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, console(kThreeDumpReport));
  EXPECT_EQ(run.err, "");
  // The exact listing also shows that no temporary file stays behind after the output is replaced.
  EXPECT_EQ(listDir(work),
            (std::vector<std::string>{"dump1.d88", "dump2.d88", "dump3.d88", "merged.d88"}));

  // d88cut cuts from the merged image the very files of the undamaged disk.
  testing_support::writeBytes((scratch.path() / "clean.d88").string(),
                              d88build::serialiseImage({setDisk(0, kSeed)}));
  const fs::path clean = cutInto("clean", (scratch.path() / "clean.d88").string());
  const fs::path merged = cutInto("merged", file("merged.d88"));
  const std::vector<std::string> names = listDir(clean);
  // Sixteen is DRIVER, ADPCM and MUS100 to MUS113. Stopping here on another count keeps the
  // comparison below from passing on two empty folders.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(listDir(merged), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Comparing inside EXPECT_TRUE keeps a failure short: the trace names the file, and its bytes
    // are not printed.
    EXPECT_TRUE(readFile((merged / name).string()) == readFile((clean / name).string()));
  }
  // Each dump alone gives other files, or fewer.
  for (const char* dump : {"dump1.d88", "dump2.d88", "dump3.d88"}) {
    const fs::path alone = cutInto(std::string("alone-") + dump, file(dump));
    // Once the lists of names differ, the || below reads no more files. The contents are compared
    // only when both folders hold the same names, so a file that exists on one side alone is never
    // looked for on the other.
    bool differs = listDir(alone) != names;
    for (const std::string& name : listDir(alone)) {
      differs = differs || readFile((alone / name).string()) != readFile((clean / name).string());
    }
    EXPECT_TRUE(differs) << dump;
  }

  // d88info finds every file of the merged image complete, with no mark left.
  const RunResult info = testing_support::runProgram(kInfo, {"--sectors", "merged.d88"}, work);
  EXPECT_EQ(info.status, 0);
  // With --sectors a record that carries a mark is listed with its status, such as "status 0xB0",
  // so the absence of this text means that no marked copy was taken over from a dump.
  EXPECT_EQ(info.out.find("status 0x"), std::string::npos);
  EXPECT_NE(info.out.find(console("  files:\n    DRIVER    3072 bytes  complete\n")),
            std::string::npos)
      << info.out;
  EXPECT_EQ(info.out.find("would"), std::string::npos) << info.out;
}

// ImageDisk dumps whose every track is as full as a floppy's track can be: ten
// sectors of 2 KB, each one byte in the file. Each builds a disk of 3.4 MB
// from 6 KB, and the twentieth passes the 64 MiB one run may build.
TEST_F(D88MergeTest, DumpsWhoseDisksPassTheRunsBudgetAreRefusedByName) {
  // At about 3.4 MB each, nineteen disks come to some 64.6 MB, below the 67.1 MB that 64 MiB make,
  // and the twentieth takes the total to about 68 MB. A change to the size of the built disk moves
  // the number of the dump that is refused.
  const Bytes full = d88build::fullImageDisk();
  std::vector<std::string> args = {"-o", "merged.d88"};
  for (int i = 1; i <= 20; ++i) {
    // Adding 100 keeps each number three digits long, full101 to full120, so the twentieth dump is
    // the full120.imd of the expected messages.
    const std::string name = "full" + std::to_string(100 + i) + ".imd";
    testing_support::writeBytes(file(name), full);
    args.push_back(name);
  }
  const RunResult run = merge(args);
  // d88merge gives up the whole run when the budget is passed, whereas d88info below drops the one
  // image and goes on. Both exit with 1.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            console("d88merge: full120.imd: the disks built from the dumps would pass 64 MiB, the "
                    "most one run builds; nothing written\n"));
  EXPECT_FALSE(fs::exists(file("merged.d88")));

  // d88info holds all its images open at once, under the same budget: the one
  // that would pass it is named and left out, and the others are reported.
  const std::vector<std::string> images(args.begin() + 2, args.end());
  const RunResult info = testing_support::runProgram(kInfo, images, work);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, console("d88info: full120.imd: the disks built from the dumps would pass 64 "
                              "MiB, the most one run builds; it is left out\n"));
  EXPECT_NE(info.out.find("full119.imd"), std::string::npos);
  EXPECT_EQ(info.out.find("full120.imd"), std::string::npos);

  // Without the twentieth dump the budget holds, and the run gets as far as finding that these
  // disks are not of the set. The different message proves that the first refusal came from the
  // total and not from a single dump.
  args.pop_back();
  const RunResult fewer = merge(args);
  EXPECT_EQ(fewer.err, console("d88merge: no disk of the set in any input; nothing written\n"));
}

// A TeleDisk dump whose sector's bytes fail their checksum, merged ahead of a
// clean D88 dump: its copy is a bad one, and the clean dump's serves.
TEST_F(D88MergeTest, ATeleDiskSectorThatFailsItsChecksumIsNoGoodCopy) {
  const Disk clean = setDisk(0, kSeed);
  std::vector<d88build::Td0Track> tracks = d88build::td0TracksOf(clean);
  // DRIVER's first sector: track 5, R 1.
  ASSERT_EQ(tracks[5].cylinder, 2);
  ASSERT_EQ(tracks[5].sectors[0].r, 1);
  tracks[5].sectors[0].wrongChecksum = true;
  testing_support::writeBytes(file("dump1.td0"), d88build::teleDisk(tracks, {}));
  testing_support::writeBytes(file("dump2.d88"), d88build::serialiseImage({clean}));

  const RunResult info = testing_support::runProgram(kInfo, {"dump1.td0"}, work);
  // A failed sector checksum is a finding and not a failure of the run: d88info reports the sector
  // as read with a data error and still exits with 0.
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find(console("; 0 deleted, 1 with a data error, 0 without data, 0 duplicates\n"
                                  "  1 sector fails the data checksum, in track record 5; it is "
                                  "taken as read with a data error\n")),
            std::string::npos)
      << info.out;

  // The TeleDisk dump is named first, so its copies are taken wherever they are good, which gives
  // 11 of DRIVER's 12 sectors. The last can come from dump2.d88 only if the failed checksum has
  // made the first copy a bad one.
  const RunResult run = merge({"-o", "merged.d88", "dump1.td0", "dump2.d88"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(console("    DRIVER    3072 bytes  complete; from dump1.td0 (11 sectors), "
                                 "dump2.d88 (1 sector)\n")),
            std::string::npos)
      << run.out;
}

// The same three dumps, one as ImageDisk and one as TeleDisk with advanced
// compression: each is read as the disk it holds, and the merge is the same.
TEST_F(D88MergeTest, DumpsOfMixedFormatsMergeAsTheirD88ImagesDo) {
  // Reuses the damage of the first test, so the missing, marked, short and differing sectors must
  // survive the trip through the other formats for the merge to come out whole.
  const std::vector<Disk> dumps = threeDamagedDumps();
  testing_support::writeBytes(file("dump1.imd"),
                              d88build::imageDisk(d88build::imdTracksOf(dumps[0])));
  testing_support::writeBytes(file("dump2.d88"), d88build::serialiseImage({dumps[1]}));
  d88build::Td0Options advanced;
  advanced.advanced = true;
  testing_support::writeBytes(file("dump3.td0"),
                              d88build::teleDisk(d88build::td0TracksOf(dumps[2]), advanced));
  const RunResult run = merge({"-o", "merged.d88", "dump1.imd", "dump2.d88", "dump3.td0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(console("Disk A: from dump1.imd, dump2.d88, dump3.td0\n")),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(console("  not made whole: nothing\n")), std::string::npos) << run.out;

  testing_support::writeBytes((scratch.path() / "clean.d88").string(),
                              d88build::serialiseImage({setDisk(0, kSeed)}));
  const fs::path clean = cutInto("clean", (scratch.path() / "clean.d88").string());
  const fs::path merged = cutInto("merged", file("merged.d88"));
  // The names must agree before the loop, which opens each file in both folders.
  ASSERT_EQ(listDir(merged), listDir(clean));
  for (const std::string& name : listDir(clean)) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(readFile((merged / name).string()) == readFile((clean / name).string()));
  }
}

TEST_F(D88MergeTest, D88InfoOnSeveralDumpsEndsWithTheMergedVerdicts) {
  writeThreeDumps();
  const RunResult run =
      testing_support::runProgram(kInfo, {"dump1.d88", "dump2.d88", "dump3.d88"}, work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Each dump's report is the one it has alone.
  std::string reports;
  for (const char* dump : {"dump1.d88", "dump2.d88", "dump3.d88"}) {
    const RunResult alone = testing_support::runProgram(kInfo, {dump}, work);
    // A blank line stands between two reports but not before the first, which is how d88info is
    // expected to join them when it is given several images.
    reports += (reports.empty() ? "" : console("\n")) + alone.out;
  }
  // Equality here also guarantees that the output is at least as long as the reports. Without
  // that, the substr below could start past the end and throw.
  ASSERT_EQ(run.out.substr(0, reports.size()), reports);
  const std::string merged = console(
      "\nMerged disk A, from dump1.d88, dump2.d88, dump3.d88\n"
      "  files:\n"
      "    DRIVER    3072 bytes  complete\n"
      "    ADPCM    57344 bytes  complete\n"
      "    MUS100    1280 bytes  complete\n");
  EXPECT_EQ(run.out.substr(reports.size(), merged.size()), merged);
  EXPECT_NE(run.out.find(console("    MUS110    2304 bytes  complete; the good copies of 1 "
                                 "sector disagree\n")),
            std::string::npos);

  // An image that cannot be opened is named on standard error and left out.
  const RunResult missing =
      testing_support::runProgram(kInfo, {"--sectors", "dump1.d88", "missing.d88"}, work);
  EXPECT_EQ(missing.status, 1);
  // rfind with position 0 tests for a prefix. The rest of the line is the reason for the failure,
  // whose wording the test leaves open.
  EXPECT_EQ(missing.err.rfind("d88info: cannot open missing.d88: ", 0), 0u) << missing.err;
  // Fifteen, because the first dump lost one of the sixteen records of track 5. It also shows that
  // the image that did open is still reported in full.
  EXPECT_NE(missing.out.find(console("  track 5, 15 records in file order:\n")), std::string::npos);
  EXPECT_NE(missing.out.find(console("\nMerged: no disk of the set is found more than once\n")),
            std::string::npos);

  // Disks found once are reported alone, with no merged verdict, and an image
  // named twice is found once.
  writeDumps({{setDisk(1, 1)}, {setDisk(0, 2)}});
  const RunResult once =
      testing_support::runProgram(kInfo, {"dump1.d88", "dump2.d88", "./dump2.d88"}, work);
  EXPECT_EQ(once.status, 0);
  const std::string end = console("\nMerged: no disk of the set is found more than once\n");
  ASSERT_GE(once.out.size(), end.size());
  EXPECT_EQ(once.out.substr(once.out.size() - end.size()), end);
}

// Covers sectors that no input can supply: one absent from both dumps and one marked in both. The
// run still exits with 0, and the losses are told in the report.
TEST_F(D88MergeTest, WhatCannotBeMadeWholeIsNamedAndKeptWithItsMark) {
  std::vector<Disk> dumps(2, setDisk(0, kSeed));
  for (Disk& dump : dumps) {
    applyDamage(dump, Damage::kMissing, 5, 1);
    applyDamage(dump, Damage::kMarked, 31, 3);
  }
  // Damage in one dump alone, which the other makes good. The short copy costs dump1 MUS110 in the
  // list of losses, yet MUS110 is not among what stays broken. The duplicate is a second record
  // with an ID already seen, so it is left out and costs no file.
  applyDamage(dumps[0], Damage::kShort, 47, 8);
  applyDamage(dumps[1], Damage::kDuplicate, 48, 1);
  writeDumps({{dumps[0]}, {dumps[1]}});
  const RunResult run = merge({"dump1.d88", "dump2.d88", "--output=out.d88"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The size shows what was written: 348848 - 272 = 348576, one record fewer than a full disk. The
  // absent sector gets no record, the marked one is kept with its status, and the duplicate adds
  // nothing.
  const std::string tail = console(
      "  alone, each input would lose:\n"
      "    dump1.d88: DRIVER, ADPCM, MUS110\n"
      "    dump2.d88: DRIVER, ADPCM\n"
      "  records left out:\n"
      "    track 48 of dump2.d88, record 1 (C 24 H 0 R 1 N 1 on track 48): an earlier record "
      "has its ID\n"
      "  not made whole:\n"
      "    C 15 H 1 R 3 N 1 on track 31: no good copy; kept that of dump1.d88 (256 bytes, "
      "status 0xB0); held by dump1.d88, dump2.d88\n"
      "    C 2 H 1 R 1 N 1 on track 5: no input holds it (DRIVER)\n"
      "wrote out.d88: 1 disk (A), 348576 bytes\n");
  // Guards the subtraction below: the sizes are unsigned, so a shorter output would wrap round to
  // a huge position and substr would throw.
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
  // The lookup goes through all 15 records that track 5 has left, counted from 0, so it ends at
  // record 14.
  EXPECT_NE(
      run.out.find(console("    DRIVER    3072 bytes  skipped: the disk holds no sector C 2 H 1 "
                           "R 1 N 1 on track 5: no record has this ID; the lookup ended at "
                           "record 14, whose record count is 15; from dump1.d88 (11 sectors)\n")),
      std::string::npos)
      << run.out;

  // d88info on the merged image shows what stays missing, and the mark kept.
  const RunResult info = testing_support::runProgram(kInfo, {"--sectors", "out.d88"}, work);
  EXPECT_NE(info.out.find(console("    C 15 H 1 R 3 N 1, 256 bytes, status 0xB0\n")),
            std::string::npos);
  EXPECT_NE(info.out.find(console("    DRIVER    3072 bytes  skipped: the disk holds no sector")),
            std::string::npos);
}

// The inputs hold E, an unlabelled disk and B, then B and A, then the unlabelled disk again. The
// output must hold A, B and E, sorted by set order and not by order of arrival, with the two dumps
// of B merged into one.
TEST_F(D88MergeTest, EveryDiskOfTheSetComesOutOnceInSetOrder) {
  Disk unlabelled = setDisk(-1, 9);
  writeDumps(
      {{setDisk(4, 5), unlabelled, setDisk(1, 6)}, {setDisk(1, 6), setDisk(0, 7)}, {unlabelled}});
  const RunResult run = merge({"-oout.d88", "dump1.d88", "dump2.d88", "dump3.d88"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find(console("Disk A: from dump2.d88\n")), 0u) << run.out;
  EXPECT_NE(run.out.find(console("\nDisk B: from dump1.d88, dump2.d88\n")), std::string::npos);
  EXPECT_NE(run.out.find(console("\nDisk E: from dump1.d88\n  not made whole: nothing\n")),
            std::string::npos);
  // Only dump3.d88 is named as having no disk of the set: dump1.d88 holds an unlabelled disk too,
  // but also E and B. The size is three full images, each with its own header: 3 * 348848 =
  // 1046544.
  const std::string end = console(
      "no disk of the set in dump3.d88\n"
      "wrote out.d88: 3 disks (A, B, E), 1046544 bytes\n");
  EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);

  // d88cut recognises the three disks in set order and cuts A's and B's files.
  const fs::path cut = cutInto("cut", file("out.d88"));
  // Sixteen files from A and twelve from B; E adds none.
  EXPECT_EQ(listDir(cut).size(), 16u + 12u);
  // cutInto returns only the folder, so d88cut runs once more to get its printed text.
  const RunResult recognised = testing_support::runProgram(kCut, {file("out.d88")}, cut);
  EXPECT_NE(recognised.out.find("Disk A"), std::string::npos);
  EXPECT_LT(recognised.out.find("Disk A"), recognised.out.find("Disk B"));
  EXPECT_LT(recognised.out.find("Disk B"), recognised.out.find("Disk E"));
}

// Whatever path leads to an input, d88merge must see that the output is the same file, so
// comparing names is not enough. Force does not lift the refusal: replacing the file would destroy
// the dump being read.
TEST_F(D88MergeTest, TheOutputIsNeverAnInput) {
  writeThreeDumps();
  const Bytes before = readFile(file("dump2.d88"));
  std::vector<std::string> names = {"dump2.d88", "./dump2.d88"};
  std::error_code error;
  // The overload with an error code does not throw, so on a file system without hard links this
  // name is left out and the others are still tried.
  fs::create_hard_link(work / "dump2.d88", work / "hard.d88", error);
  if (!error) names.push_back("hard.d88");
#if !defined(_WIN32)
  fs::create_symlink("dump2.d88", work / "link.d88");
  names.push_back("link.d88");
#endif
  // Taken after the links are made, so that they belong to the listing each run must leave
  // unchanged.
  const std::vector<std::string> folder = listDir(work);
  for (const std::string& name : names) {
    for (const char* force : {"", "-f", "--force"}) {
      SCOPED_TRACE(name + " " + force);
      std::vector<std::string> args = {"dump1.d88", "dump2.d88", "dump3.d88", "-o", name};
      // The case without force adds nothing to the line, since an empty string would reach the
      // program as an argument of its own.
      if (*force != '\0') args.insert(args.begin(), force);
      const RunResult run = merge(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, console("d88merge: " + name + ": is an input; not replaced\n"));
      // Checked after every run, as the refusal must come before the file is touched: a message
      // printed after the output had been opened for writing would be too late.
      EXPECT_TRUE(readFile(file("dump2.d88")) == before);
      EXPECT_EQ(listDir(work), folder);
    }
  }
  // From the folder beside it, as a user who forgot to name a new output.
  fs::create_directory(scratch.path() / "beside");
  const RunResult run = testing_support::runProgram(
      kMerge, {"-f", "-o", "../work/dump1.d88", "../work/dump2.d88", "../work/dump1.d88"},
      scratch.path() / "beside");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, console("d88merge: ../work/dump1.d88: is an input; not replaced\n"));
  EXPECT_EQ(listDir(work), folder);
}

TEST_F(D88MergeTest, AnExistingOutputIsReplacedOnlyWithForce) {
  writeDumps({{setDisk(0, 1)}});
  const Bytes older = {'o', 'l', 'd'};
  std::vector<std::string> outputs = {"out.d88"};
#if !defined(_WIN32)
  // Named as d88merge names files: escaped. A link that leads nowhere is
  // replaced as a file is, so it is refused as one.
  outputs.push_back("out\x1B[2J.d88");
  fs::create_symlink("nowhere", work / "dangling.d88");
  outputs.push_back("dangling.d88");
#endif
  // Runs parallel to outputs and gives each name as messages print it: the escape byte comes out
  // as the four characters \x1B, so that it cannot act on the terminal. On Windows only the first
  // entry is used, as the loop goes by the size of outputs.
  const std::string shown[] = {"out.d88", "out\\x1B[2J.d88", "dangling.d88"};
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& output = outputs[i];
    SCOPED_TRACE(shown[i]);
    // The dangling link is left as it is: writing through it would create the file "nowhere" and
    // the link would no longer dangle.
    if (output != "dangling.d88") testing_support::writeBytes(file(output), older);
    const std::vector<std::string> folder = listDir(work);
    const RunResult refused = merge({"-o", output, "dump1.d88"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, console("d88merge: " + shown[i] + " exists; give -f to replace it\n"));
    EXPECT_EQ(listDir(work), folder);
    if (output == "dangling.d88") {
      EXPECT_EQ(fs::read_symlink(work / output), "nowhere");
    } else {
      EXPECT_EQ(readFile(file(output)), older);
    }
    // "--fo" is an abbreviation of --force. From the second turn on, the file replaced is the one
    // the turn before wrote, so each spelling meets an existing output.
    for (const char* force : {"-f", "--force", "--fo"}) {
      SCOPED_TRACE(force);
      const RunResult replaced = merge({"dump1.d88", force, "-o", output});
      EXPECT_EQ(replaced.status, 0) << replaced.err;
      EXPECT_EQ(replaced.err, "");
      const std::string wrote = console("wrote " + shown[i] + ": 1 disk (A), 348848 bytes\n");
      ASSERT_GE(replaced.out.size(), wrote.size());
      EXPECT_EQ(replaced.out.substr(replaced.out.size() - wrote.size()), wrote);
      // symlink_status does not follow links, so this holds only if the link itself gave way to a
      // file. The listing below confirms that its target "nowhere" was not created.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / output)));
      // One undamaged dump merges to an image equal to it byte for byte, so the input serves as
      // the expected output.
      EXPECT_TRUE(readFile(file(output)) == readFile(file("dump1.d88")));
      EXPECT_EQ(listDir(work), folder);
    }
  }
}

TEST_F(D88MergeTest, FailuresWriteNothing) {
  // dump1 is a disk outside the set and dump2 a good disk A. The cases that use dump2 can
  // therefore fail only on the file that cannot be opened or written.
  writeDumps({{setDisk(-1, 1)}, {setDisk(0, 2)}});
  fs::create_directory(work / "folder");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // its start
    // True where the system's own reason ends the message; its wording varies, so only the part
    // before it is compared.
    bool reasonFollows;
  };
  const Case cases[] = {
      {"no disk of the set",
       {"-o", "out.d88", "dump1.d88"},
       "d88merge: no disk of the set in any input; nothing written\n",
       false},
      {"an input that cannot be opened",
       {"-o", "out.d88", "dump2.d88", "missing.d88"},
       "d88merge: cannot open missing.d88: ",
       true},
      {"an output in a missing folder",
       {"-o", "missing/out.d88", "dump2.d88"},
       "d88merge: cannot write missing/out.d88: ",
       true},
      {"an output that is a folder",
       {"-o", "folder", "dump2.d88"},
       "d88merge: cannot write folder: ",
       true},
  };
  const std::vector<std::string> folder = listDir(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = merge(c.args);
    EXPECT_EQ(run.status, 1);
    const std::string err = console(c.err);
    ASSERT_GE(run.err.size(), err.size());
    EXPECT_EQ(run.err.substr(0, err.size()), err) << run.err;
    if (c.reasonFollows) {
      // The 1 allows for the line's end: a bare newline after the colon does not count as a
      // reason.
      EXPECT_GT(run.err.size(), err.size() + 1) << "a reason follows";
    }
    EXPECT_EQ(listDir(work), folder);
    EXPECT_TRUE(listDir(work / "folder").empty());
  }
}

// With one good copy on each side the vote is a tie, and the copy of the input named first is
// kept. The count "1 of 2" is the proof: had dump2 been read twice, it would say 2 of 3.
TEST_F(D88MergeTest, AnInputNamedTwiceIsReadOnce) {
  std::vector<Disk> dumps(2, setDisk(0, kSeed));
  applyDamage(dumps[1], Damage::kDiffering, 47, 8);
  writeDumps({{dumps[0]}, {dumps[1]}});
  // Two dumps alike in size and time are still two.
  fs::last_write_time(work / "dump1.d88", fs::last_write_time(work / "dump2.d88"));
  // Read twice, dump 2 would outvote dump 1.
  const RunResult run = merge({"-o", "out.d88", "dump2.d88", "dump1.d88", "./dump2.d88"});
  EXPECT_EQ(run.status, 0);
  // Naming an input twice earns a notice on standard error but does not fail the run.
  EXPECT_EQ(run.err, console("d88merge: ./dump2.d88: named twice; read once\n"));
  EXPECT_EQ(run.out.find(console("Disk A: from dump2.d88, dump1.d88\n")), 0u) << run.out;
  EXPECT_NE(run.out.find("kept that of dump2.d88 (1 of 2 good copies); dump1.d88 differs"),
            std::string::npos)
      << run.out;
}

TEST_F(D88MergeTest, OptionsStandAnywhereAndDashDashEndsThem) {
  writeDumps({{setDisk(0, 1)}});
  // A file really named "-o", with the contents of dump1.d88. After "--" the last command line
  // must read it as an input, and the same comparison then holds for all the lines.
  fs::copy_file(work / "dump1.d88", work / "-o");
  const std::vector<std::vector<std::string>> lines = {
      {"-o", "out.d88", "dump1.d88"},    {"dump1.d88", "-o", "out.d88"},
      {"-oout.d88", "dump1.d88"},        {"--output", "out.d88", "dump1.d88"},
      {"dump1.d88", "--output=out.d88"}, {"--out=out.d88", "dump1.d88"},
      {"-o", "out.d88", "--", "-o"},
  };
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(args.front() + " " + args.back());
    // Needed before each run: no line gives -f, so an output left from the turn before would be
    // refused. It does no harm on the first turn, when there is nothing to remove.
    fs::remove(work / "out.d88");
    const RunResult run = merge(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(readFile(file("out.d88")) == readFile(file("dump1.d88")));
  }
}

// Status 2 marks a command line that cannot be understood, as against 1 for a run that fails on
// its files.
TEST_F(D88MergeTest, UsageErrorsExitWith2AndWriteNothing) {
  writeDumps({{setDisk(0, 1)}});
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  };
  // Where a line has several faults only the first is told: with "-ox.d88" ahead of "-y", the
  // second output is the complaint. An unknown long option is named without its value, so
  // "--frobnicate=3" shows as '--frobnicate'.
  const Case cases[] = {
      {{}, "no output file given (-o OUTPUT)"},
      {{"dump1.d88"}, "no output file given (-o OUTPUT)"},
      {{"-o", "out.d88"}, "no input image given"},
      {{"-x", "-o", "out.d88", "dump1.d88"}, "unknown option '-x'"},
      {{"-o", "out.d88", "dump1.d88", "-ox.d88", "-y"}, "more than one output file given"},
      {{"-o", "out.d88", "dump1.d88", "--sectors"}, "unknown option '--sectors'"},
      {{"--frobnicate=3", "-o", "out.d88", "dump1.d88"}, "unknown option '--frobnicate'"},
      {{"dump1.d88", "-o"}, "option '-o' needs a value"},
      {{"dump1.d88", "--output"}, "option '--output' needs a value"},
      {{"-o", "", "dump1.d88"}, "the output file name is empty"},
      {{"--help=all"}, "option '--help' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const RunResult run = merge(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              console(std::string("d88merge: ") + c.problem + "\nTry 'd88merge --help'.\n"));
    EXPECT_EQ(listDir(work), std::vector<std::string>{"dump1.d88"});
  }
}

// Help and version are answered before the rest of the line is judged, so unknown options, a
// missing value or an input that does not exist do not matter. Help wins over version even when it
// stands after it.
TEST_F(D88MergeTest, HelpAndVersionAnswerWhereverTheyStand) {
  const std::string version = testing_support::versionText("d88merge");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, d88merge::mergeHelp().english},
      {{"-h"}, d88merge::mergeHelp().english},
      {{"--he"}, d88merge::mergeHelp().english},
      {{"missing.d88", "-o", "out.d88", "--help"}, d88merge::mergeHelp().english},
      {{"--version"}, version},
      {{"--version", "--help"}, d88merge::mergeHelp().english},
      {{"-q", "--version", "-o"}, version},
      {{"-x", "dump.d88", "-h"}, d88merge::mergeHelp().english},
      {{"--", "--help"}, ""},
  };
  for (const auto& [args, out] : cases) {
    SCOPED_TRACE(args.back());
    const RunResult run = merge(args);
    if (out.empty()) {
      // After "--" it is an input, and no output is named.
      EXPECT_EQ(run.status, 2);
      continue;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, console(out));
    EXPECT_EQ(run.err, "");
    // This test writes no dumps, so an empty folder shows that "-o out.d88" beside --help created
    // nothing.
    EXPECT_TRUE(listDir(work).empty());
  }
  const std::string help = d88merge::mergeHelp().english;
  EXPECT_EQ(help.rfind("Usage: d88merge -o OUTPUT IMAGE...\n", 0), 0u);
}

// A 4 KB overwrite with zeros at the start of track 5: its 64 records of ID
// C 0 H 0 R 0 N 0 and the rest are told once each, in record order, and so
// are the sectors no input holds, so that the file table stays in view.
TEST_F(D88MergeTest, RepeatedLinesAreToldOnceInRecordOrder) {
  Bytes image = d88build::serialiseImage({setDisk(0, kSeed)});
  // Past the 688-byte header and five tracks of 16 records, each a 16-byte record header and 256
  // bytes of data: 688 + 5 * 4352 = 22448.
  const std::size_t track5 = 688 + 5 * 16 * 272;
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(track5),
            image.begin() + static_cast<std::ptrdiff_t>(track5 + 4096), 0);
  testing_support::writeBytes(file("over.d88"), image);
  const RunResult run = merge({"-o", "out.d88", "over.d88"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A zeroed record header declares no data, so each record takes just 16 bytes and the 4096 zeros
  // read as 256 of them. The first 64 fall into one range and the rest are past the limit.
  // DRIVER's 12 sectors, R 1 to 12, were all in the overwritten part.
  const std::string expected = console(
      "  records left out:\n"
      "    track 5 of over.d88, records 0..63 (C 0 H 0 R 0 N 0 on track 5): no lookup reaches "
      "them\n"
      "    track 5 of over.d88, record 64 and after: past the 64 records a track may give\n"
      "  not made whole:\n"
      "    C 2 H 1 R 1..12 N 1 on track 5: no input holds them (DRIVER)\n");
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  // Told one by one, the 64 records and 12 sectors alone would take 76 lines, so this bound fails
  // as soon as the grouping is lost.
  EXPECT_LT(std::count(run.out.begin(), run.out.end(), '\n'), 30) << run.out;
}

}  // namespace
