// Every program on one table of inputs that fail to read (D88, raw, ImageDisk,
// TeleDisk, a capture), each in a FUSE file system (faulty_fs) that fails or
// cuts short the reads of chosen bytes: what d88cut, d88info (alone and beside
// a healthy image) and d88merge must say, and the status each must end with.
// No read fault passes as success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cutting/cutter.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "tests/test_support.h"

#if defined(FAULTY_FS_PATH)
#include "tests/scoped_mount.h"
#endif

namespace {

#if !defined(FAULTY_FS_PATH)
// A build without faulty_fs still has a test of this name, which reports itself skipped and so
// shows that the fault cases were not run.
TEST(FaultyInputsTest, EveryProgramSaysEachReadFaultAndEndsWithStatus1) {
  GTEST_SKIP() << "faulty_fs was not built: it needs Linux and libfuse3 (libfuse3-dev)";
}
#else
namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::runProgram;
using testing_support::RunResult;
using testing_support::ScopedTempDir;

const std::string kCutter = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;
const std::string kMerger = D88MERGE_PATH;

// What one program must give: its status, and lines its output must hold
// ("" for none asked), with IMAGE standing for the faulty image's path.
struct Outcome {
  // The exit status is compared exactly, while the two texts below are searched for anywhere in
  // the output, so a row need quote just the part it cares about.
  int status;
  std::string err;
  std::string out;
};

// One fault and all that follows from it: the file and bytes to fail, then what each of the four
// runs must give. Fields are filled by position in the table, so a new field has to be added in
// every row.
struct Row {
  const char* what;
  const char* file;  // in the backing folder
  // A half-open range, handed to faulty_fs as FROM and TO. A read fails when it overlaps the
  // range, so 20 and 21 strike any read that covers byte 20, wherever that read begins.
  std::int64_t from, to;
  bool shrunk;  // the file ends at `from`, its size unchanged
  // `info` is d88info on the faulty image alone, `infoBeside` the same with the healthy copy as
  // second argument, which shows that one bad image does not keep the next from being reported.
  Outcome cut, info, infoBeside, merge;
  // Checked both ways: when false, the output file must not exist after the run.
  bool merged;                  // d88merge writes OUTPUT from what it could read
  std::string mergeInJapanese;  // a line d88merge's stderr holds in a Japanese locale
};

// Puts the real path in place of each IMAGE. The mount path is known only at run time, so the
// table cannot hold it.
std::string withImage(std::string text, const std::string& image) {
  // The search goes on behind the inserted path. A path that itself held the word IMAGE would
  // otherwise be replaced within itself without end.
  for (std::size_t at = text.find("IMAGE"); at != std::string::npos;
       at = text.find("IMAGE", at + image.size())) {
    text.replace(at, 5, image);
  }
  return text;
}

// Uses EXPECT throughout, so a program that answers wrongly is reported and the other programs of
// the row still run.
void expectOutcome(const char* program, const RunResult& run, const Outcome& expected,
                   const std::string& image) {
  SCOPED_TRACE(program);
  EXPECT_EQ(run.status, expected.status) << run.err;
  if (!expected.err.empty()) {
    EXPECT_NE(run.err.find(withImage(expected.err, image)), std::string::npos) << run.err;
  }
  if (!expected.out.empty()) {
    EXPECT_NE(run.out.find(withImage(expected.out, image)), std::string::npos) << run.out;
  }
}

TEST(FaultyInputsTest, EveryProgramSaysEachReadFaultAndEndsWithStatus1) {
  const std::string unusable = testing_support::fuseUnusable();
  if (!unusable.empty()) GTEST_SKIP() << "FUSE cannot be used here: " << unusable;
  ScopedTempDir scratch;
  const fs::path backing = scratch.path() / "backing";
  fs::create_directory(backing);
  const d88build::Disk diskA = testing_support::setDisk(0, 1);
  testing_support::writeBytes((backing / "image.d88").string(), d88build::serialiseImage({diskA}));
  testing_support::writeBytes((backing / "disk.2d").string(), d88build::rawImage(diskA));
  testing_support::writeBytes((backing / "disk.imd").string(),
                              d88build::imageDisk(d88build::imdTracksOf(diskA)));
  testing_support::writeBytes((backing / "disk.td0").string(),
                              d88build::teleDisk(d88build::td0TracksOf(diskA), {}));
  testing_support::writeBytes((backing / "disk.scp").string(),
                              fluxbuild::writeScp(diskA, fluxbuild::FluxOptions()));
  // A healthy copy of disk A, outside the faulty file system.
  const std::string healthy = (scratch.path() / "healthy.d88").string();
  testing_support::writeBytes(healthy, d88build::serialiseImage({diskA}));

  // DRIVER's first sector, C 2 H 1 R 1 on track 5.
  const std::int64_t driver = testing_support::standardRecordOffset(0, 5, 1) + 16;
  const std::string atDriver = std::to_string(driver);
  // The label sector, C 0 H 0 R 16 on track 0.
  const std::int64_t label = testing_support::standardRecordOffset(0, 0, 16) + 16;
  const std::string atLabel = std::to_string(label);
  const std::int64_t track31 = testing_support::standardRecordOffset(0, 31, 1) + 16;
  const std::string atTrack31 = std::to_string(track31);
  const std::string eio = "Input/output error";
  const std::string shrank = "the file became shorter while it was read";
  const std::string cannotOpen = "cannot open IMAGE: cannot read at offset 0: " + eio + "\n";
  const std::string d88Only =
      "cannot read the file at offset 196608: " + eio + "; it is read as D88 only\n";
  const std::string d88OnlyJa =
      "オフセット 196608 でファイルを読めません: " + eio + "。D88 としてだけ読みます\n";
  const std::string infoD88Only =
      "\n  the file cannot be read at offset 196608: " + eio + "; it is read as D88 only\n";
  // A byte of track 40's flux in a capture: its checksum, read from byte 16 in
  // pieces of 64 KiB before any track, meets the fault first.
  const std::int64_t inFlux = 9000000;
  const std::string atFlux = std::to_string(16 + (inFlux - 16) / 65536 * 65536);
  const std::string captureD88Only =
      "cannot read the file at offset " + atFlux + ": " + eio + "; it is read as D88 only\n";
  const std::string infoCaptureD88Only =
      "\n  the file cannot be read at offset " + atFlux + ": " + eio + "; it is read as D88 only\n";
  // A dump of a format read whole whose read fails past the D88 attempt: it
  // is read as D88 only.
  const auto readAsD88Only = [&](const char* what, const char* file) {
    return Row{what,
               file,
               200000,
               200001,
               false,
               {1, "d88cut: IMAGE: " + d88Only, ""},
               {1, "", infoD88Only},
               {1, "", infoD88Only},
               {1, "d88merge: IMAGE: " + d88Only, ""},
               true,
               "d88merge: IMAGE: " + d88OnlyJa};
  };
  // clang-format off
  const Row rows[] = {
      {"a read error in the first disk header", "image.d88", 20, 21, false,
       {1, cutting::kOpenFailedMessage, ""},
       {1, "d88info: " + cannotOpen, ""},
       {1, "d88info: " + cannotOpen, "healthy.d88: "},
       {1, "d88merge: " + cannotOpen, ""},
       false,
       "d88merge: IMAGE を開けません: オフセット 0 で読めません: " + eio + "\n"},
      {"a read error in disk A's label", "image.d88", label + 10, label + 11, false,
       {1, "d88cut: IMAGE: cannot read track 0 at offset " + atLabel + ": " + eio +
           "; disk 0 is passed over\n", ""},
       {1, "", "offset " + atLabel + ": " + eio},
       {1, "", "offset " + atLabel + ": " + eio},
       {1, "d88merge: IMAGE: cannot read track 0 at offset " + atLabel + ": " + eio +
           "; disk 0 is passed over\n", ""},
       true,
       "d88merge: IMAGE: トラック 0 をオフセット " + atLabel + " で読めません: " + eio +
           "。ディスク 0 は飛ばします\n"},
      {"a read error in DRIVER's first sector", "image.d88", driver + 100, driver + 101, false,
       {1, "d88cut: IMAGE: cannot read track 5 at offset " + atDriver + ": " + eio +
           "; DRIVER is not written\n", ""},
       {1, "", "offset " + atDriver + ": " + eio},
       {1, "", "offset " + atDriver + ": " + eio},
       {1, "d88merge: IMAGE: cannot read track 5 at offset " + atDriver + ": " + eio +
           "; disk A takes nothing of it from there on\n",
        "  read errors:\n    track 5 of IMAGE at offset " + atDriver + ": " + eio +
           "; nothing of it from there on\n"},
       true,
       "d88merge: IMAGE: トラック 5 をオフセット " + atDriver + " で読めません: " + eio +
           "。ディスク A にはそこから先を使いません\n"},
      {"a file cut short in track 31", "image.d88", track31, track31 + 1, true,
       {1, "d88cut: IMAGE: cannot read track 31 at offset " + atTrack31 + ": " + shrank, ""},
       {1, "", "offset " + atTrack31 + ": " + shrank},
       {1, "", "offset " + atTrack31 + ": " + shrank},
       {1, "d88merge: IMAGE: cannot read track 31 at offset " + atTrack31 + ": " + shrank +
           "; disk A takes nothing of it from there on\n", ""},
       true,
       "d88merge: IMAGE: トラック 31 をオフセット " + atTrack31 +
           " で読めません: 読んでいる間にファイルが短くなりました。ディスク A にはそこから先を使いません\n"},
      readAsD88Only("a raw image with a read error", "disk.2d"),
      readAsD88Only("an ImageDisk image with a read error", "disk.imd"),
      readAsD88Only("a TeleDisk image with a read error", "disk.td0"),
      {"a read error in a capture's track", "disk.scp", inFlux, inFlux + 1, false,
       {1, "d88cut: IMAGE: " + captureD88Only, ""},
       {1, "", infoCaptureD88Only},
       {1, "", "the file cannot be read at offset " + atFlux + ": " + eio},
       {1, "d88merge: IMAGE: " + captureD88Only, ""},
       true,
       "d88merge: IMAGE: オフセット " + atFlux + " でファイルを読めません: " + eio +
           "。D88 としてだけ読みます\n"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string index = std::to_string(&row - rows);
    const fs::path mount = scratch.path() / ("mount" + index);
    const fs::path work = scratch.path() / ("work" + index);
    fs::create_directory(mount);
    fs::create_directory(work);
    std::vector<std::string> command = {FAULTY_FS_PATH,           backing.string(),
                                        mount.string(),           row.file,
                                        std::to_string(row.from), std::to_string(row.to)};
    if (row.shrunk) command.push_back("shrunk");
    const testing_support::ScopedMount mounted(command, mount);
    if (!mounted.mounted()) GTEST_SKIP() << "faulty_fs cannot mount here: " << mounted.why();
    const std::string image = (mount / row.file).string();

    expectOutcome("d88cut", runProgram(kCutter, {image}, work), row.cut, image);
    expectOutcome("d88info", runProgram(kInfo, {image}, work), row.info, image);
    expectOutcome("d88info beside a healthy image", runProgram(kInfo, {image, healthy}, work),
                  row.infoBeside, image);
    const std::string output = (work / "merged.d88").string();
    expectOutcome("d88merge", runProgram(kMerger, {"-o", output, image, healthy}, work), row.merge,
                  image);
    EXPECT_EQ(fs::exists(output), row.merged);
    {
      SCOPED_TRACE("d88merge in Japanese");
      const fs::path japanese = work / "ja.d88";
      const RunResult run =
          runProgram("/usr/bin/env",
                     {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANGUAGE", "LANG=ja_JP.UTF-8",
                      kMerger, "-o", japanese.string(), image, healthy},
                     work);
      EXPECT_EQ(run.status, row.merge.status);
      EXPECT_NE(run.err.find(withImage(row.mergeInJapanese, image)), std::string::npos) << run.err;
      fs::remove(japanese);
    }
    if (row.merged) {
      // A run that failed leaves an existing OUTPUT as it was, forced or not.
      SCOPED_TRACE("d88merge -f over an existing OUTPUT");
      const std::string older = (work / "older.d88").string();
      const Bytes before = testing_support::readFile(healthy);
      testing_support::writeBytes(older, before);
      const RunResult run = runProgram(kMerger, {"-f", "-o", older, image, healthy}, work);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("d88merge: " + older + ": not replaced, since the run failed\n"),
                std::string::npos)
          << run.err;
      EXPECT_TRUE(testing_support::readFile(older) == before);
    }
    if (!row.merged || !fs::exists(output)) continue;
    // What the merge wrote holds disk A whole: the healthy copy fills what the
    // faulty one could not give.
    const fs::path cutMerged = scratch.path() / ("cut" + index);
    fs::create_directory(cutMerged);
    const RunResult cut = runProgram(kCutter, {output}, cutMerged);
    EXPECT_EQ(cut.status, 0) << cut.err;
    const fs::path cutHealthy = scratch.path() / ("healthy" + index);
    fs::create_directory(cutHealthy);
    ASSERT_EQ(runProgram(kCutter, {healthy}, cutHealthy).status, 0);
    const std::vector<std::string> names = testing_support::listDir(cutHealthy);
    EXPECT_EQ(testing_support::listDir(cutMerged), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(testing_support::readFile((cutMerged / name).string()) ==
                  testing_support::readFile((cutHealthy / name).string()));
    }
  }
}
#endif

}  // namespace
