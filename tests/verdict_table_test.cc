// One account of every file: damaged images run through d88info, d88merge and
// the page's description of the disks, each giving the damaged file the same
// verdict in the same words.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "messages/language.h"
#include "messages/wording.h"
#include "report/disk_report.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "tests/test_support.h"
#include "text/finding.h"
#include "verdict/file_verdict.h"
#include "web/disk_map.h"

#if !defined(_WIN32)
#include "tests/japanese_locales.h"
#endif

namespace {

using d88build::Bytes;
using d88build::Disk;
using testing_support::console;

const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;
const std::string kCut = D88CUT_PATH;

// The verdict a report's file line gives `file`, without d88merge's "; from"
// and what follows it.
std::string fileLine(const std::string& report, const std::string& file) {
  // The space after the name keeps a longer name that begins the same from matching. The search
  // takes the first such line, so a caller that wants a later section has to cut the report there
  // first.
  const std::string start = "    " + file + " ";
  const std::size_t at = report.find(start);
  if (at == std::string::npos) return "(no line)";
  std::string line = report.substr(at, report.find('\n', at) - at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t words = line.find(" bytes  ");
  // 8 is the length of the separator " bytes  ". A line ending in "100 bytes  complete; from A" is
  // cut to "complete", first at the front and then at the semicolon.
  line = words == std::string::npos ? line : line.substr(words + 8);
  const std::size_t from = line.find("; from ");
  return from == std::string::npos ? line : line.substr(0, from);
}

// The account the page's JSON gives `file` (in Japanese with `accountKey`
// "accountJa"), and its state.
std::pair<std::string, std::string> pageAccount(const std::string& json, const std::string& file,
                                                const std::string& accountKey = "account") {
  // The name anchors the search: a field is taken from its first occurrence after that point, so
  // it must follow the name in the file's object.
  const std::size_t at = json.find("{\"name\":\"" + file + "\"");
  if (at == std::string::npos) return {"(no file)", ""};
  const auto field = [&](const std::string& key) {
    // The closing quote of the key is part of the pattern, so account does not match accountJa.
    // The value runs to the next quotation mark, which suits words that hold no escaped one.
    const std::string open = "\"" + key + "\":\"";
    const std::size_t from = json.find(open, at) + open.size();
    return json.substr(from, json.find('"', from) - from);
  };
  return {field(accountKey), field("state")};
}

// The page's description of the image at `path`, opened as the page opens it.
std::string describe(const std::string& path) {
  d88::D88Image image;
  diskset::DumpOpening opening;
  // openDump takes the .d88 cases and the .scp capture alike, and the size handed on is the one it
  // reports for the image.
  diskset::openDump(image, d88::FileSource::open(path.c_str()), &opening);
  EXPECT_GT(image.diskCount(), 0);
  return web::describeImage(image, opening.imageSize);
}

// One damaged image and the verdict it must get. words is compared with the reports of d88info and
// d88merge and with the page's account; japanese is compared with the same three when they speak
// Japanese.
struct Case {
  const char* what;
  std::string name;  // the image's file name
  Bytes bytes;
  std::string file;      // the damaged file
  std::string state;     // its state in the page's JSON
  std::string words;     // its verdict, in every program's words
  std::string japanese;  // its verdict in d88merge's words in a Japanese locale
};

// Damages one labelled disk, built from the same row and seed for each case, so the cases differ
// only in what the function does to it. A lambda passed here must capture nothing, as it converts
// to a plain function pointer.
Bytes withDamage(void (*damage)(Disk&)) {
  Disk disk = testing_support::setDisk(0, 1);
  damage(disk);
  return d88build::serialiseImage({disk});
}

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back(
      {"a read-error mark on four sectors of ADPCM", "dump2.d88", withDamage([](Disk& disk) {
         for (int r = 7; r <= 10; ++r) d88build::findSector(disk, 31, r)->status = 0xE0;
       }),
       "ADPCM", "marked",
       "complete, but 4 sectors have no good copy (a read-error mark): track 31 R 7..10",
       "完全。ただし 4 セクターに正常なコピーがありません（読み取りエラーの印）: トラック 31 R "
       "7〜10"});
  fluxbuild::FluxOptions options;
  options.damage = {
      fluxbuild::Damage{31, 7, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kData}};
  all.push_back({"a capture with no good copy of a sector", "disk-a.scp",
                 fluxbuild::writeScp(testing_support::setDisk(0, 1), options), "ADPCM", "marked",
                 "complete, but 1 sector has no good copy (a read-error mark): track 31 R 7",
                 "完全。ただし 1 セクターに正常なコピーがありません（読み取りエラーの印）: "
                 "トラック 31 R 7"});
  all.push_back({"a sector missing in mid-run", "zero.d88",
                 withDamage([](Disk& disk) { d88build::findSector(disk, 45, 3)->r = 78; }),
                 "MUS101", "zero-filled",
                 "zero-filled after 512 of 1024 bytes: the disk holds no sector C 22 H 1 R 3 N 1 "
                 "on track 45: no record has this ID; the lookup ended at record 15, whose record "
                 "count is 16",
                 "1024 バイト中 512 バイトより後をゼロで埋めます: "
                 "ディスクにセクター C 22 H 1 R 3 N "
                 "1（トラック 45）がありません: この ID のレコードがありません。検索はレコード "
                 "15（レコード数 16）で終わりました"});
  all.push_back({"a missing first sector", "first.d88",
                 withDamage([](Disk& disk) { d88build::findSector(disk, 46, 4)->r = 79; }),
                 "MUS107", "skipped",
                 "skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track 46: no record has "
                 "this ID; the lookup ended at record 15, whose record count is 16",
                 "切り出しません: ディスクにセクター C 23 H 0 R 4 N 1（トラック 46）がありません: "
                 "この "
                 "ID のレコードがありません。検索はレコード 15（レコード数 16）で終わりました"});
  return all;
}

TEST(VerdictTable, EveryProgramGivesADamagedFileTheSameVerdict) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    const std::string path = dir.file(c.name);
    testing_support::writeBytes(path, c.bytes);

