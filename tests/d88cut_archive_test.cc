// d88cut ARCHIVE, end to end: the archive's images cut as one image holding
// their disks back to back, and the notes on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive_support.h"
#include "tests/test_support.h"
#if !defined(_WIN32)
#include "tests/japanese_locales.h"
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::archiveKind;
using testing_support::ArchiveKind;
using testing_support::Bytes;
using testing_support::readFile;
using testing_support::RunResult;
using testing_support::ScopedTempDir;

const std::vector<std::string> kDisks = {"A.d88", "B.d88", "C.d88", "D.d88", "E.d88"};

// The shell's words that put a run in the C locale.
#if defined(_WIN32)
const char kCLocale[] = "";
#else
const char kCLocale[] = "LC_ALL=C ";
#endif

RunResult cut(const std::string& image, const fs::path& folder,
              const std::string& locale = kCLocale) {
  fs::create_directory(folder);
  return testing_support::lineFeedsOnly(
      testing_support::runProgram(D88CUT_PATH, {image}, folder, locale));
}

// The files d88cut wrote in `folder`, by name.
std::vector<std::pair<std::string, Bytes>> filesIn(const fs::path& folder) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const std::string& name : testing_support::listDir(folder)) {
    files.emplace_back(name, readFile((folder / name).string()));
  }
  return files;
}

// Writes the five demo disks of make_demo_image (with --damaged, its bad
// dump's) into dir, each alone, as A.d88 ... E.d88, and the whole image as
// loose.d88.
void writeSet(const fs::path& dir, bool damaged) {
  std::vector<std::string> args = {"loose.d88"};
  if (damaged) args.insert(args.begin(), "--damaged");
  ASSERT_EQ(testing_support::runProgram(MAKE_DEMO_IMAGE_PATH, args, dir).status, 0);
  const std::vector<Bytes> disks =
      testing_support::splitDisks(readFile((dir / "loose.d88").string()));
  ASSERT_EQ(disks.size(), kDisks.size());
  for (std::size_t i = 0; i < disks.size(); ++i) {
    testing_support::writeBytes((dir / kDisks[i]).string(), disks[i]);
  }
}

// The notes on each disk's entry; the bad dump's disk D, whose label is off,
// is not recognised.
std::string notes(const std::string& archive, bool damaged) {
  std::string text;
  for (const std::string& disk : kDisks) {
    if (damaged && disk[0] == 'D') continue;
    text += "d88cut: " + archive + ": disk " + disk[0] + " is read from " + disk + "\n";
  }
  return text;
}

struct SetCase {
  const char* kind;
  bool damaged;
};

class ArchivedSet : public testing::TestWithParam<SetCase> {};

