// The bounds of a whole run, end to end: the build budget refusing by name the
// dumps found in a folder or an archive, in d88info, d88info --set and d88merge
// alike, and --set's merge command building what its table promised.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "tests/archive_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::console;
using testing_support::RunResult;

const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;
const std::string kCut = D88CUT_PATH;

constexpr int kSeed = 3;

class RunBounds : public ::testing::Test {
 protected:
  RunBounds() : work(scratch.path() / "work") { fs::create_directories(work / "coll"); }

  // Into coll: disk A as D88 (read where it lies, nothing built), twenty full
  // ImageDisk dumps, the twentieth past the budget, and disk B as ImageDisk
  // after them, within what is left. Their names in coll, in order.
  std::vector<std::string> writeCollection() {
    std::vector<std::string> names = {"a.d88"};
    write("coll/a.d88", d88build::serialiseImage({testing_support::setDisk(0, kSeed)}));
    const Bytes full = d88build::fullImageDisk();
    for (int i = 1; i <= 20; ++i) {
      names.push_back("full" + std::to_string(100 + i) + ".imd");
      write("coll/" + names.back(), full);
    }
    names.push_back("zb.imd");
    write("coll/zb.imd",
          d88build::imageDisk(d88build::imdTracksOf(testing_support::setDisk(1, kSeed))));
    return names;
  }
  void write(const std::string& name, const Bytes& bytes) {
    testing_support::writeBytes((work / fs::path(name).make_preferred()).string(), bytes);
  }
  // The run, its line ends read as line feeds on every platform.
  RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return testing_support::lineFeedsOnly(testing_support::runProgram(program, args, work));
  }
  // The command --set's table gives for the merge, or empty.
  static std::string mergeCommand(const std::string& table) {
    const std::string lead = "The merge of every copy is built by:\n  ";
    const std::size_t at = table.find(lead);
    if (at == std::string::npos) return "";
    const std::size_t from = at + lead.size();
    return table.substr(from, table.find('\n', from) - from);
  }

  testing_support::ScopedTempDir scratch;
  fs::path work;
};

std::string refused(const char* program, const std::string& name, const char* ending) {
  return std::string(program) + ": " + name +
         ": the disks built from the dumps would pass 64 MiB, the most one run builds; " + ending +
         "\n";
}

