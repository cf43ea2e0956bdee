// d88cut ARCHIVE, end to end: the archive's images cut as one image holding
// their disks back to back, and the notes on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/archive_support.h"
#include "tests/english_words.h"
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

// A fresh folder for the test, holding the set's images in images/.
class SetFolder {
 protected:
  SetFolder() { fs::create_directory(images); }
  // d88cut run on `image` in the new folder `name` of the test's folder.
  RunResult cutInto(const std::string& image, const char* name,
                    const std::string& locale = kCLocale) const {
    return cut(image, dir.path() / name, locale);
  }
  // The files d88cut wrote in the folder `name`, by name.
  std::vector<std::pair<std::string, Bytes>> filesOf(const char* name) const {
    return filesIn(dir.path() / name);
  }

  ScopedTempDir dir;
  const fs::path images = dir.path() / "images";
};

// Skips the test when the tool that writes `kind` is absent; else writes the
// set (the bad dump's when `damaged`) into images.
#define WRITE_SET_OR_SKIP(kind, damaged)                                                         \
  if (!testing_support::toolPresent((kind).tool)) GTEST_SKIP() << testing_support::noTool(kind); \
  ASSERT_NO_FATAL_FAILURE(writeSet(images, damaged))

class D88cutArchive : public testing::Test, protected SetFolder {};

struct SetCase {
  const char* kind;
  bool damaged;
};

std::string setName(const SetCase& c) {
  return std::string(c.kind) + (c.damaged ? "_damaged" : "");
}

void PrintTo(const SetCase& c, std::ostream* out) { *out << setName(c); }

class ArchivedSet : public testing::TestWithParam<SetCase>, protected SetFolder {};

// The archive gives what the loose image gives, byte for byte: stdout, the
// files, and the loose image's warnings; and a note on each disk's entry.
TEST_P(ArchivedSet, CutsAsTheLooseImage) {
  const ArchiveKind& kind = archiveKind(GetParam().kind);
  WRITE_SET_OR_SKIP(kind, GetParam().damaged);
  std::string why;
  const std::string archive =
      writeArchive(kind, images, std::string("set") + kind.suffix, kDisks, &why);
  ASSERT_FALSE(archive.empty()) << why;

  const RunResult loose = cutInto((images / "loose.d88").string(), "loose");
  const RunResult archived = cutInto(archive, "archived");
  ASSERT_EQ(loose.status, 0) << loose.err;
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_EQ(archived.out, loose.out);
  EXPECT_EQ(filesOf("archived"), filesOf("loose"));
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
                           return setName(info.param);
                         });

TEST_F(D88cutArchive, SingleCompressedFileIsNamedWithoutItsSuffix) {
  const ArchiveKind& kind = archiveKind("gzip");
  WRITE_SET_OR_SKIP(kind, false);
  std::string why;
  const std::string archive = writeArchive(kind, images, "", {"C.d88"}, &why);
  ASSERT_FALSE(archive.empty()) << why;
  const RunResult loose = cutInto((images / "C.d88").string(), "loose");
  const RunResult archived = cutInto(archive, "archived");
  EXPECT_EQ(archived.status, 0);
  EXPECT_EQ(archived.out, loose.out);
  EXPECT_EQ(archived.err, "d88cut: " + archive + ": disk C is read from C.d88\n");
  EXPECT_EQ(filesOf("archived"), filesOf("loose"));
}