// The archive gives what the loose image gives, byte for byte: stdout, the
// files, and the loose image's warnings; and a note on each disk's entry.
TEST_P(ArchivedSet, CutsAsTheLooseImage) {
  const ArchiveKind& kind = archiveKind(GetParam().kind);
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path images = dir.path() / "images";
  fs::create_directory(images);
  writeSet(images, GetParam().damaged);
  std::string why;
  const std::string archive =
      writeArchive(kind, images, std::string("set") + kind.suffix, kDisks, &why);
  ASSERT_FALSE(archive.empty()) << why;

  const RunResult loose = cut((images / "loose.d88").string(), dir.path() / "loose");
  const RunResult archived = cut(archive, dir.path() / "archived");
  ASSERT_EQ(loose.status, 0) << loose.err;
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_EQ(archived.out, loose.out);
  EXPECT_EQ(filesIn(dir.path() / "archived"), filesIn(dir.path() / "loose"));
  std::string expected = notes(archive, GetParam().damaged);
  // The bad dump's warning on disk A's short file comes after disk A's note.
  if (GetParam().damaged) {
    ASSERT_FALSE(loose.err.empty());
    const std::size_t afterA = expected.find('\n') + 1;
    expected.insert(afterA, loose.err);
  } else {
    EXPECT_EQ(loose.err, "");
  }
  EXPECT_EQ(archived.err, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ArchivedSet,
                         testing::Values(SetCase{"lzh", false}, SetCase{"zip", false},
                                         SetCase{"7z", false}, SetCase{"tar_xz", false},
                                         SetCase{"lzh", true}, SetCase{"zip", true}),
                         [](const testing::TestParamInfo<SetCase>& info) {
                           return std::string(info.param.kind) +
                                  (info.param.damaged ? "_damaged" : "");
                         });

TEST(D88cutArchive, SingleCompressedFileIsNamedWithoutItsSuffix) {
  const ArchiveKind& kind = archiveKind("gzip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path images = dir.path() / "images";
  fs::create_directory(images);
  writeSet(images, false);
  std::string why;
  const std::string archive = writeArchive(kind, images, "", {"C.d88"}, &why);
  ASSERT_FALSE(archive.empty()) << why;
  const RunResult loose = cut((images / "C.d88").string(), dir.path() / "loose");
  const RunResult archived = cut(archive, dir.path() / "archived");
  EXPECT_EQ(archived.status, 0);
  EXPECT_EQ(archived.out, loose.out);
  EXPECT_EQ(archived.err, "d88cut: " + archive + ": disk C is read from C.d88\n");
  EXPECT_EQ(filesIn(dir.path() / "archived"), filesIn(dir.path() / "loose"));
}

// A truncated archive is a read error: named, exit 1, and the files of the
// disks before the cut kept, as the loose image gives them.
TEST(D88cutArchive, TruncatedArchiveFailsKeepingWhatCameBefore) {
  const ArchiveKind& kind = archiveKind("zip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path images = dir.path() / "images";
  fs::create_directory(images);
  writeSet(images, false);
  std::string why;
  const std::string whole = writeArchive(kind, images, "set.zip", kDisks, &why);
  ASSERT_FALSE(whole.empty()) << why;
  const Bytes bytes = readFile(whole);
  const std::string archive = (images / "cut.zip").string();
  testing_support::writeBytes(
      archive, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));

  const RunResult archived = cut(archive, dir.path() / "archived");
  EXPECT_EQ(archived.status, 1);
  const std::string lastLine =
      archived.err.substr(archived.err.rfind('\n', archived.err.size() - 2) + 1);
  EXPECT_EQ(lastLine.rfind("d88cut: " + archive + ": the archive is damaged (", 0), 0u)
      << archived.err;
  EXPECT_NE(lastLine.find("); what came before is kept\n"), std::string::npos) << lastLine;
  // Disks A and B came whole before the cut; each of their files is kept.
  EXPECT_EQ(archived.err.find("d88cut: " + archive + ": disk A is read from A.d88\n"), 0u);
  const RunResult loose = cut((images / "loose.d88").string(), dir.path() / "loose");
  const std::vector<std::pair<std::string, Bytes>> looseFiles = filesIn(dir.path() / "loose");
  const std::vector<std::pair<std::string, Bytes>> kept = filesIn(dir.path() / "archived");
  EXPECT_GE(kept.size(), 16u);
  EXPECT_LT(kept.size(), looseFiles.size());
  for (const auto& file : kept) {
    bool same = false;
    for (const auto& other : looseFiles) same = same || other == file;
    EXPECT_TRUE(same) << file.first;
  }
  EXPECT_EQ(archived.out, loose.out.substr(0, archived.out.size()));
}

// Entries that are not read are named, each with why; the others are cut.
TEST(D88cutArchive, EntriesPassedOverAreNamed) {
  const ArchiveKind& kind = archiveKind("zip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path images = dir.path() / "images";
  fs::create_directory(images);
  writeSet(images, false);
  testing_support::writeBytes((images / "readme.txt").string(), {'h', 'i', '\n'});
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "inner.zip", "B.d88"}, images).status, 0);
  ASSERT_EQ(
      testing_support::runProgram("zip", {"-q", "-P", "pw", "set.zip", "C.d88"}, images).status, 0);
  ASSERT_EQ(testing_support::runProgram(
                "zip", {"-q", "set.zip", "A.d88", "inner.zip", "readme.txt"}, images)
                .status,
            0);
  const std::string archive = (images / "set.zip").string();
  const RunResult archived = cut(archive, dir.path() / "archived");
  // What may hold a dump and was not read fails the run.
  EXPECT_EQ(archived.status, 1);
  EXPECT_EQ(archived.err, "d88cut: " + archive + ":C.d88: the entry is encrypted; passed over\n" +
                              "d88cut: " + archive + ": disk A is read from A.d88\n" +
                              "d88cut: " + archive +
                              ":inner.zip: an archive inside an archive is not opened; passed "
                              "over\n");
  const RunResult looseA = cut((images / "A.d88").string(), dir.path() / "loose");
  EXPECT_EQ(archived.out, looseA.out);
  EXPECT_EQ(filesIn(dir.path() / "archived"), filesIn(dir.path() / "loose"));
}

// The archive is never written, even when it bears the name of a file cut.
TEST(D88cutArchive, ArchiveIsNeverReplaced) {
  const ArchiveKind& kind = archiveKind("zip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  writeSet(work, false);
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "set.zip", "A.d88"}, work).status, 0);
  fs::rename(work / "set.zip", work / "DRIVER");
  const Bytes before = readFile((work / "DRIVER").string());
  const RunResult run = testing_support::lineFeedsOnly(
      testing_support::runProgram(D88CUT_PATH, {"DRIVER"}, work, kCLocale));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("d88cut: DRIVER: is the image being read; not replaced\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(readFile((work / "DRIVER").string()) == before);
  EXPECT_TRUE(fs::exists(work / "ADPCM"));
}

#if !defined(_WIN32)
// The notes follow the user's language; stdout never changes.
TEST(D88cutArchive, NotesInJapanese) {
  const ArchiveKind& kind = archiveKind("zip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path locales = dir.path() / "locales";
  if (!testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "no Japanese locale could be built: install the Debian package locales";
  }
  const fs::path images = dir.path() / "images";
  fs::create_directory(images);
  writeSet(images, false);
  std::string why;
  const std::string archive = writeArchive(kind, images, "set.zip", {"A.d88"}, &why);
  ASSERT_FALSE(archive.empty()) << why;
  const std::string japanese = "LOCPATH=" + locales.string() + " LC_ALL=ja_JP.UTF-8 ";
  const RunResult inJapanese = cut(archive, dir.path() / "ja", japanese);
  const RunResult inEnglish = cut(archive, dir.path() / "en");
  EXPECT_EQ(inJapanese.status, 0);
  EXPECT_EQ(inJapanese.err, "d88cut: " + archive + ": ディスク A は A.d88 から読みました\n");
  EXPECT_EQ(inJapanese.out, inEnglish.out);
}
#endif

}  // namespace