    const testing_support::RunResult info =
        testing_support::runProgram(kInfo, {c.name}, dir.path());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(fileLine(info.out, c.file), c.words) << info.out;

    const testing_support::RunResult merged =
        testing_support::runProgram(kMerge, {"-o", "merged.d88", c.name}, dir.path());
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(fileLine(merged.out, c.file), c.words) << merged.out;

    // d88info on two copies merges them: the same verdict again.
    testing_support::writeBytes(dir.file("again-" + c.name), c.bytes);
    // Both copies carry the same damage, so the merge has no good sector to take from the other
    // and the verdict cannot improve.
    const testing_support::RunResult both =
        testing_support::runProgram(kInfo, {c.name, "again-" + c.name}, dir.path());
    // Lines for the same file can stand before the merged heading, so the search for the verdict
    // must start there. console() gives the heading's newline the form the program writes.
    const std::size_t mergedAt = both.out.find(console("\nMerged disk A"));
    ASSERT_NE(mergedAt, std::string::npos) << both.out;
    EXPECT_EQ(fileLine(both.out.substr(mergedAt), c.file), c.words) << both.out;

    const auto [account, state] = pageAccount(describe(path), c.file);
    EXPECT_EQ(account, c.words);
    EXPECT_EQ(state, c.state);

    // Only a file without a marked sector is called complete.
    EXPECT_EQ(fileLine(info.out, "DRIVER"), "complete");
  }
}

#if !defined(_WIN32)
// The verdict d88merge's Japanese report gives `file`, without what follows its
// words ("。取り出し元: ...").
std::string japaneseFileLine(const std::string& report, const std::string& file) {
  const std::size_t at = report.find("    " + file + " ");
  if (at == std::string::npos) return "(no line)";
  std::string line = report.substr(at, report.find('\n', at) - at);
  // Sizes here are UTF-8 bytes, not characters: this separator has 6 characters but 12 bytes,
  // which is why its size() is added.
  const std::string bytes = " バイト  ";
  const std::size_t words = line.find(bytes);
  line = words == std::string::npos ? line : line.substr(words + bytes.size());
  const std::size_t from = line.find("。取り出し元: ");
  return from == std::string::npos ? line : line.substr(0, from);
}

// `program` on `args` in `cwd` with LANG `lang` (the locales in `locales`), no
// other locale variable set.
testing_support::RunResult runIn(const std::string& program, const std::string& lang,
                                 const std::string& locales, std::vector<std::string> args,
                                 const std::string& cwd) {
  // LC_ALL, LC_MESSAGES and LC_CTYPE take precedence over LANG, and LANGUAGE can choose the
  // messages, so values inherited from the caller would defeat the test. env needs its -u options
  // first, then the assignments, then the program. LOCPATH points the C library at the locales
  // built for the test.
  std::vector<std::string> command = {
      "-u", "LC_ALL",   "-u",           "LC_MESSAGES",        "-u",   "LC_CTYPE",
      "-u", "LANGUAGE", "LANG=" + lang, "LOCPATH=" + locales, program};
  command.insert(command.end(), args.begin(), args.end());
  return testing_support::runProgram("/usr/bin/env", command, cwd);
}

