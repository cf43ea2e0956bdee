// d88info's whole report in the user's language: every line in Japanese in a
// Japanese locale, in the locale's codeset through a pipe, and the English
// bytes unchanged in any other locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "tests/english_words.h"
#include "tests/japanese_locales.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using testing_support::RunResult;

const std::string kInfo = D88INFO_PATH;

// d88info on `args` in `cwd` with LANG `lang` (the locales in `locales`), no
// other locale variable set; `lang` empty leaves LANG unset too.
RunResult infoIn(const std::string& lang, const std::string& locales, std::vector<std::string> args,
                 const std::string& cwd) {
  // Each -u removes one variable that could pick the language, so the locale of whoever runs the
  // tests does not reach d88info.
  std::vector<std::string> command = {"-u",       "LC_ALL", "-u",       "LC_MESSAGES", "-u",
                                      "LC_CTYPE", "-u",     "LANGUAGE", "-u",          "LANG"};
  if (!lang.empty()) command.push_back("LANG=" + lang);
  // LOCPATH points the C library at the locales built for the test, so none of them need be
  // installed on the machine.
  command.push_back("LOCPATH=" + locales);
  command.push_back(kInfo);
  command.insert(command.end(), args.begin(), args.end());
  return testing_support::runProgram("/usr/bin/env", command, cwd);
}

std::vector<std::string> englishWords(const std::string& report, const std::string& name) {
  return testing_support::englishWordsIn(report, name);
}

// `what` labels the trace of a failure; `name` is both the file name on disk and the text that
// englishWords is told to leave out.
struct Image {
  const char* what;
  std::string name;
  Bytes bytes;
};

std::vector<Image> images() {
  std::vector<Image> all;
  d88build::Disk marked = testing_support::setDisk(0, 1);
  // Status 0xE0 marks R 7..10 of track 31 as read with an error; their data stays as it was.
  for (int r = 7; r <= 10; ++r) d88build::findSector(marked, 31, r)->status = 0xE0;
  all.push_back(
      {"a D88 dump with marked sectors", "dump2.d88", d88build::serialiseImage({marked})});
  d88build::Disk short_ = testing_support::setDisk(1, 2);
  // Track 45 keeps its number of records, but none of them has R 3 any more.
  d88build::findSector(short_, 45, 3)->r = 78;
  all.push_back(
      {"a D88 dump with a missing sector", "short.d88", d88build::serialiseImage({short_})});
  fluxbuild::FluxOptions options;
  // The first damage hits every revolution, so no good read is left. The second spoils revolution
  // 0 alone, and a later one can still supply the sector.
  options.damage = {
      fluxbuild::Damage{31, 7, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kData},
      fluxbuild::Damage{5, 2, 0, fluxbuild::DamageKind::kData}};
  all.push_back({"a damaged capture", "disk-a.scp",
                 fluxbuild::writeScp(testing_support::setDisk(0, 1), options)});
  d88build::Td0Options td0;
  td0.comment = "dumped";
  Bytes teleDisk = d88build::teleDisk(d88build::td0TracksOf(testing_support::setDisk(0, 1)), td0);
  // Keeping a third of the bytes takes away the later tracks.
  teleDisk.resize(teleDisk.size() / 3);
  all.push_back({"a TeleDisk dump cut short", "cut.td0", teleDisk});
  all.push_back(
      {"a file that is no disk image", "notes.txt", Bytes{'n', 'o', 't', 'e', 's', '\n'}});
  return all;
}

TEST(InfoLanguage, EveryLineOfTheReportIsJapaneseInAJapaneseLocaleAndInItsCodeset) {
  testing_support::ScopedTempDir locales;
  if (!testing_support::buildJapaneseLocales(
          locales.path() / "built", {{"ja_JP.UTF-8", "UTF-8"}, {"ja_JP.EUC-JP", "EUC-JP"}})) {
    GTEST_SKIP() << "d88info's report in Japanese locales needs them built with localedef from "
                    "the sources in /usr/share/i18n/locales: install the Debian package locales";
  }
  const std::string built = (locales.path() / "built").string();
  for (const Image& image : images()) {
    SCOPED_TRACE(image.what);
    testing_support::ScopedTempDir dir;
    testing_support::writeBytes(dir.file(image.name), image.bytes);
    // The reference run has LANG unset and no option. Its status is compared with the --sectors
    // runs too, so the option must not change the exit status.
    const RunResult english = infoIn("", built, {image.name}, dir.path());
    for (const std::string& args : {std::string(), std::string("--sectors")}) {
      std::vector<std::string> line = {image.name};
      if (!args.empty()) line.insert(line.begin(), args);
      const RunResult utf8 = infoIn("ja_JP.UTF-8", built, line, dir.path());
      EXPECT_EQ(utf8.status, english.status) << utf8.err;
      EXPECT_EQ(englishWords(utf8.out, image.name), std::vector<std::string>())
          << utf8.out.substr(0, 4000);
      // Guards against a run that stayed English without a word that the search catches.
      EXPECT_NE(utf8.out, english.out);

      const RunResult eucJp = infoIn("ja_JP.EUC-JP", built, line, dir.path());
      EXPECT_EQ(eucJp.status, english.status) << eucJp.err;
      // The UTF-8 report, converted, gives the expected bytes, so this run is checked for its
      // codeset and its wording without a second table of texts.
      EXPECT_EQ(eucJp.out, testing_support::utf8ToEucJp(utf8.out));
    }
    // In the C locale and an English one, the report stays plain ASCII, the
    // same bytes as with no locale set.
    for (const char* lang : {"C", "C.UTF-8", "en_US.UTF-8"}) {
      SCOPED_TRACE(lang);
      // The plain report alone is compared here; --sectors is run in the Japanese locales only.
      const RunResult other = infoIn(lang, built, {image.name}, dir.path());
      EXPECT_EQ(other.out, english.out);
      EXPECT_EQ(other.status, english.status);
    }
  }
}

TEST(InfoLanguage, TheMergedVerdictsFollowTheLocaleToo) {
  testing_support::ScopedTempDir locales;
  if (!testing_support::buildJapaneseLocales(locales.path() / "built",
                                             {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "needs the Debian package locales";
  }
  // The locales are built once for this test and removed with its temporary folder, apart from
  // those of the test above.
  const std::string built = (locales.path() / "built").string();
  testing_support::ScopedTempDir dir;
  const Bytes a = d88build::serialiseImage({testing_support::setDisk(0, 1)});
  testing_support::writeBytes(dir.file("a.d88"), a);
  testing_support::writeBytes(dir.file("b.d88"),
                              d88build::serialiseImage({testing_support::setDisk(1, 1)}));
  // The two images hold different disks, so no disk is found twice and the merge section comes
  // down to its one-line verdict.
  const RunResult apart = infoIn("ja_JP.UTF-8", built, {"a.d88", "b.d88"}, dir.path());
  EXPECT_NE(apart.out.find("\n統合: 2 回以上見つかったセットのディスクはありません\n"),
            std::string::npos)
      << apart.out;
  EXPECT_EQ(englishWords(apart.out, "a.d88"), std::vector<std::string>()) << apart.out;
}

}  // namespace
