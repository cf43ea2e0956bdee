#include "archive/archive_reader.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_notes.h"
#include "d88/byte_source.h"
#include "messages/wording.h"
#include "testimages/archive_writers.h"
#include "testimages/d88_builder.h"
#include "tests/archive_support.h"
#include "tests/english_words.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using archive::ArchiveReader;
using archive::Entry;
using archive::EntryStatus;
using archive::Failure;
using archive::Problem;
using messages::Language;
using testing_support::archiveKind;
using testing_support::ArchiveKind;
using testing_support::Bytes;
using testing_support::readFile;
using testing_support::ScopedTempDir;

// A note on `entry` of "a.zip", passed over or the archive's damage, in `language`.
std::string passedOverWords(const Entry& entry, Language language) {
  return messages::worded(archive::passedOverNote("d88info", "a.zip:" + entry.name, entry),
                          language);
}
std::string damageWords(const Entry& entry, Language language) {
  return messages::worded(archive::damageNote("d88info", "a.zip", entry), language);
}

struct Found {
  EntryStatus status;
  Entry entry;
};

// Every entry up to the end or the damage, which is the last row.
std::vector<Found> readAll(ArchiveReader& reader) {
  std::vector<Found> found;
  // The count bounds the loop should a reader give neither end nor damage; the last row then has
  // another status, and the tests of the size or of found.back() fail.
  for (int i = 0; i < 10000; ++i) {
    Found one{EntryStatus::kEnd, Entry()};
    one.status = reader.next(&one.entry);
    found.push_back(one);
    // kPassedOver does not stop the loop: the tests of nested, encrypted and oversized entries
    // rely on seeing what follows the refused one.
    if (one.status == EntryStatus::kEnd || one.status == EntryStatus::kDamaged) break;
  }
  return found;
}

std::vector<Found> readArchive(const Bytes& bytes, std::string* format = nullptr,
                               const std::string& name = std::string(),
                               const archive::Bounds& bounds = archive::kProgramBounds) {
  d88::MemorySource source(bytes.data(), bytes.size());
  std::unique_ptr<ArchiveReader> reader = ArchiveReader::open(source, bounds, format, name);
  if (reader == nullptr) return {};
  return readAll(*reader);
}

// Writes the archive of `kind` holding the files (a braced list) in dir as
// `path`, or skips the test when the kind's tool is absent.
#define WRITE_OR_SKIP(path, kind, dir, archive, ...)                                             \
  if (!testing_support::toolPresent((kind).tool)) GTEST_SKIP() << testing_support::noTool(kind); \
  std::string why_##path;                                                                        \
  const std::string path =                                                                       \
      writeArchive(kind, dir, archive, std::vector<std::string>(__VA_ARGS__), &why_##path);      \
  ASSERT_FALSE(path.empty()) << why_##path

class ArchiveKinds : public testing::TestWithParam<ArchiveKind> {};

TEST_P(ArchiveKinds, GivesEachDiskWholeInOrder) {
  const ArchiveKind& kind = GetParam();
  ScopedTempDir dir;
  std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u) << "make_demo_image failed";
  if (kind.singleFile) files = {"damaged.d88"};
  WRITE_OR_SKIP(path, kind, dir.path(), std::string("set") + kind.suffix, files);

  std::string format;
  const std::vector<Found> found = readArchive(readFile(path), &format, path);
  ASSERT_EQ(found.size(), files.size() + 1) << kind.name;
  EXPECT_EQ(format, kind.format);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(found[i].status, EntryStatus::kEntry) << found[i].entry.detail;
    EXPECT_EQ(found[i].entry.name, files[i]);
    EXPECT_TRUE(found[i].entry.bytes == readFile(dir.file(files[i])));
  }
  EXPECT_EQ(found.back().status, EntryStatus::kEnd);
}

// GoogleTest evaluates the values in InitGoogleTest, after static initialisation, so kArchiveKinds
// may be defined in another source file. The kind's name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores, as "bsdtar_7z" is beside "7z".
INSTANTIATE_TEST_SUITE_P(EveryTool, ArchiveKinds, testing::ValuesIn(testing_support::kArchiveKinds),
                         [](const testing::TestParamInfo<ArchiveKind>& info) {
                           return std::string(info.param.name);
                         });

