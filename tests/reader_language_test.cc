// d88info's report on a damaged dump of each format a reader converts, in a
// Japanese locale: what the reader found is said in Japanese, the English
// bytes unchanged in any other locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"
#include "tests/english_words.h"
#include "tests/japanese_locales.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using testing_support::RunResult;

// Runs d88info through env so that LANG alone picks the language. LC_ALL, LC_MESSAGES, LC_CTYPE
// and LANGUAGE would each win over LANG if the machine running the tests had them set, so they are
// removed first. LOCPATH points the C library at the locales the test built, which need not be
// installed on the system.
RunResult infoIn(const std::string& lang, const std::string& locales, const std::string& name,
                 const std::string& cwd) {
  return testing_support::runProgram(
      "/usr/bin/env",
      {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LC_CTYPE", "-u", "LANGUAGE", "LANG=" + lang,
       "LOCPATH=" + locales, D88INFO_PATH, name},
      cwd);
}

// One case of the table. `name` is what d88info is given: with a single entry in `files` it must
// equal that entry's name, and with more it is the folder they are written into.
struct Dump {
  const char* what;
  std::string name;  // a file, or a folder of KryoFlux stream files
  std::vector<fluxbuild::NamedFile> files;
  const char* found;  // an English line the reader's findings give, to show they are there
};

// An ImageDisk dump with empty cylinders past the D88 table, then a track it
// cannot read.
Bytes damagedImageDisk() {
  std::vector<d88build::ImdTrack> tracks = d88build::imdTracksOf(testing_support::setDisk(0, 1));
  // A D88 table ends at cylinder 81 (164 tracks of two sides), so all three lie past it. The gap
  // between 91 and 95 makes the finding show both a range and a lone number, "90..91, 95".
  for (const std::uint8_t cylinder : {90, 91, 95}) {
    d88build::ImdTrack empty;
    empty.cylinder = cylinder;
    tracks.push_back(empty);
  }
  d88build::ImdTrack broken;
  broken.cylinder = 96;
  // ImageDisk modes run from 0 to 5. The unreadable track comes last so that the empty ones before
  // it are still counted.
  broken.mode = 9;
  tracks.push_back(broken);
  return d88build::imageDisk(tracks, "damaged");
}

// A TeleDisk dump whose sectors of two tracks fail their checksums, cut short.
Bytes damagedTeleDisk() {
  std::vector<d88build::Td0Track> tracks = d88build::td0TracksOf(testing_support::setDisk(1, 2));
  // One sector each in records 3 and 7 gives the "2 sectors" and "3, 7" of the line looked for.
  tracks[3].sectors[2].wrongChecksum = true;
  tracks[7].sectors[0].wrongChecksum = true;
  d88build::Td0Options options;
  options.comment = "dumped";
  Bytes bytes = d88build::teleDisk(tracks, options);
  // The cut takes the end of the image away but must leave record 7 whole, or its failing sector
  // would not be reported.
  bytes.resize(bytes.size() * 2 / 3);
  return bytes;
}

std::vector<Dump> dumps() {
  fluxbuild::FluxOptions damaged;
  // The first damage hits every revolution, so no good copy is left and the SCP case finds its
  // phrase; the second touches revolution 0 alone.
  damaged.damage = {
      fluxbuild::Damage{31, 7, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kData},
      fluxbuild::Damage{5, 2, 0, fluxbuild::DamageKind::kData}};
  fluxbuild::StreamOptions stream;
  stream.missing = {33};
  stream.stoppedTrack = 9;
  stream.lossTrack = 40;
  stream.lossRevolution = 1;
  return {
      {"a damaged ImageDisk dump",
       "broken.imd",
       {{"broken.imd", damagedImageDisk()}},
       "  3 empty track records past the 164 tracks of a D88 disk passed over (cylinders 90..91, "
       "95)\n"},
      {"a damaged TeleDisk dump",
       "broken.td0",
       {{"broken.td0", damagedTeleDisk()}},
       "  2 sectors fail the data checksum, in track records 3, 7; they are taken as read with a "
       "data error\n"},
      {"a damaged SCP capture",
       "broken.scp",
       {{"broken.scp", fluxbuild::writeScp(testing_support::setDisk(2, 3), damaged)}},
       " without a good copy ("},
      {"a damaged KryoFlux stream set", "streams",
       fluxbuild::writeStreamSet(testing_support::setDisk(3, 4), damaged, stream),
       "the stream ended with result 1 (a buffering problem)"},
  };
}

// Runs each dump twice, in the C locale and in Japanese. The English run is the control: without
// its finding, a Japanese report free of English would prove nothing, since the reader might have
// found nothing to say.
TEST(ReaderLanguage, WhatAReaderFoundInADamagedDumpIsSaidInJapanese) {
  testing_support::ScopedTempDir locales;
  if (!testing_support::buildJapaneseLocales(locales.path() / "built",
                                             {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "d88info's report in a Japanese locale needs it built with localedef from "
                    "the sources in /usr/share/i18n/locales: install the Debian package locales";
  }
  const std::string built = (locales.path() / "built").string();
  for (const Dump& dump : dumps()) {
    SCOPED_TRACE(dump.what);
    testing_support::ScopedTempDir dir;
    // Only the stream set has several files. Its folder has to exist before they are written into
    // it.
    const bool set = dump.files.size() > 1;
    if (set) std::filesystem::create_directory(dir.file(dump.name));
    for (const fluxbuild::NamedFile& file : dump.files) {
      testing_support::writeBytes(set ? dir.file(dump.name + "/" + file.name) : dir.file(file.name),
                                  file.bytes);
    }
    const RunResult english = infoIn("C", built, dump.name, dir.path());
    EXPECT_NE(english.out.find(dump.found), std::string::npos) << english.out;
    const RunResult japanese = infoIn("ja_JP.UTF-8", built, dump.name, dir.path());
    // Language must not change the outcome, so the status is held against the English run's, not a
    // fixed number.
    EXPECT_EQ(japanese.status, english.status) << japanese.err;
    // Comparing with an empty list makes a failure print the very words left in English.
    EXPECT_EQ(testing_support::englishWordsIn(japanese.out, dump.name), std::vector<std::string>())
        << japanese.out.substr(0, 4000);
    EXPECT_EQ(testing_support::englishWordsIn(japanese.err, "d88info: " + dump.name),
              std::vector<std::string>())
        << japanese.err;
  }
}

// Needs no dump: /dev/null is refused for being a character device. Both messages are compared
// whole, so a change of wording in either language has to be made here too.
TEST(ReaderLanguage, ADeviceIsRefusedInJapanese) {
  testing_support::ScopedTempDir locales;
  if (!testing_support::buildJapaneseLocales(locales.path() / "built",
                                             {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "needs the Debian package locales";
  }
  const std::string built = (locales.path() / "built").string();
  testing_support::ScopedTempDir dir;
  const RunResult english = infoIn("C", built, "/dev/null", dir.path());
  EXPECT_EQ(english.err,
            "d88info: cannot open /dev/null: it is a character device, not an image file\n");
  const RunResult japanese = infoIn("ja_JP.UTF-8", built, "/dev/null", dir.path());
  EXPECT_EQ(japanese.status, 1);
  EXPECT_EQ(
      japanese.err,
      "d88info: /dev/null を開けません: キャラクターデバイスです。イメージファイルではありません"
      "\n");
}

}  // namespace
