// d88info and d88merge on archives, end to end: each archive written by its own
// tool holds the demo disks and a damaged dump, and the programs give what they
// give for the loose files, each entry named ARCHIVE:ENTRY; in a collection,
// d88info --set names every entry a disk lies in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive_support.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;

const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;

// `text` without every "PREFIX" in it.
std::string without(std::string text, const std::string& prefix) {
  // Each search starts again at the front, so occurrences that touch are found too: with
  // "set.zip:", the text "set.zip:A.d88: " becomes "A.d88: ". `prefix` must not be empty, for an
  // empty string is found at 0 each time and the loop would not end.
  for (std::size_t at; (at = text.find(prefix)) != std::string::npos;)
    text.erase(at, prefix.size());
  return text;
}

class ArchivePrograms : public ::testing::TestWithParam<const char*> {
 protected:
  ArchivePrograms() : work(scratch.path() / "work") { fs::create_directory(work); }

  // The demo disks and the damaged dump in the working folder, and the archive
  // of them: its name, or empty when the tool is missing or the disks could not
  // be written.
  std::string writeAll(std::string* skip) {
    const testing_support::ArchiveKind& kind = testing_support::archiveKind(GetParam());
    if (!testing_support::toolPresent(kind.tool)) {
      *skip = testing_support::noTool(kind);
      return "";
    }
    // Kept in `loose` for the tests as well, which pass it to the programs as the unpacked inputs;
    // it is filled only once writeAll has run.
    loose = testing_support::writeDemoDisks(work);
    if (loose.empty()) {
      *skip = "make_demo_image could not write the demo disks";
      return "";
    }
    std::string why;
    const std::string archive =
        testing_support::writeArchive(kind, work, std::string("set") + kind.suffix, loose, &why);
    // ADD_FAILURE, since FAIL returns without a value and cannot stand in a function that gives a
    // string. The empty name then makes the caller skip with no reason, but the failure recorded
    // here still counts, so the test ends as failed.
    if (archive.empty()) ADD_FAILURE() << why;
    // The bare name, because the programs run in `work` and the tests expect entries under the
    // archive's name as given on the command line.
    return fs::path(archive).filename().string();
  }
  RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return testing_support::runProgram(program, args, work);
  }

  // Must stay declared before `work`: members are built in the order they are declared, and `work`
  // takes its path from this one.
  testing_support::ScopedTempDir scratch;
  fs::path work;
  std::vector<std::string> loose;
};

TEST_P(ArchivePrograms, D88infoReportsEachEntryAsTheLooseFile) {
  std::string skip;
  const std::string archive = writeAll(&skip);
  // GTEST_SKIP returns from the function it stands in, so it has to be in the test body; that is
  // why writeAll hands back the reason through a pointer.
  if (archive.empty()) GTEST_SKIP() << skip;
  const RunResult packed = run(kInfo, {archive});
  const RunResult files = run(kInfo, loose);
  // The status is held against the loose run's and not against a fixed number, so this asks only
  // that packing changes nothing.
  EXPECT_EQ(packed.status, files.status);
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(without(packed.out, archive + ":"), files.out);
  // The comparison above would also hold if no entry carried the archive's name, since there would
  // be nothing to strip. This line makes sure the name is printed.
  EXPECT_NE(packed.out.find(archive + ":A.d88: "), std::string::npos) << packed.out;
}

TEST_P(ArchivePrograms, D88mergeTakesEveryEntryAsAnInput) {
  std::string skip;
  const std::string archive = writeAll(&skip);
  if (archive.empty()) GTEST_SKIP() << skip;
  // The two merges write to different names so that both results are there for the byte comparison
  // at the end.
  const RunResult packed = run(kMerge, {"-o", "packed.d88", archive});
  std::vector<std::string> args = {"-o", "loose.d88"};
  args.insert(args.end(), loose.begin(), loose.end());
  const RunResult files = run(kMerge, args);
  EXPECT_EQ(packed.status, files.status) << packed.err;
  // The reports may differ in two things only, the archive's name before an entry and the name of
  // the output. Both are taken out before the texts are compared.
  EXPECT_EQ(without(without(packed.out, archive + ":"), "packed.d88"),
            without(files.out, "loose.d88"));
  EXPECT_EQ(without(packed.err, archive + ":"), files.err);
  EXPECT_EQ(testing_support::readFile((work / "packed.d88").string()),
            testing_support::readFile((work / "loose.d88").string()));
}