TEST(ArchiveReader, NoArchiveInAnImageOrAPlainFile) {
  const Bytes image = testing_support::splitDisks(d88build::serialiseImage(
      {testing_support::setDisk(0, 1), testing_support::setDisk(-1, 2)}))[1];
  const Bytes text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e', '\n'};
  const Bytes empty;
  for (const Bytes* bytes : {&image, &text, &empty}) {
    d88::MemorySource source(bytes->data(), bytes->size());
    EXPECT_EQ(ArchiveReader::open(source, archive::kProgramBounds), nullptr)
        << testing_support::hex(*bytes);
  }
}

// A D88 image whose disk name begins as a gzip stream does (its header, then a
// stored block of 65535 bytes, the image's own): libarchive takes it for a
// compressed file, but a disk of the set is never an archive.
TEST(ArchiveReader, SetDiskThatLooksCompressedIsNoArchive) {
  for (const int row : {0, -1}) {
    d88build::Disk disk = testing_support::setDisk(row, 3);
    disk.name = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\xff\xff\x00\x00", 15);
    const Bytes image = d88build::serialiseImage({disk});
    d88::MemorySource source(image.data(), image.size());
    std::string format;
    std::unique_ptr<ArchiveReader> reader =
        ArchiveReader::open(source, archive::kProgramBounds, &format);
    if (row >= 0) {
      EXPECT_EQ(reader, nullptr);
    } else {
      ASSERT_NE(reader, nullptr) << "the bytes no longer look like gzip's";
      EXPECT_EQ(format, "gzip");
      Entry entry;
      // The stored block: the image after the 15 bytes of the stream's start.
      EXPECT_EQ(reader->next(&entry), EntryStatus::kEntry);
      EXPECT_EQ(entry.name, "data");
      EXPECT_TRUE(entry.bytes == Bytes(image.begin() + 15, image.begin() + 15 + 65535));
    }
  }
}

TEST(ArchiveReader, SingleFileNames) {
  const struct {
    const char* archive;
    const char* entry;
  } kCases[] = {
      {"dir/SET.D88.gz", "SET.D88"},
      {"c:\\dumps\\a.2d.XZ", "a.2d"},
      {"disk.bz2", "disk"},
      {"set.tgz", "set.tar"},
      {"x.lzma", "x"},
      {"old.Z", "old"},
      {"old.z", "old.z"},
      {".gz", ".gz"},
      {"", "data"},
      {"plain", "plain"},
  };
  for (const auto& each : kCases) {
    EXPECT_EQ(archive::singleFileName(each.archive), each.entry) << each.archive;
  }
}

#if !defined(_WIN32)
// A file named by Shift_JIS bytes, for the tools to store that name, is made
// only where a name is bytes: not on Windows, whose names are UTF-16.

// Names are kept as stored: a path that climbs out, an absolute one, one in
// Shift_JIS. Nothing is written anywhere.
TEST(ArchiveReader, NamesAreNamesNeverPaths) {
  const ArchiveKind& kind = archiveKind("tar");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  const fs::path inner = dir.path() / "inner";
  fs::create_directory(inner);
  const Bytes disk = d88build::serialiseImage({testing_support::setDisk(1, 4)});
  // "ディスク.d88" in Shift_JIS.
  const std::string shiftJis = "\x83\x66\x83\x42\x83\x58\x83\x4E.d88";
  testing_support::writeBytes((inner / "a.d88").string(), disk);
  testing_support::writeBytes((inner / "b.d88").string(), disk);
  testing_support::writeBytes((inner / shiftJis).string(), disk);
  // Each -s rewrites a name as it is stored: ^a turns a.d88 into ../../escaped-a.d88, ^b turns
  // b.d88 into /tmp/absolute-b.d88, and the third name, beginning with the byte 0x83, matches
  // neither. -P keeps bsdtar from stripping the leading slash.
  const testing_support::RunResult run = testing_support::runProgram(
      "bsdtar",
      {"--format", "ustar", "-cf", "../evil.tar", "-P", "-s", ",^a,../../escaped-a,", "-s",
       ",^b,/tmp/absolute-b,", "a.d88", "b.d88", shiftJis},
      inner);
  ASSERT_EQ(run.status, 0) << run.err;
  // Taken once evil.tar exists and before it is read, so that the archive itself is in both
  // listings.
  const std::vector<std::string> before = testing_support::listDir(dir.path());

  const std::vector<Found> found = readArchive(readFile(dir.file("evil.tar")));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].entry.name, "../../escaped-a.d88");
  EXPECT_EQ(found[1].entry.name, "/tmp/absolute-b.d88");
  EXPECT_EQ(found[2].entry.name, shiftJis);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(found[i].entry.bytes == disk) << i;
  EXPECT_EQ(testing_support::listDir(dir.path()), before);
  EXPECT_FALSE(fs::exists(dir.path().parent_path().parent_path() / "escaped-a.d88"));
}