TEST_F(RunBounds, DumpsPastTheBudgetInAFolderAreRefusedByNameByEveryProgram) {
  writeCollection();
  const std::string full120 = fs::path("coll/full120.imd").make_preferred().string();
  const std::string zb = fs::path("coll/zb.imd").make_preferred().string();

  const RunResult merged = run(kMerge, {"-o", "merged.d88", "coll"});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err, refused("d88merge", full120, "nothing written"));
  EXPECT_FALSE(fs::exists(work / "merged.d88"));

  const RunResult info = run(kInfo, {"coll"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, refused("d88info", full120, "it is left out"));

  for (const char* jobs : {"-j1", "-j8"}) {
    const RunResult set = run(kInfo, {"--set", jobs, "coll"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, refused("d88info", full120, "it is left out"));
    EXPECT_NE(set.out.find("Disk B: found once\n  " + zb + ", disk 0: complete\n"),
              std::string::npos)
        << set.out;
    EXPECT_NE(set.out.find("; unreadable: 1\n"), std::string::npos) << set.out;
    EXPECT_EQ(
        mergeCommand(set.out),
        "d88merge -o merged.d88 " + fs::path("coll/a.d88").make_preferred().string() + " " + zb);
  }
}

#if !defined(_WIN32)
// The merge --set promises is the one d88merge builds from the command given:
// what the budget refused is out of both.
TEST_F(RunBounds, TheCommandSetGivesBuildsWhatItsTablePromised) {
  writeCollection();
  const RunResult set = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(set.status, 1);
  const std::string command = mergeCommand(set.out);
  ASSERT_FALSE(command.empty()) << set.out;
  EXPECT_NE(set.out.find("Disk A: found once\n"), std::string::npos) << set.out;
  EXPECT_NE(set.out.find("Disk B: found once\n"), std::string::npos) << set.out;
  const std::string shell = "cd '" + work.string() + "' && PATH='" +
                            fs::path(kMerge).parent_path().string() + "':\"$PATH\" " + command +
                            " >merge.out 2>merge.err";
  ASSERT_EQ(std::system(shell.c_str()), 0) << command;
  const Bytes said = testing_support::readFile((work / "merge.out").string());
  EXPECT_NE(std::string(said.begin(), said.end()).find("wrote merged.d88: 2 disks (A, B), "),
            std::string::npos);
  const RunResult again = run(kInfo, {"--set", "merged.d88"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find("files complete"), std::string::npos) << again.out;
}
#endif

// In an archive: the entry past the budget is named; d88merge refuses, and
// --set leaves the archive out, since d88merge reads it whole.
TEST_F(RunBounds, DumpsPastTheBudgetInAnArchiveAreRefusedByName) {
  const testing_support::ArchiveKind& zip = testing_support::archiveKind("zip");
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  const std::vector<std::string> names = writeCollection();
  std::string why;
  const std::string archive =
      testing_support::writeArchive(zip, work / "coll", "set.zip", names, &why);
  ASSERT_FALSE(archive.empty()) << why;
  for (const std::string& name : names) fs::remove(work / "coll" / name);
  const std::string full120 = fs::path("coll/set.zip").make_preferred().string() + ":full120.imd";
  const std::string zb = fs::path("coll/set.zip").make_preferred().string() + ":zb.imd";

  const RunResult merged = run(kMerge, {"-o", "merged.d88", "coll"});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err, refused("d88merge", full120, "nothing written"));
  EXPECT_FALSE(fs::exists(work / "merged.d88"));

  // Named on the command line, the archive is named as given.
  const RunResult info = run(kInfo, {"coll/set.zip"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, refused("d88info", "coll/set.zip:full120.imd", "it is left out"));
  EXPECT_NE(info.out.find("coll/set.zip:zb.imd: "), std::string::npos) << info.out;

  const RunResult set = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, refused("d88info", full120, "it is left out") +
                         "d88info: " + fs::path("coll/set.zip").make_preferred().string() +
                         ": d88merge reads an archive whole, and this one holds a dump past the "
                         "budget; its other copies are left out\n");
  EXPECT_NE(set.out.find("No disk of the set is found"), std::string::npos) << set.out;
}

#if !defined(_WIN32)
// A D88 entry kept for a merge is held in memory whole: it is charged to the
// budget as a disk built, by every program alike, and the merge --set promises
// is the one d88merge builds. Each entry holds disk A thirteen times, some
// 4.5 MB: the fifteenth passes the budget.
TEST_F(RunBounds, D88EntriesHeldForTheMergeAreChargedToTheBudget) {
  const testing_support::ArchiveKind& zip = testing_support::archiveKind("zip");
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  write("a.d88", d88build::serialiseImage(
                     std::vector<d88build::Disk>(13, testing_support::setDisk(0, kSeed))));
  std::string why;
  for (int i = 100; i < 116; ++i) {
    const std::string archive = testing_support::writeArchive(zip, work, "a.zip", {"a.d88"}, &why);
    ASSERT_FALSE(archive.empty()) << why;
    fs::rename(archive, work / "coll" / ("copy" + std::to_string(i) + ".zip"));
  }
  const std::string past = "coll/copy114.zip:a.d88";

  const RunResult merged = run(kMerge, {"-o", "merged.d88", "coll"});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.err, refused("d88merge", past, "nothing written"));
  EXPECT_FALSE(fs::exists(work / "merged.d88"));

  const RunResult info = run(kInfo, {"coll"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, refused("d88info", past, "it is left out") +
                          refused("d88info", "coll/copy115.zip:a.d88", "it is left out"));

  const RunResult set = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, info.err);
  const std::string command = mergeCommand(set.out);
  EXPECT_EQ(command.find("copy114"), std::string::npos) << command;
  EXPECT_NE(command.find(" coll/copy113.zip"), std::string::npos) << command;
  const std::string shell = "cd '" + work.string() + "' && PATH='" +
                            fs::path(kMerge).parent_path().string() + "':\"$PATH\" " + command +
                            " >merge.out 2>merge.err";
  EXPECT_EQ(std::system(shell.c_str()), 0) << command;
  EXPECT_TRUE(fs::exists(work / "merged.d88"));
}
#endif

