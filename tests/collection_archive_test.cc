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
    loose = testing_support::writeDemoDisks(work);
    if (loose.empty()) {
      *skip = "make_demo_image could not write the demo disks";
      return "";
    }
    std::string why;
    const std::string archive =
        testing_support::writeArchive(kind, work, std::string("set") + kind.suffix, loose, &why);
    if (archive.empty()) ADD_FAILURE() << why;
    return fs::path(archive).filename().string();
  }
  RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return testing_support::runProgram(program, args, work);
  }

  testing_support::ScopedTempDir scratch;
  fs::path work;
  std::vector<std::string> loose;
};

TEST_P(ArchivePrograms, D88infoReportsEachEntryAsTheLooseFile) {
  std::string skip;
  const std::string archive = writeAll(&skip);
  if (archive.empty()) GTEST_SKIP() << skip;
  const RunResult packed = run(kInfo, {archive});
  const RunResult files = run(kInfo, loose);
  EXPECT_EQ(packed.status, files.status);
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(without(packed.out, archive + ":"), files.out);
  EXPECT_NE(packed.out.find(archive + ":A.d88: "), std::string::npos) << packed.out;
}

TEST_P(ArchivePrograms, D88mergeTakesEveryEntryAsAnInput) {
  std::string skip;
  const std::string archive = writeAll(&skip);
  if (archive.empty()) GTEST_SKIP() << skip;
  const RunResult packed = run(kMerge, {"-o", "packed.d88", archive});
  std::vector<std::string> args = {"-o", "loose.d88"};
  args.insert(args.end(), loose.begin(), loose.end());
  const RunResult files = run(kMerge, args);
  EXPECT_EQ(packed.status, files.status) << packed.err;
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
  EXPECT_NE(set.out.find("Disk A: found 2 times\n"), std::string::npos) << set.out;
}

INSTANTIATE_TEST_SUITE_P(EachWriter, ArchivePrograms,
                         ::testing::Values("zip", "lzh", "7z", "tar_gz"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