TEST(ArchiveReader, ZipNameInShiftJisKeepsItsBytes) {
  const ArchiveKind& kind = archiveKind("zip");
  ScopedTempDir dir;
  const std::string shiftJis = "\x83\x66\x83\x42\x83\x58\x83\x4E.d88";
  testing_support::writeBytes(dir.file(shiftJis),
                              d88build::serialiseImage({testing_support::setDisk(2, 5)}));
  WRITE_OR_SKIP(path, kind, dir.path(), "sjis.zip", {shiftJis});
  const std::vector<Found> found = readArchive(readFile(path));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].entry.name, shiftJis);
}
#endif

// LHA for DOS and Windows writes its names in Shift_JIS: a level-0 header's,
// which libarchive converts to turn its separators round, reads all the same.
TEST(ArchiveReader, LhaLevelZeroNameInShiftJisReads) {
  const Bytes disk = d88build::serialiseImage({testing_support::setDisk(2, 5)});
  const Bytes lzh = archive_writers::storedLzh({
      {"\x83\x66\x83\x42\x83\x58\x83\x4E.d88", disk},  // "ディスク.d88"
      {"DISK\\B.D88", disk},                           // DOS's separator
  });
  std::string format;
  const std::vector<Found> found = readArchive(lzh, &format);
  ASSERT_EQ(found.size(), 3u) << found.back().entry.detail;
  EXPECT_EQ(format, "lha");
  // Taken as CP932, the name arrives in UTF-8, on Windows too.
  EXPECT_EQ(found[0].entry.name, "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88");
  EXPECT_TRUE(found[0].entry.bytes == disk) << found[0].entry.detail;
  EXPECT_EQ(found[1].entry.name, "DISK/B.D88");
  EXPECT_TRUE(found[1].entry.bytes == disk);
  EXPECT_EQ(found[2].status, EntryStatus::kEnd);
}

TEST(ArchiveReader, ArchiveInsideIsPassedOverNamed) {
  const ArchiveKind& zip = archiveKind("zip");
  const ArchiveKind& tarGz = archiveKind("tar_gz");
  ScopedTempDir dir;
  const std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u);
  { WRITE_OR_SKIP(inner, tarGz, dir.path(), "inner.tar.gz", {"B.d88"}); }
  WRITE_OR_SKIP(outer, zip, dir.path(), "outer.zip", {"A.d88", "inner.tar.gz", "C.d88"});
  const std::vector<Found> found = readArchive(readFile(outer));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].status, EntryStatus::kEntry);
  EXPECT_EQ(found[1].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[1].entry.name, "inner.tar.gz");
  EXPECT_EQ(found[1].entry.problem, Problem::kNestedArchive);
  EXPECT_EQ(
      passedOverWords(found[1].entry, Language::kEnglish),
      "d88info: a.zip:inner.tar.gz: an archive inside an archive is not opened; passed over\n");
  EXPECT_FALSE(testing_support::holdsLatinOutside(
      passedOverWords(found[1].entry, Language::kJapanese), {"d88info", "a.zip:inner.tar.gz"}));
  EXPECT_TRUE(found[1].entry.bytes.empty());
  EXPECT_EQ(found[2].entry.name, "C.d88");
  EXPECT_EQ(found[2].status, EntryStatus::kEntry);
  EXPECT_EQ(found[3].status, EntryStatus::kEnd);
}