// A truncated archive is a read error: named, exit 1, and the files of the
// disks before the cut kept, as the loose image gives them.
TEST_F(D88cutArchive, TruncatedArchiveFailsKeepingWhatCameBefore) {
  const ArchiveKind& kind = archiveKind("zip");
  WRITE_SET_OR_SKIP(kind, false);
  std::string why;
  const std::string whole = writeArchive(kind, images, "set.zip", kDisks, &why);
  ASSERT_FALSE(whole.empty()) << why;
  const Bytes bytes = readFile(whole);
  const std::string archive = (images / "cut.zip").string();
  testing_support::writeBytes(
      archive, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));

  const RunResult archived = cutInto(archive, "archived");
  EXPECT_EQ(archived.status, 1);
  const std::string lastLine =
      archived.err.substr(archived.err.rfind('\n', archived.err.size() - 2) + 1);
  EXPECT_EQ(lastLine.rfind("d88cut: " + archive + ": the archive is damaged (", 0), 0u)
      << archived.err;
  EXPECT_NE(lastLine.find("); what came before is kept\n"), std::string::npos) << lastLine;
  // Disks A and B came whole before the cut; each of their files is kept.
  EXPECT_EQ(archived.err.find("d88cut: " + archive + ": disk A is read from A.d88\n"), 0u);
  const RunResult loose = cutInto((images / "loose.d88").string(), "loose");
  const std::vector<std::pair<std::string, Bytes>> looseFiles = filesOf("loose");
  const std::vector<std::pair<std::string, Bytes>> kept = filesOf("archived");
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
TEST_F(D88cutArchive, EntriesPassedOverAreNamed) {
  const ArchiveKind& kind = archiveKind("zip");
  WRITE_SET_OR_SKIP(kind, false);
  testing_support::writeBytes((images / "readme.txt").string(), {'h', 'i', '\n'});
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "inner.zip", "B.d88"}, images).status, 0);
  ASSERT_EQ(
      testing_support::runProgram("zip", {"-q", "-P", "pw", "set.zip", "C.d88"}, images).status, 0);
  ASSERT_EQ(testing_support::runProgram(
                "zip", {"-q", "set.zip", "A.d88", "inner.zip", "readme.txt"}, images)
                .status,
            0);
  const std::string archive = (images / "set.zip").string();
  const RunResult archived = cutInto(archive, "archived");
  // What may hold a dump and was not read fails the run.
  EXPECT_EQ(archived.status, 1);
  EXPECT_EQ(archived.err, "d88cut: " + archive + ":C.d88: the entry is encrypted; passed over\n" +
                              "d88cut: " + archive + ": disk A is read from A.d88\n" +
                              "d88cut: " + archive +
                              ":inner.zip: an archive inside an archive is not opened; passed "
                              "over\n");
  const RunResult looseA = cutInto((images / "A.d88").string(), "loose");
  EXPECT_EQ(archived.out, looseA.out);
  EXPECT_EQ(filesOf("archived"), filesOf("loose"));
}