testing_support::RunResult mergeIn(const std::string& lang, const std::string& locales,
                                   std::vector<std::string> args, const std::string& cwd) {
  return runIn(kMerge, lang, locales, std::move(args), cwd);
}

// The Japanese locales, UTF-8 and EUC-JP, built for the test in `built`; the
// test skips where they cannot be built.
class VerdictTableInJapanese : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::buildJapaneseLocales(
            locales_.path() / "built", {{"ja_JP.UTF-8", "UTF-8"}, {"ja_JP.EUC-JP", "EUC-JP"}})) {
      GTEST_SKIP() << "the reports in Japanese locales need them built with localedef from the "
                      "sources in /usr/share/i18n/locales: install the Debian package locales";
    }
  }

  testing_support::ScopedTempDir locales_;
  const std::string built = (locales_.path() / "built").string();
};

TEST_F(VerdictTableInJapanese, D88mergeGivesEachVerdictInJapaneseInAJapaneseLocale) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    testing_support::writeBytes(dir.file(c.name), c.bytes);
    const testing_support::RunResult utf8 =
        mergeIn("ja_JP.UTF-8", built, {"-o", "utf8.d88", c.name}, dir.path());
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(japaneseFileLine(utf8.out, c.file), c.japanese) << utf8.out;
    EXPECT_EQ(japaneseFileLine(utf8.out, "DRIVER"), "完全");

    // The same report in EUC-JP reaches a pipe in EUC-JP, output file's name
    // aside.
    const testing_support::RunResult eucJp =
        mergeIn("ja_JP.EUC-JP", built, {"-o", "utf8.d88", "-f", c.name}, dir.path());
    EXPECT_EQ(eucJp.status, 0) << eucJp.err;
    EXPECT_EQ(eucJp.out, testing_support::utf8ToEucJp(utf8.out));

    // In an English locale the report is the C locale's, plain ASCII.
    const testing_support::RunResult english =
        mergeIn("en_US.UTF-8", built, {"-o", "english.d88", c.name}, dir.path());
    const testing_support::RunResult inC = mergeIn("C", built, {"-o", "c.d88", c.name}, dir.path());
    EXPECT_EQ(english.out.substr(0, english.out.rfind("wrote ")),
              inC.out.substr(0, inC.out.rfind("wrote ")));
    EXPECT_EQ(fileLine(english.out, c.file), c.words);
  }
}

TEST_F(VerdictTableInJapanese, D88infoGivesEachVerdictInJapaneseInAJapaneseLocale) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    testing_support::writeBytes(dir.file(c.name), c.bytes);
    testing_support::writeBytes(dir.file("again-" + c.name), c.bytes);
    const testing_support::RunResult utf8 =
        runIn(kInfo, "ja_JP.UTF-8", built, {c.name}, dir.path());
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(japaneseFileLine(utf8.out, c.file), c.japanese) << utf8.out;
    EXPECT_EQ(japaneseFileLine(utf8.out, "DRIVER"), "完全");

    // The merged verdict on two copies, in the same words.
    const testing_support::RunResult both =
        runIn(kInfo, "ja_JP.UTF-8", built, {c.name, "again-" + c.name}, dir.path());
    const std::size_t mergedAt = both.out.find("\n統合したディスク A");
    ASSERT_NE(mergedAt, std::string::npos) << both.out;
    EXPECT_EQ(japaneseFileLine(both.out.substr(mergedAt), c.file), c.japanese) << both.out;

    // Through a pipe in an EUC-JP locale, the same report in EUC-JP.
    const testing_support::RunResult eucJp =
        runIn(kInfo, "ja_JP.EUC-JP", built, {c.name}, dir.path());
    EXPECT_EQ(eucJp.status, 0) << eucJp.err;
    EXPECT_EQ(eucJp.out, testing_support::utf8ToEucJp(utf8.out));

    // The page's report in Japanese is d88info's, in UTF-8.
    report::OpenedImage opened;
    text::Finding error;
    ASSERT_TRUE(report::openImage(dir.file(c.name).c_str(), &opened, &error))
        << messages::worded(error, messages::Language::kEnglish);
    report::ReportOptions options;
    options.language = messages::Language::kJapanese;
    std::string page;
    report::reportOpenedImage(dir.file(c.name).c_str(), opened, options, &page);
    EXPECT_EQ(japaneseFileLine(page, c.file), c.japanese) << page;
    // And the page's file table in Japanese.
    EXPECT_EQ(pageAccount(describe(dir.file(c.name)), c.file, "accountJa").first, c.japanese);
  }
}