TEST(ArchiveReader, EncryptedEntryIsPassedOverNamed) {
  const ArchiveKind& kind = archiveKind("zip");
  if (!testing_support::toolPresent(kind.tool)) GTEST_SKIP() << testing_support::noTool(kind);
  ScopedTempDir dir;
  testing_support::writeBytes(dir.file("A.d88"),
                              d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  testing_support::writeBytes(dir.file("B.d88"),
                              d88build::serialiseImage({testing_support::setDisk(1, 2)}));
  // Two runs build one archive: the first makes s.zip with A.d88 encrypted, the second adds B.d88
  // without a password. The refused entry comes first, so the bytes of B.d88 show that the reader
  // finds its place again.
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "-P", "secret", "s.zip", "A.d88"}, dir.path())
                .status,
            0);
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "s.zip", "B.d88"}, dir.path()).status, 0);
  const std::vector<Found> found = readArchive(readFile(dir.file("s.zip")));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[0].entry.name, "A.d88");
  EXPECT_EQ(found[0].entry.problem, Problem::kEncrypted);
  EXPECT_EQ(found[1].status, EntryStatus::kEntry);
  EXPECT_TRUE(found[1].entry.bytes == readFile(dir.file("B.d88")));
  EXPECT_EQ(found[2].status, EntryStatus::kEnd);
}

// Each shorter copy of an archive gives the entries before the cut whole, and
// then the damage, never an entry cut short.
TEST(ArchiveReader, TruncatedArchiveIsDamagedAfterWhatCameBefore) {
  ScopedTempDir dir;
  const std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u);
  for (const char* name : {"zip", "lzh", "7z", "tar_gz", "tar_xz", "gzip"}) {
    SCOPED_TRACE(name);
    const ArchiveKind& kind = archiveKind(name);
    if (!testing_support::toolPresent(kind.tool)) {
      std::printf("passed over: %s\n", testing_support::noTool(kind).c_str());
      continue;
    }
    std::string why;
    const std::vector<std::string> put =
        kind.singleFile ? std::vector<std::string>{"C.d88"} : files;
    const std::string path =
        writeArchive(kind, dir.path(), std::string("cut") + kind.suffix, put, &why);
    ASSERT_FALSE(path.empty()) << why;
    const Bytes whole = readFile(path);
    for (const double part : {0.6, 0.3}) {
      const Bytes cut(whole.begin(),
                      whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * part));
      const std::vector<Found> found = readArchive(cut, nullptr, path);
      ASSERT_FALSE(found.empty()) << part;
      ASSERT_EQ(found.back().status, EntryStatus::kDamaged) << part;
      const Entry& damage = found.back().entry;
      EXPECT_EQ(damage.problem, Problem::kDamaged);
      // libarchive has no words for a 7-Zip archive cut short; the others' say
      // it is cut short (zip's as zlib's want of input).
      EXPECT_EQ(damage.detail.empty(), std::string(name) == "7z") << damage.detail;
      const std::string english = damageWords(damage, Language::kEnglish);
      const std::string japanese = damageWords(damage, Language::kJapanese);
      if (!damage.detail.empty()) {
        EXPECT_EQ(damage.failure, Failure::kCutShort) << damage.detail;
        EXPECT_EQ(english, "d88info: a.zip: the archive is damaged (" + damage.detail +
                               "); what came before is kept\n");
      } else {
        EXPECT_EQ(english, "d88info: a.zip: the archive is damaged; what came before is kept\n");
      }
      EXPECT_FALSE(testing_support::holdsLatinOutside(japanese, {"d88info", "a.zip"})) << japanese;
      EXPECT_LT(found.size(), put.size() + 1);
      for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        EXPECT_EQ(found[i].status, EntryStatus::kEntry);
        EXPECT_EQ(found[i].entry.name, put[i]);
        EXPECT_TRUE(found[i].entry.bytes == readFile(dir.file(put[i])));
      }
    }
  }
}