TEST_P(ArchivePrograms, TheSetTableNamesTheEntriesAndTheMergeTakesTheArchive) {
  std::string skip;
  const std::string archive = writeAll(&skip);
  if (archive.empty()) GTEST_SKIP() << skip;
  fs::create_directory(work / "coll");
  fs::rename(work / archive, work / "coll" / archive);
  const std::string inside = (fs::path("coll") / archive).string();
  const RunResult set = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(set.status, 0) << set.err;
  for (const std::string& line : std::vector<std::string>{
           std::string("  ") + inside + ":A.d88, disk 0: complete\n",
           std::string("  ") + inside + ":damaged.d88, disk 0: ",
           std::string("  ") + inside + ":E.d88, disk 0: complete\n",
           std::string("d88merge -o merged.d88 ") + inside + "\n",
       }) {
    EXPECT_NE(set.out.find(testing_support::console(line)), std::string::npos) << line << "\n"
                                                                               << set.out;
  }
  EXPECT_NE(set.out.find(testing_support::console("Disk A: found 2 times\n")), std::string::npos)
      << set.out;
}

// Each value is the name archiveKind looks up, and one whose tool is not present is skipped on its
// own while the others still run.
INSTANTIATE_TEST_SUITE_P(EachWriter, ArchivePrograms,
                         ::testing::Values("zip", "lzh", "7z", "tar_gz"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The value becomes the end of the test's name, where gtest takes only
                           // letters, digits and underscores: hence "tar_gz" and not "tar.gz".
                           return std::string(info.param);
                         });

}  // namespace