// The archive is never written, even when it bears the name of a file cut.
TEST_F(D88cutArchive, ArchiveIsNeverReplaced) {
  const ArchiveKind& kind = archiveKind("zip");
  WRITE_SET_OR_SKIP(kind, false);
  const fs::path& work = images;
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
TEST_F(D88cutArchive, NotesInJapanese) {
  const ArchiveKind& kind = archiveKind("zip");
  WRITE_SET_OR_SKIP(kind, false);
  const fs::path locales = dir.path() / "locales";
  if (!testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "no Japanese locale could be built: install the Debian package locales";
  }
  std::string why;
  const std::string archive = writeArchive(kind, images, "set.zip", {"A.d88"}, &why);
  ASSERT_FALSE(archive.empty()) << why;
  const std::string japanese = "LOCPATH=" + locales.string() + " LC_ALL=ja_JP.UTF-8 ";
  const RunResult inJapanese = cutInto(archive, "ja", japanese);
  const RunResult inEnglish = cutInto(archive, "en");
  EXPECT_EQ(inJapanese.status, 0);
  EXPECT_EQ(inJapanese.err, "d88cut: " + archive + ": ディスク A は A.d88 から読みました\n");
  EXPECT_EQ(inJapanese.out, inEnglish.out);
}

// libarchive's failures, each kind: its own words in English, as they always
// were; in Japanese the kind in our words, and no English word of ours or
// libarchive's. Every entry passed over the same.
TEST_F(D88cutArchive, FailuresAndEntriesPassedOverInEitherLanguage) {
  const fs::path locales = dir.path() / "locales";
  if (!testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "no Japanese locale could be built: install the Debian package locales";
  }
  // The zip of the nested entry is written by zip, as the set's archives are.
  const ArchiveKind& zip = archiveKind("zip");
  if (!testing_support::toolPresent(zip.tool)) GTEST_SKIP() << testing_support::noTool(zip);
  writeSet(images, false);
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "inner.zip", "B.d88"}, images).status, 0);
  struct Case {
    const char* kind;
    const char* what;
    double cutAt;      // the part of the archive kept, or 0
    double harmAt;     // where 64 bytes are overwritten, or 0
    const char* said;  // in English, libarchive's words begin so
    const char* japaneseKind;
  };
  const Case cases[] = {
      {"lzh", "cut short", 0.6, 0, "Truncated LHa", "データが途中で切れています"},
      {"lzh", "damaged", 0, 0.5, "Bad lzh data", "データが壊れています"},
      {"zip", "cut short", 0.6, 0, "ZIP decompression failed (-5)", "データが途中で切れています"},
      {"gzip", "cut short", 0.6, 0, "truncated gzip input", "データが途中で切れています"},
  };
  const std::string japanese = "LOCPATH=" + locales.string() + " LC_ALL=ja_JP.UTF-8 ";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.what);
    const ArchiveKind& kind = archiveKind(c.kind);
    if (!testing_support::toolPresent(kind.tool)) {
      std::printf("passed over: %s\n", testing_support::noTool(kind).c_str());
      continue;
    }
    std::string why;
    const std::vector<std::string> put =
        kind.singleFile ? std::vector<std::string>{"C.d88"} : kDisks;
    const std::string whole =
        writeArchive(kind, images, std::string("set-") + c.kind + kind.suffix, put, &why);
    ASSERT_FALSE(whole.empty()) << why;
    Bytes bytes = readFile(whole);
    if (c.cutAt > 0) bytes.resize(static_cast<std::size_t>(bytes.size() * c.cutAt));
    if (c.harmAt > 0) {
      const std::size_t at = static_cast<std::size_t>(bytes.size() * c.harmAt);
      for (std::size_t i = at; i < at + 64 && i < bytes.size(); ++i) bytes[i] = 0x5A;
    }
    const std::string archive = (images / (std::string("harmed-") + c.kind + kind.suffix)).string();
    testing_support::writeBytes(archive, bytes);
    const RunResult inEnglish = cut(archive, dir.path() / "en");
    const RunResult inJapanese = cut(archive, dir.path() / "ja", japanese);
    EXPECT_EQ(inEnglish.status, 1);
    EXPECT_EQ(inJapanese.status, 1);
    EXPECT_EQ(inJapanese.out, inEnglish.out);
    // A line on stderr tells the failure: an entry passed over, or the damage.
    const std::string& err = inEnglish.err;
    EXPECT_NE(err.find(std::string("(") + c.said), std::string::npos) << err;
    const std::string& errJa = inJapanese.err;
    EXPECT_NE(errJa.find(std::string("（") + c.japaneseKind + "）"), std::string::npos) << errJa;
    std::vector<std::string> names = {archive, "d88cut"};
    for (const std::string& disk : kDisks) {
      names.push_back(disk);
      names.push_back("ディスク " + disk.substr(0, 1));  // a disk's letter
    }
    EXPECT_FALSE(testing_support::holdsLatinOutside(errJa, names)) << errJa;
  }

  // Each kind of entry passed over: an encrypted one, an archive inside.
  ASSERT_EQ(
      testing_support::runProgram("zip", {"-q", "-P", "pw", "passed.zip", "C.d88"}, images).status,
      0);
  ASSERT_EQ(
      testing_support::runProgram("zip", {"-q", "passed.zip", "A.d88", "inner.zip"}, images).status,
      0);
  const std::string passed = (images / "passed.zip").string();
  const RunResult inJapanese = cut(passed, dir.path() / "ja-passed", japanese);
  EXPECT_EQ(inJapanese.status, 1);
  EXPECT_EQ(inJapanese.err,
            "d88cut: " + passed + ":C.d88: エントリーが暗号化されています。読み飛ばします\n" +
                "d88cut: " + passed + ": ディスク A は A.d88 から読みました\n" + "d88cut: " +
                passed + ":inner.zip: アーカイブの中のアーカイブは開きません。読み飛ばします\n");
}
#endif

}  // namespace