// A tar cut where an entry ends has lost its end mark: the entries before are
// given whole, then the damage, naming the last; with its mark, one null block
// or the two a writer puts, it ends cleanly.
TEST(ArchiveReader, TarCutWhereAnEntryEndsIsDamageNamingTheLast) {
  ScopedTempDir dir;
  const std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u);
  const ArchiveKind& kind = archiveKind("tar");
  WRITE_OR_SKIP(path, kind, dir.path(), "set.tar", {files[0], files[1], files[2]});
  const Bytes whole = readFile(path);
  std::size_t end = 0;
  for (std::size_t kept = 1; kept <= 3; ++kept) {
    end += 512 + (readFile(dir.file(files[kept - 1])).size() + 511) / 512 * 512;
    SCOPED_TRACE(kept);
    ASSERT_LE(end + 1024, whole.size());
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end));
    const std::vector<Found> found = readArchive(cut);
    ASSERT_EQ(found.size(), kept + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      EXPECT_EQ(found[i].status, EntryStatus::kEntry);
      EXPECT_TRUE(found[i].entry.bytes == readFile(dir.file(files[i])));
    }
    EXPECT_EQ(found.back().status, EntryStatus::kDamaged);
    EXPECT_EQ(found.back().entry.problem, Problem::kEndsUnmarked);
    EXPECT_EQ(found.back().entry.name, files[kept - 1]);
    EXPECT_EQ(damageWords(found.back().entry, Language::kEnglish),
              "d88info: a.zip: the archive ends after " + files[kept - 1] +
                  " without its end mark: it may be cut there, and what followed lost; what came "
                  "before is kept\n");
    EXPECT_EQ(messages::worded(archive::damageReason(found.back().entry), Language::kEnglish),
              "the archive ends after " + files[kept - 1] + " without its end mark");
    EXPECT_TRUE(archive::leavesDumpUnread(found.back().entry.problem));
    for (const std::size_t mark : {512u, 1024u}) {
      const std::vector<Found> marked = readArchive(
          Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end + mark)));
      if (kept == 3) {
        ASSERT_EQ(marked.size(), kept + 1);
        EXPECT_EQ(marked.back().status, EntryStatus::kEnd) << mark;
      }
    }
  }
  const std::vector<Found> found = readArchive(whole);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found.back().status, EntryStatus::kEnd);
}

// The file fails to read in its middle: what came before is given, then the
// damage with the offset and the cause. The entries are stored, not
// compressed, so that the middle lies past what libarchive's bids read.
TEST(ArchiveReader, ReadFailureOfTheFileIsDamageWithItsFault) {
  ScopedTempDir dir;
  const std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u);
  const struct {
    const char* kind;
    std::vector<std::string> options;
  } kStored[] = {
      {"zip", {"-q", "-0", "fail.zip"}},
      {"tar", {"-cf", "fail.tar"}},
      {"lzh", {"aqz", "fail.lzh"}},
  };
  for (const auto& stored : kStored) {
    SCOPED_TRACE(stored.kind);
    const ArchiveKind& kind = archiveKind(stored.kind);
    if (!testing_support::toolPresent(kind.tool)) {
      std::printf("passed over: %s\n", testing_support::noTool(kind).c_str());
      continue;
    }
    std::vector<std::string> args = stored.options;
    args.insert(args.end(), files.begin(), files.end());
    const testing_support::RunResult made =
        testing_support::runProgram(kind.tool, args, dir.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const Bytes bytes = readFile(dir.file(stored.options.back()));
    const std::int64_t failAt = static_cast<std::int64_t>(bytes.size() / 2);
    testing_support::FailingSource source(bytes, failAt, failAt + 1, EIO);
    std::unique_ptr<ArchiveReader> reader = ArchiveReader::open(source, archive::kProgramBounds);
    ASSERT_NE(reader, nullptr);
    const std::vector<Found> found = readAll(*reader);
    ASSERT_GE(found.size(), 2u) << found.back().entry.detail;
    const Entry& last = found.back().entry;
    EXPECT_EQ(found.back().status, EntryStatus::kDamaged);
    EXPECT_EQ(last.problem, Problem::kReadFailure);
    EXPECT_TRUE(last.fault.failed);
    EXPECT_EQ(last.fault.offset, failAt);
    EXPECT_EQ(last.fault.cause, EIO);
    EXPECT_EQ(messages::worded(archive::damageReason(last), Language::kEnglish),
              "cannot read the file at offset " + std::to_string(failAt) + ": " +
                  d88::readErrorText(EIO));
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
      EXPECT_EQ(found[i].status, EntryStatus::kEntry);
      EXPECT_EQ(found[i].entry.name, files[i]);
      EXPECT_TRUE(found[i].entry.bytes == readFile(dir.file(files[i])));
    }
    Entry again;
    EXPECT_EQ(reader->next(&again), EntryStatus::kDamaged);
    EXPECT_EQ(again.fault.offset, failAt);
  }
}