namespace {

// A truncated archive keeps what came before its break and ends the run with
// status 1; an archive inside one is named and passed over.
TEST(ArchiveFaults, ABrokenArchiveIsNamedAndWhatCameBeforeIsKept) {
  testing_support::ScopedTempDir scratch;
  const fs::path work = scratch.path();
  const std::vector<std::string> disks = testing_support::writeDemoDisks(work);
  if (disks.empty()) GTEST_SKIP() << "make_demo_image could not write the demo disks";
  const testing_support::ArchiveKind& tarGz = testing_support::archiveKind("tar_gz");
  const testing_support::ArchiveKind& zip = testing_support::archiveKind("zip");
  if (!testing_support::toolPresent(tarGz.tool)) GTEST_SKIP() << testing_support::noTool(tarGz);
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  std::string why;
  const std::string whole = testing_support::writeArchive(tarGz, work, "whole.tar.gz", disks, &why);
  ASSERT_FALSE(whole.empty()) << why;
  fs::create_directory(work / "coll");
  testing_support::Bytes bytes = testing_support::readFile(whole);
  bytes.resize(bytes.size() / 2);
  testing_support::writeBytes((work / "coll" / "cut.tar.gz").string(), bytes);
  const std::string inner = testing_support::writeArchive(zip, work, "inner.zip", {"B.d88"}, &why);
  ASSERT_FALSE(inner.empty()) << why;
  const std::string outer =
      testing_support::writeArchive(zip, work, "outer.zip", {"inner.zip", "C.d88"}, &why);
  ASSERT_FALSE(outer.empty()) << why;
  fs::rename(outer, work / "coll" / "outer.zip");

  const RunResult set = testing_support::runProgram(kInfo, {"--set", "coll"}, work);
  EXPECT_EQ(set.status, 1);
  const std::string cut = (fs::path("coll") / "cut.tar.gz").string();
  const std::string nested = (fs::path("coll") / "outer.zip").string();
  EXPECT_NE(
      set.err.find(testing_support::console("d88info: " + cut + ": the archive is damaged (")),
      std::string::npos)
      << set.err;
  EXPECT_NE(set.err.find(testing_support::console(
                "d88info: " + nested +
                ":inner.zip: an archive inside an archive is not opened; passed over\n")),
            std::string::npos)
      << set.err;
  EXPECT_NE(set.out.find(testing_support::console("  " + cut + ":A.d88, disk 0: complete\n")),
            std::string::npos)
      << set.out;
  EXPECT_NE(set.out.find(testing_support::console("  " + nested + ":C.d88, disk 0: complete\n")),
            std::string::npos)
      << set.out;
  // The last entry lies past the break.
  EXPECT_EQ(set.out.find(cut + ":damaged.d88"), std::string::npos) << set.out;
}

// A KryoFlux stream set of damaged reads shared in a zip: each program
// reads the zip's stream files of one folder as the set it reads from the
// folder, named by its first file, and gives the same report, files and merge.
TEST(ArchiveStreamSet, AStreamSetInAZipIsReadAsTheSetInItsFolder) {
  testing_support::ScopedTempDir scratch;
  const fs::path work = scratch.path();
  const testing_support::ArchiveKind& zip = testing_support::archiveKind("zip");
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  fs::create_directories(work / "shared" / "kf");
  ASSERT_EQ(testing_support::runProgram(MAKE_CAPTURE_PATH, {"--kryoflux", "--damaged", "kf", "A"},
                                        work / "shared")
                .status,
            0);
  ASSERT_EQ(
      testing_support::runProgram("sh", {"-c", "zip -qr ../set.zip kf"}, work / "shared").status,
      0);
  const std::string entry = "set.zip:kf/track00.0.raw";
  struct Case {
    std::string program;
    std::vector<std::string> zipArgs, folderArgs;
  };
  const std::vector<Case> cases = {
      {D88CUT_PATH, {"../set.zip"}, {"../shared/kf"}},
      {kInfo, {"../set.zip"}, {"../shared/kf"}},
      {kInfo, {"--set", "../set.zip"}, {"--set", "../shared/kf"}},
      {kMerge, {"-o", "merged.d88", "../set.zip"}, {"-o", "merged.d88", "../shared/kf"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.program + " " + each.zipArgs.front());
    fs::remove_all(work / "a");
    fs::remove_all(work / "b");
    fs::create_directory(work / "a");
    fs::create_directory(work / "b");
    // Line ends as line feeds: the lines are compared, on every platform.
    RunResult zipped = testing_support::lineFeedsOnly(
        testing_support::runProgram(each.program, each.zipArgs, work / "a"));
    const RunResult folder = testing_support::lineFeedsOnly(
        testing_support::runProgram(each.program, each.folderArgs, work / "b"));
    EXPECT_EQ(zipped.status, folder.status) << zipped.err;
    EXPECT_EQ(zipped.status, 0) << zipped.err;
    // The names differ, and what every archive adds: d88cut's line naming the
    // entry a disk is read from, d88info's line on the merge of its entries.
    std::string out = zipped.out;
    // (The merge command --set prints takes the archive.)
    for (const std::string& name : {"../" + entry, entry, std::string("../set.zip")}) {
      for (std::size_t at; (at = out.find(name)) != std::string::npos;)
        out.replace(at, name.size(), "../shared/kf");
    }
    out = without(out, "\nMerged: no disk of the set is found more than once\n");
    EXPECT_EQ(out, folder.out);
    if (each.program == D88CUT_PATH) {
      EXPECT_EQ(zipped.err,
                "d88cut: ../set.zip: disk A is read from kf/track00.0.raw\n" + folder.err);
    }
    for (const std::string& name : testing_support::listDir(work / "b")) {
      EXPECT_TRUE(testing_support::readFile((work / "a" / name).string()) ==
                  testing_support::readFile((work / "b" / name).string()))
          << name;
    }
    EXPECT_EQ(testing_support::listDir(work / "a"), testing_support::listDir(work / "b"));
  }
}

}  // namespace