#if defined(__linux__)
// Copies of disk A kept for the merged verdicts and the merge hold no
// descriptor each: 300 under a limit of 64 give what they give without it.
TEST_F(RunBounds, ManyCopiesOfADiskNeedNoDescriptorForEach) {
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no /usr/bin/prlimit to lower the limit";
  d88build::Disk disk = d88build::standardDisk(kSeed, 4);
  d88build::putLabel(disk, testing_support::kLabels[0]);
  const Bytes copy = d88build::serialiseImage({disk});
  for (int i = 100; i < 400; ++i) write("coll/copy" + std::to_string(i) + ".d88", copy);
  const RunResult limited = run("/usr/bin/prlimit", {"--nofile=64:64", kInfo, "coll"});
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(limited.err, "");
  const RunResult free = run(kInfo, {"coll"});
  EXPECT_EQ(limited.out, free.out);
  EXPECT_NE(free.out.find("\nMerged disk A, from coll/copy100.d88, "), std::string::npos);
  EXPECT_NE(free.out.find(", coll/copy399.d88\n"), std::string::npos);

  const RunResult merged =
      run("/usr/bin/prlimit", {"--nofile=64:64", kMerge, "-o", "merged.d88", "coll"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.err, "");
  fs::rename(work / "merged.d88", work / "limited.d88");
  const RunResult mergedFree = run(kMerge, {"-o", "merged.d88", "coll"});
  EXPECT_EQ(merged.out, mergedFree.out);
  EXPECT_NE(merged.out.find("wrote merged.d88: 1 disk (A), "), std::string::npos);
  EXPECT_EQ(testing_support::readFile((work / "limited.d88").string()),
            testing_support::readFile((work / "merged.d88").string()));
}
#endif

#if defined(__linux__)
// Sixteen archives of an entry of 256 MiB of zeros each, read on sixteen
// threads: what the run holds stays within the bound the manual pages state
// (some 520 MiB of entries read at once, and what little else), whatever the
// number of threads.
TEST_F(RunBounds, SixteenLargeEntriesStayWithinTheRunsBound) {
  const testing_support::ArchiveKind& zip = testing_support::archiveKind("zip");
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  const RunResult made = run("sh", {"-c",
                                    "head -c 268435456 /dev/zero >zeros.d88 && "
                                    "zip -q -1 coll/large00.zip zeros.d88 && rm zeros.d88 && "
                                    "for i in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do "
                                    "cp coll/large00.zip coll/large$i.zip; done"});
  ASSERT_EQ(made.status, 0) << made.err;
  write("coll/a.d88", d88build::serialiseImage({testing_support::setDisk(0, kSeed)}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kInfo, "--set", "-j16", "coll"},
        std::vector<std::string>{kMerge, "-o", "merged.d88", "coll"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult ran = run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    EXPECT_EQ(ran.status, 0) << ran.err;
#if !defined(__SANITIZE_ADDRESS__)
    // The largest of this test's children, in KiB: the run above. (A
    // sanitizer's allocator and shadow memory add their own.)
    struct rusage children;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 600L * 1024);
#endif
  }
  EXPECT_TRUE(fs::exists(work / "merged.d88"));
}
#endif

}  // namespace