// Compressed data whose file fails early, before libarchive's formats have bid
// (they bid on what the filter expands, and the filter cannot expand past the
// failure): the file is still compressed data, named by its filter, and its
// reading ends at once in the fault, never "no archive".
TEST(ArchiveReader, ReadFailureBeforeTheFormatsBidIsTheFault) {
  ScopedTempDir dir;
  const std::vector<std::string> files = testing_support::writeDemoDisks(dir.path());
  ASSERT_EQ(files.size(), 6u);
  for (const char* name : {"tar_xz", "tar_gz", "tar_bz2", "gzip", "xz", "bzip2"}) {
    SCOPED_TRACE(name);
    const ArchiveKind& kind = archiveKind(name);
    if (!testing_support::toolPresent(kind.tool)) {
      std::printf("passed over: %s\n", testing_support::noTool(kind).c_str());
      continue;
    }
    std::string why;
    const std::vector<std::string> put =
        kind.singleFile ? std::vector<std::string>{"A.d88"} : files;
    const std::string path =
        writeArchive(kind, dir.path(), std::string("early") + kind.suffix, put, &why);
    ASSERT_FALSE(path.empty()) << why;
    const Bytes bytes = readFile(path);
    // Past the first piece of 512 bytes, which names the filter, to 4 KiB.
    const std::int64_t end = std::min<std::int64_t>(4096, static_cast<std::int64_t>(bytes.size()));
    for (std::int64_t failAt = 512; failAt < end; failAt += 97) {
      SCOPED_TRACE(failAt);
      testing_support::FailingSource source(bytes, failAt, failAt + 1, EIO);
      std::string format;
      std::unique_ptr<ArchiveReader> reader =
          ArchiveReader::open(source, archive::kProgramBounds, &format, path);
      ASSERT_NE(reader, nullptr);
      EXPECT_NE(std::string(kind.format).find(format), std::string::npos) << format;
      const std::vector<Found> found = readAll(*reader);
      ASSERT_FALSE(found.empty());
      EXPECT_EQ(found.back().status, EntryStatus::kDamaged);
      EXPECT_EQ(found.back().entry.problem, Problem::kReadFailure);
      EXPECT_TRUE(found.back().entry.fault.failed);
      EXPECT_EQ(found.back().entry.fault.cause, EIO);
      for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        EXPECT_EQ(found[i].status, EntryStatus::kEntry);
        EXPECT_TRUE(found[i].entry.bytes == readFile(dir.file(put[i])));
      }
    }
  }
}

// The most this process has held in memory, or -1 where the system cannot tell.
std::int64_t peakResidentBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<std::int64_t>(counters.PeakWorkingSetSize);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux counts ru_maxrss in units of 1024 bytes: 204800 becomes 209715200, which is 200 MiB. It
  // is the highest value since the process began, so what earlier tests held counts too.
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
#endif
}

// An entry past the bound is no dump, unless what was read of it holds a disk
// of the set: a D88 file of many disks, the one dump that large. That one
// leaves a dump unread; zeros do not.
TEST(ArchiveReader, EntryPastTheBoundHoldingADiskOfTheSetLeavesADumpUnread) {
  if (!testing_support::toolPresent("zip"))
    GTEST_SKIP() << testing_support::noTool(archiveKind("zip"));
  const archive::Bounds bounds = {std::int64_t{1} << 20, std::int64_t{64} << 20};
  ScopedTempDir dir;
  Bytes disks = d88build::serialiseImage({testing_support::setDisk(0, 1)});
  disks.resize(3u << 20, 0);
  testing_support::writeBytes(dir.file("many.d88"), disks);
  testing_support::writeBytes(dir.file("zeros.d88"), Bytes(3u << 20, 0));
  const ArchiveKind& kind = archiveKind("zip");
  WRITE_OR_SKIP(path, kind, dir.path(), "large.zip", {"many.d88", "zeros.d88"});
  const std::vector<Found> found = readArchive(readFile(path), nullptr, std::string(), bounds);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[0].entry.problem, Problem::kTooLargeWithDisk);
  EXPECT_TRUE(archive::leavesDumpUnread(found[0].entry.problem));
  EXPECT_EQ(passedOverWords(found[0].entry, Language::kEnglish),
            "d88info: a.zip:many.d88: the entry expands past 1 MiB, the most one entry may, and "
            "holds a disk of the set; passed over\n");
  EXPECT_FALSE(testing_support::holdsLatinOutside(
      passedOverWords(found[0].entry, Language::kJapanese), {"d88info", "a.zip:many.d88", "MiB"}));
  EXPECT_EQ(found[1].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[1].entry.problem, Problem::kTooLarge);
  EXPECT_FALSE(archive::leavesDumpUnread(found[1].entry.problem));
  EXPECT_EQ(found[2].status, EntryStatus::kEnd);
}