TEST(VerdictTable, D88cutsZeroFillNoteFollowsTheLocaleAndItsStandardOutputNever) {
  testing_support::ScopedTempDir locales;
  if (!testing_support::buildJapaneseLocales(locales.path() / "built",
                                             {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "d88cut's note in a Japanese locale needs the Debian package locales";
  }
  const std::string built = (locales.path() / "built").string();
  const Case zero = cases()[2];
  ASSERT_EQ(zero.state, "zero-filled");
  testing_support::ScopedTempDir dir;
  testing_support::writeBytes(dir.file(zero.name), zero.bytes);
  const testing_support::RunResult inC = runIn(kCut, "C", built, {zero.name}, dir.path());
  const testing_support::RunResult english =
      runIn(kCut, "en_US.UTF-8", built, {zero.name}, dir.path());
  const testing_support::RunResult japanese =
      runIn(kCut, "ja_JP.UTF-8", built, {zero.name}, dir.path());
  const std::string note =
      "d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled\n";
  EXPECT_EQ(inC.err, note);
  EXPECT_EQ(english.err, note);
  EXPECT_EQ(japanese.err,
            "d88cut: MUS101: 読めない部分があるため、"
            "1024 バイト中 512 バイトより後をゼロで埋めます\n");
  EXPECT_EQ(japanese.out, inC.out);
  EXPECT_EQ(japanese.status, inC.status);
}

#endif  // !defined(_WIN32)

// A source that fails to read from `at` on.
class FailingSource final : public d88::ByteSource {
 public:
  FailingSource(Bytes bytes, std::int64_t at) : bytes_(std::move(bytes)), at_(at) {}
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (offset < 0 || count < 0 || offset >= size) return {};
    const std::int64_t end = std::min(offset + count, size);
    // With at_ 100, a read of 20 bytes from 90 delivers 10 and fails, and one from 150 delivers
    // none. A read that ends at 100 or before succeeds.
    if (end > at_) {
      const std::int64_t good = offset < at_ ? at_ - offset : 0;
      std::memcpy(dest, bytes_.data() + offset, static_cast<std::size_t>(good));
      return d88::failedRead(offset, good, EIO);
    }
    std::memcpy(dest, bytes_.data() + offset, static_cast<std::size_t>(end - offset));
    return d88::ReadResult{end - offset, {}};
  }
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  Bytes bytes_;
  std::int64_t at_;
};

// A read error inside a file's run: the file is not written, and the page
// says so in the library's words, as d88info does (its end-to-end test with a
// failing file system is in faulty_inputs_test.cc).
TEST(VerdictTable, AReadErrorInARunIsNotWrittenInTheSameWords) {
  const Bytes bytes = d88build::serialiseImage({testing_support::setDisk(0, 1)});
  // Inside the data of track 46's R 5, a sector of MUS107 (track 46 R 4..10).
  const std::int64_t at = 688 + 46 * 16 * 272 + 4 * 272 + 16 + 10;
  d88::D88Image image;
  ASSERT_TRUE(image.openSource(std::make_unique<FailingSource>(bytes, at)));
  const std::string json = web::describeImage(image, static_cast<std::int64_t>(bytes.size()));
  const auto [account, state] = pageAccount(json, "MUS107");
  EXPECT_EQ(state, "not-written");
  // Only the start is compared; the offset that follows is covered by the last check.
  EXPECT_EQ(account.rfind("not written: sector C 23 H 0 R 5 N 1 on track 46 cannot be read: its "
                          "data fails after 10 bytes (offset ",
                          0),
            0u)
      << account;

  d88::D88Image again;
  ASSERT_TRUE(again.openSource(std::make_unique<FailingSource>(bytes, at)));
  ASSERT_TRUE(diskset::selectSetDisk(again, 0));
  std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);
  const diskset::FileCut* mus107 = nullptr;
  std::vector<diskset::FileCut> cuts;
  diskset::forEachCut(*diskset::kDiskLabels[0].cutList, [&](const diskset::FileCut& cut) {
    // The cut is copied, so it outlives the callback's reference; the pointer is taken after the
    // loop, when the vector no longer grows and cannot move it.
    if (std::string(cut.name) == "MUS107") cuts.push_back(cut);
  });
  ASSERT_EQ(cuts.size(), 1u);
  mus107 = &cuts[0];
  const verdict::FileVerdict judged =
      verdict::judgeFile(again, *mus107, buffer.data(), diskset::kTransferBufferSize,
                         static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(judged.outcome, verdict::Outcome::kNotWritten);
  // The page's whole account, offset included, must equal the words made from this verdict.
  EXPECT_EQ(verdict::verdictWords(judged), account);
}

// Sectors a capture's decoding rebuilt: good, yet neither read right at once
// nor without a good copy. The verdict names them after what it says of the
// file, on the page as in d88info, and a marked record is marked whatever the
// list says; the page's files take the state "rebuilt".
TEST(VerdictTable, ARebuiltSectorIsNamedByTheVerdictAndThePage) {
  Disk disk = testing_support::setDisk(0, 1);
  // MUS107 is track 46 R 4..10, MUS106 track 46 R 1..3.
  for (d88build::Sector& sector : disk.tracks[46]) {
    if (sector.r == 9) sector.status = 0xB0;
  }
  const Bytes bytes = d88build::serialiseImage({disk});
  const auto rebuiltAt = [](std::int32_t track, std::uint8_t r) {
    return d88::RebuiltSector{0,
                              track,
                              static_cast<std::uint8_t>(track / 2),
                              static_cast<std::uint8_t>(track % 2),
                              r,
                              1,
                              text::Finding()};
  };
  const std::vector<d88::RebuiltSector> rebuilt = {rebuiltAt(46, 5), rebuiltAt(46, 6),
                                                   rebuiltAt(46, 9), rebuiltAt(46, 2)};
  d88::D88Image image;
  ASSERT_TRUE(image.openSource(std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())));
  const std::string json =
      web::describeImage(image, static_cast<std::int64_t>(bytes.size()), {}, nullptr, rebuilt);
  struct Case {
    const char* file;
    const char* state;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {"MUS106", "rebuilt", "complete; 1 sector rebuilt (track 46 R 2)",
       "完全。1 セクターを再構成（トラック 46 R 2）"},
      {"MUS107", "marked",
       "complete, but 1 sector has no good copy (a read-error mark): track 46 R 9; 2 sectors "
       "rebuilt (track 46 R 5..6)",
       "完全。ただし 1 セクターに正常なコピーがありません（読み取りエラーの印）: トラック 46 R "
       "9。2 セクターを再構成（トラック 46 R 5〜6）"},
      {"MUS105", "complete", "complete", "完全"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto [account, state] = pageAccount(json, c.file);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(account, c.english);
    EXPECT_EQ(pageAccount(json, c.file, "accountJa").first, c.japanese);
  }
}

// The sectors a marked file lists, as each language lists them: runs of Rs as
// ranges, tracks one after another.
TEST(VerdictWords, SectorListsAreWrittenAsTheLanguageWritesLists) {
  using messages::Language;
  struct Case {
    std::vector<std::pair<std::int32_t, std::int32_t>> marked;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {{{31, 7}, {31, 8}, {31, 9}, {31, 10}, {32, 1}},
       "track 31 R 7..10, track 32 R 1",
       "トラック 31 R 7〜10、トラック 32 R 1"},
      {{{5, 1}, {5, 3}, {5, 4}, {5, 9}}, "track 5 R 1, 3..4, 9", "トラック 5 R 1、3〜4、9"},
      {{{0, 16}}, "track 0 R 16", "トラック 0 R 16"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(verdict::sectorListWords(c.marked, Language::kEnglish), c.english);
    EXPECT_EQ(verdict::sectorListWords(c.marked, Language::kJapanese), c.japanese);
  }

  verdict::FileVerdict marked;
  marked.outcome = verdict::Outcome::kMarked;
  marked.marked = cases[0].marked;
  EXPECT_EQ(verdict::verdictWords(marked, Language::kEnglish),
            "complete, but 5 sectors have no good copy (a read-error mark): track 31 R 7..10, "
            "track 32 R 1");
  EXPECT_EQ(
      verdict::verdictWords(marked, Language::kJapanese),
      "完全。ただし 5 セクターに正常なコピーがありません（読み取りエラーの印）: トラック 31 R "
      "7〜10、トラック 32 R 1");
}

}  // namespace