// The programs read within 256 MiB an entry and 1 GiB an archive; the tests
// below show the bounds on megabytes.
TEST(ArchiveReader, ProgramsReadWithinAnEntrysAndAnArchivesBound) {
  EXPECT_EQ(archive::kProgramBounds.entryBytes, std::int64_t{256} << 20);
  EXPECT_EQ(archive::kProgramBounds.archiveBytes, std::int64_t{1} << 30);
  EXPECT_EQ(archive::kMaxEntryBytes, archive::kProgramBounds.entryBytes);
  EXPECT_EQ(archive::kMaxArchiveBytes, archive::kProgramBounds.archiveBytes);
}

// 48 MB of zeros in a zip of some 50 KB, read within 4 MiB an entry: the entry
// is passed over, named, once it passes the bound, and what it costs is
// bounded too; the entry after it is read.
TEST(ArchiveReader, ZerosBombIsPassedOverWithinBounds) {
  if (!testing_support::toolPresent("sh")) GTEST_SKIP() << "writing the bomb needs a POSIX shell";
  if (!testing_support::toolPresent("zip"))
    GTEST_SKIP() << testing_support::noTool(archiveKind("zip"));
  const archive::Bounds bounds = {std::int64_t{4} << 20, std::int64_t{64} << 20};
  ScopedTempDir dir;
  testing_support::writeBytes(dir.file("A.d88"),
                              d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  const testing_support::RunResult made =
      testing_support::runProgram("sh",
                                  {"-c",
                                   "head -c 48000000 /dev/zero >zeros.d88 && zip -q bomb.zip "
                                   "zeros.d88 A.d88 && rm zeros.d88"},
                                  dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const Bytes bomb = readFile(dir.file("bomb.zip"));
  EXPECT_LT(bomb.size(), 1u << 20);

  // What the process held before the bomb: a Windows process under wine starts
  // with more than a Linux one.
  const std::int64_t before = peakResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Found> found = readArchive(bomb, nullptr, std::string(), bounds);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[0].entry.name, "zeros.d88");
  EXPECT_EQ(found[0].entry.problem, Problem::kTooLarge);
  EXPECT_EQ(passedOverWords(found[0].entry, Language::kEnglish),
            "d88info: a.zip:zeros.d88: the entry expands past 4 MiB, the most one entry may; "
            "passed over\n");
  EXPECT_EQ(found[1].status, EntryStatus::kEntry);
  EXPECT_EQ(found[1].entry.name, "A.d88");
  EXPECT_EQ(found[2].status, EntryStatus::kEnd);
  const std::int64_t peak = peakResidentBytes();
  std::printf("the bomb took %.2f s, peak resident %lld MiB\n", seconds,
              static_cast<long long>(peak >> 20));
#if !defined(__SANITIZE_ADDRESS__)
  // Well under the 48 MB the entry expands to. (A sanitizer's allocator and
  // shadow memory add their own.)
  if (peak >= 0 && before >= 0) {
    EXPECT_LT(peak - before, bounds.entryBytes + (std::int64_t{24} << 20));
  }
#endif
  EXPECT_LT(seconds, 30.0);
}

// Many entries of zeros, each within the entry's bound, together past the
// archive's: the rest of the archive is passed over.
TEST(ArchiveReader, ArchivePastItsBoundEndsThere) {
  if (!testing_support::toolPresent("sh"))
    GTEST_SKIP() << "writing the archive needs a POSIX shell";
  if (!testing_support::toolPresent("zip"))
    GTEST_SKIP() << testing_support::noTool(archiveKind("zip"));
  const archive::Bounds bounds = {std::int64_t{4} << 20, std::int64_t{16} << 20};
  ScopedTempDir dir;
  const testing_support::RunResult made = testing_support::runProgram(
      "sh",
      {"-c",
       "head -c 3000000 /dev/zero >z && for i in 1 2 3 4 5 6 7; do cp z z$i; done && "
       "zip -q many.zip z1 z2 z3 z4 z5 z6 z7 && rm z z1 z2 z3 z4 z5 z6 z7"},
      dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<Found> found =
      readArchive(readFile(dir.file("many.zip")), nullptr, std::string(), bounds);
  // 5 entries of 3 MB fit in 16 MiB; the sixth passes it.
  ASSERT_EQ(found.size(), 7u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(found[i].status, EntryStatus::kEntry) << i;
    EXPECT_EQ(found[i].entry.bytes.size(), 3000000u) << i;
  }
  EXPECT_EQ(found[5].status, EntryStatus::kPassedOver);
  EXPECT_EQ(found[5].entry.name, "z6");
  EXPECT_EQ(found[5].entry.problem, Problem::kArchiveTooLarge);
  EXPECT_EQ(passedOverWords(found[5].entry, Language::kEnglish),
            "d88info: a.zip:z6: the archive expands past 16 MiB, the most one archive may; this "
            "entry and the rest are passed over\n");
  EXPECT_EQ(found[6].status, EntryStatus::kEnd);
  EXPECT_TRUE(found[6].entry.name.empty());
}

// Zip's sizes patched: the header says less than the stored entry holds, or
// far more (which sizes no buffer).
TEST(ArchiveReader, SizeInTheHeaderIsNotTrusted) {
  if (!testing_support::toolPresent("zip"))
    GTEST_SKIP() << testing_support::noTool(archiveKind("zip"));
  ScopedTempDir dir;
  const Bytes disk = d88build::serialiseImage({testing_support::setDisk(0, 1)});
  testing_support::writeBytes(dir.file("A.d88"), disk);
  ASSERT_EQ(testing_support::runProgram("zip", {"-q", "-0", "s.zip", "A.d88"}, dir.path()).status,
            0);
  const Bytes zip = readFile(dir.file("s.zip"));
  // The uncompressed size: at 22 in the local header, at 24 in the central
  // directory's entry, which starts with PK 1 2.
  std::size_t central = 0;
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) central = i;
  }
  ASSERT_NE(central, 0u);
  for (const std::uint32_t said : {1000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(said);
    Bytes patched = zip;
    for (const std::size_t at : {std::size_t{22}, central + 24}) {
      for (int b = 0; b < 4; ++b) patched[at + b] = static_cast<std::uint8_t>(said >> (8 * b));
    }
    const std::vector<Found> found = readArchive(patched);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].entry.name, "A.d88");
    // The whole entry is read, past what its header says, and libarchive's
    // check of the size then finds it wrong.
    EXPECT_EQ(found[0].status, EntryStatus::kPassedOver);
    EXPECT_EQ(found[0].entry.problem, Problem::kUnreadable);
    const std::string detail = "ZIP uncompressed data is wrong size (read " +
                               std::to_string(disk.size()) + ", expected " + std::to_string(said) +
                               ")";
    EXPECT_EQ(found[0].entry.detail, detail);
    EXPECT_EQ(found[0].entry.failure, Failure::kWrongSize);
    // libarchive's words in English, their kind in Japanese.
    EXPECT_EQ(passedOverWords(found[0].entry, Language::kEnglish),
              "d88info: a.zip:A.d88: the entry cannot be read (" + detail + "); passed over\n");
    const std::string japanese = passedOverWords(found[0].entry, Language::kJapanese);
    EXPECT_EQ(japanese.find("ZIP"), std::string::npos) << japanese;
    EXPECT_FALSE(testing_support::holdsLatinOutside(japanese, {"d88info", "a.zip:A.d88"}))
        << japanese;
    EXPECT_EQ(found[1].status, EntryStatus::kEnd);
  }
}

}  // namespace
