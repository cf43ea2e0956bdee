// Sectors that no revolution reads right, rebuilt from all their readings and
// proven by their CRC: the vote and the bounded search on planted readings,
// worn captures over many seeds held against the truth, the words of the
// report in both languages, and the worn set through the programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "flux/capture_reader.h"
#include "flux/capture_text.h"
#include "flux/crc16.h"
#include "flux/sector_readings.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "testimages/worn_tally.h"
#include "tests/damage.h"
#include "tests/finding_support.h"
#include "tests/stored_sectors.h"
#include "tests/test_support.h"

#if !defined(_WIN32)
#include "tests/japanese_locales.h"
#endif

namespace {

using d88build::Bytes;
using fluxbuild::Wear;
using fluxbuild::WearKind;

// 128 bytes of data and their CRC, as a data field after an FB mark holds them.
std::vector<std::uint8_t> fieldBytes() {
  std::vector<std::uint8_t> bytes(128);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  const std::uint16_t crc =
      flux::updateCrc(flux::updateCrc(flux::kCrcAfterSync, 0xFB), bytes.data(), bytes.size());
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return bytes;
}

flux::DataReading reading(std::vector<std::uint8_t> bytes) {
  flux::DataReading made;
  made.doubt.assign(bytes.size(), 0);
  made.bytes = std::move(bytes);
  return made;
}

TEST(SectorRebuild, TheVoteGivesBackBytesEachReadingGotWrongInItsOwnPlace) {
  const std::vector<std::uint8_t> truth = fieldBytes();
  std::vector<flux::DataReading> readings;
  for (const std::size_t wrongAt : {3u, 60u, 129u}) {
    std::vector<std::uint8_t> bytes = truth;
    bytes[wrongAt] ^= 0x10;
    readings.push_back(reading(bytes));
  }
  const flux::RebuildResult result = flux::rebuildFromReadings(readings, {}, 29);
  ASSERT_TRUE(result.rebuilt);
  EXPECT_FALSE(result.bySearch);
  EXPECT_EQ(result.ways, 1);
  EXPECT_EQ(result.bytes, truth);
}

// Two readings disagreeing in `places` bytes, the vote taking the wrong value
// at each (the right one is marked more doubtful).
std::vector<flux::DataReading> tiedReadings(int places) {
  const std::vector<std::uint8_t> truth = fieldBytes();
  flux::DataReading right = reading(truth), wrong = reading(truth);
  for (int k = 0; k < places; ++k) {
    const auto at = static_cast<std::size_t>(10 + 17 * k);
    wrong.bytes[at] ^= 0x81;
    right.doubt[at] = 200;
  }
  return {right, wrong};
}

TEST(SectorRebuild, TheSearchFindsTheValueWithinItsBoundAndNeverPastIt) {
  const std::vector<std::uint8_t> truth = fieldBytes();
  struct Case {
    int places;
    int waysLeft;
    bool rebuilt;
  };
  const Case cases[] = {
      {1, 30, true},   // one candidate
      {2, 30, true},   // both bytes changed: the third candidate
      {3, 30, true},   // all three: the seventh
      {6, 30, false},  // past the alternatives the search combines
      {5, 30, false},  // all five: the 31st subset, past 16 candidates
      {3, 4, false},   // the seventh candidate, past the 3 ways left after the vote
      {1, 0, false},   // no way left: nothing tried
  };
  for (const Case& c : cases) {
    const flux::RebuildResult result =
        flux::rebuildFromReadings(tiedReadings(c.places), {}, c.waysLeft);
    EXPECT_EQ(result.rebuilt, c.rebuilt) << c.places << " places, " << c.waysLeft << " ways";
    EXPECT_LE(result.ways, c.waysLeft);
    EXPECT_LE(result.candidates, flux::kMaxSearchCandidates);
    if (c.rebuilt) {
      EXPECT_TRUE(result.bySearch);
      EXPECT_EQ(result.bytes, truth);
    }
  }
}

flux::Capture decoded(const Bytes& bytes) {
  d88::MemorySource source(bytes.data(), bytes.size());
  return flux::readScp(source);
}

// Every rebuilt sector of the report tried within the bound.
void expectWaysBounded(const flux::CaptureReport& report) {
  for (const flux::TrackReport& track : report.tracks) {
    for (const flux::Rebuilt& rebuilt : track.rebuilt) {
      EXPECT_GE(rebuilt.ways, 1);
      EXPECT_LE(rebuilt.ways, flux::kMaxWaysTried);
      EXPECT_LE(rebuilt.candidates, flux::kMaxSearchCandidates);
    }
  }
}

TEST(SectorRebuild, NoWornCaptureOfAnySeedSaysASectorGoodWithOtherBytes) {
  fluxbuild::WornTally total[3];
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const d88build::Disk disk = d88build::standardDisk(static_cast<int>(seed), 12);
    for (int kind = 0; kind < 3; ++kind) {
      Wear wear;
      wear.kind = static_cast<WearKind>(kind);
      wear.level = 1 + static_cast<int>(seed % 3);
      wear.share = 0.4;
      wear.seed = seed;
      fluxbuild::FluxOptions options;
      options.seed = seed;
      options.revolutions = 2 + static_cast<int>(seed % 4);
      options.wear = {wear};
      const flux::Capture capture = decoded(fluxbuild::writeScp(disk, options));
      const fluxbuild::WornTally tally = fluxbuild::tallyWorn(disk, wear, capture);
      EXPECT_EQ(tally.wrong, 0) << "seed " << seed << " kind " << kind;
      // Heavy timing error may carry past its data field into the next ID.
      if (wear.kind != WearKind::kNoisy) {
        EXPECT_EQ(tally.missing, 0) << "seed " << seed;
      }
      expectWaysBounded(capture.report);
      total[kind].damaged += tally.damaged;
      total[kind].rebuilt += tally.rebuilt;
      total[kind].marked += tally.marked;
    }
  }
  // Scattered errors and heavy timing error are mostly given back; a stretch
  // that reads at random in every revolution never is.
  EXPECT_GT(total[0].rebuilt, total[0].damaged / 2);
  EXPECT_GT(total[1].rebuilt, total[1].damaged / 4);
  EXPECT_EQ(total[2].rebuilt, 0);
  EXPECT_EQ(total[2].marked, total[2].damaged);
}

// An ID field worn in every revolution, each in its own places: rebuilt from
// its own readings and CRC, its sector then read; never another ID.
TEST(SectorRebuild, AnIdFieldBadInEveryRevolutionIsRebuiltFromItsOwnReadings) {
  int struck = 0, rebuiltIds = 0;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const d88build::Disk disk = d88build::standardDisk(static_cast<int>(seed), 8);
    Wear wear;
    wear.kind = WearKind::kScattered;
    wear.level = 1 + static_cast<int>(seed % 2);
    wear.share = 0.4;
    wear.seed = seed;
    wear.idField = true;
    fluxbuild::FluxOptions options;
    options.seed = seed;
    options.revolutions = 3 + static_cast<int>(seed % 3);
    options.wear = {wear};
    const flux::Capture capture = decoded(fluxbuild::writeScp(disk, options));
    const fluxbuild::WornTally tally = fluxbuild::tallyWorn(disk, wear, capture);
    EXPECT_EQ(tally.wrong, 0) << "seed " << seed;
    expectWaysBounded(capture.report);
    // No sector but those written: an ID rebuilt names a sector of the disk.
    int decodedSectors = 0, written = 0;
    for (const auto& track : capture.disk.tracks) decodedSectors += static_cast<int>(track.size());
    for (const auto& [track, sectors] : disk.tracks) written += static_cast<int>(sectors.size());
    EXPECT_EQ(decodedSectors + tally.missing, written) << "seed " << seed;
    struck += tally.damaged;
    for (const flux::TrackReport& track : capture.report.tracks) {
      for (const flux::Rebuilt& rebuilt : track.rebuilt) {
        if (rebuilt.idField.empty()) continue;
        ++rebuiltIds;
        EXPECT_LE(rebuilt.idField.front().ways, flux::kMaxWaysTried);
        EXPECT_GE(rebuilt.idField.front().readings, 2);
      }
    }
    EXPECT_LT(tally.missing, tally.damaged / 4 + 1) << "seed " << seed;
  }
  EXPECT_GT(rebuiltIds, struck / 2);
}

TEST(SectorRebuild, TheVoteOnAnIdFieldIsProvenByItsOwnCrc) {
  std::vector<std::uint8_t> id = {23, 0, 5, 1};
  const std::uint16_t crc =
      flux::updateCrc(flux::updateCrc(flux::kCrcAfterSync, 0xFE), id.data(), 4);
  id.push_back(static_cast<std::uint8_t>(crc >> 8));
  id.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  std::vector<flux::DataReading> readings;
  for (const std::size_t wrongAt : {0u, 2u, 5u}) {
    std::vector<std::uint8_t> bytes = id;
    bytes[wrongAt] ^= 0x04;
    readings.push_back(reading(bytes));
  }
  const flux::RebuildResult asId = flux::rebuildFromReadings(readings, {}, 29, true);
  ASSERT_TRUE(asId.rebuilt);
  EXPECT_EQ(asId.bytes, id);
  // The same bytes are no data field: its CRC, over another mark, fails.
  EXPECT_FALSE(flux::rebuildFromReadings(readings, {}, 29).rebuilt);
}

flux::CaptureReport rebuiltReport() {
  flux::CaptureReport report;
  report.revolutions = 5;
  report.physicalTracks = 1;
  report.rpm = 300;
  report.cellNs = 2000;
  flux::TrackReport track;
  track.track = 31;
  track.sectors = 16;
  track.good = 16;
  flux::Rebuilt searched;
  searched.id = flux::SectorName{15, 1, 7, 1};
  searched.way = flux::RebuildWay::kSearch;
  searched.readings = 5;
  searched.candidates = 3;
  searched.ways = 9;
  for (int r = 1; r <= 5; ++r) searched.from.push_back(flux::ReadingOrigin{0, r, 31});
  flux::Rebuilt again;
  again.id = flux::SectorName{15, 1, 9, 1};
  again.way = flux::RebuildWay::kSecondDecoding;
  again.readings = 2;
  again.ways = 6;
  again.from = {flux::ReadingOrigin{0, 2, 31}};
  track.rebuilt = {searched, again};
  report.tracks.push_back(track);
  return report;
}

TEST(SectorRebuild, TheReportSaysWhatWasRebuiltAndHowInBothLanguages) {
  const std::vector<text::Finding> lines = flux::describeCapture(rebuiltReport());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(testing_support::english(lines[1]),
            "decoded: 16 sectors on 1 track; 14 read right at once, 0 in a later revolution, 2 "
            "rebuilt, 0 without a good copy");
  EXPECT_EQ(testing_support::english(lines[2]),
            "  track 31: 16 of 16 good; C 15 H 1 R 7 N 1 rebuilt from 5 readings (revolutions "
            "1..5 of capture track 31) by a search (its CRC holds; 3 candidates tried, 9 ways "
            "tried in all); C 15 H 1 R 9 N 1 rebuilt by decoding revolution 2 of capture track 31 "
            "again with other clock settings (its CRC holds; 6 ways tried in all)");
  EXPECT_EQ(testing_support::japanese(lines[1]),
            "デコード: 16 セクター（1 トラック）。一度で正しく読めたもの 14、後の回転で読めたもの "
            "0、再構成したもの 2、正常なコピーのないもの 0");
  EXPECT_EQ(
      testing_support::japanese(lines[2]),
      "  トラック 31: 16 / 16 正常。C 15 H 1 R 7 N 1 は読み取り 5 回（キャプチャートラック "
      "31 の回転 1〜5）からの候補の試行で再構成（CRC 一致。候補 3 個を試行、試した方法は全部"
      "で 9 通り）。C 15 H 1 R 9 N 1 はキャプチャートラック 31 の回転 2 を別のクロック設定でデ"
      "コードし直して再構成（CRC 一致。試した方法は全部で 6 通り）");
}

// A sector whose ID field was rebuilt says how, after what gave its data.
TEST(SectorRebuild, TheReportSaysHowAnIdFieldWasRebuiltInBothLanguages) {
  flux::Rebuilt id;
  id.id = flux::SectorName{2, 0, 5, 1};
  id.way = flux::RebuildWay::kVote;
  id.readings = 3;
  id.ways = 4;
  for (int r = 1; r <= 3; ++r) id.from.push_back(flux::ReadingOrigin{0, r, 4});
  flux::Rebuilt sector;
  sector.id = id.id;
  sector.way = flux::RebuildWay::kReadRight;
  sector.readings = 1;
  sector.ways = 1;
  sector.from = {flux::ReadingOrigin{0, 2, 4}};
  sector.idField = {id};
  EXPECT_EQ(testing_support::english(flux::rebuiltHow(sector)),
            "read right in revolution 2 of capture track 4, its ID field rebuilt from 3 readings "
            "(revolutions 1..3 of capture track 4) by their vote (its CRC holds; 4 ways tried in "
            "all)");
  EXPECT_EQ(
      testing_support::japanese(flux::rebuiltHow(sector)),
      "キャプチャートラック 4 の回転 2 で正しく読めた。ID フィールドは読み取り 3 回（キャプ"
      "チャートラック 4 の回転 1〜3）の多数決で再構成（CRC 一致。試した方法は全部で 4 通り）");
}

// Disk A of the set, worn as make_capture --worn scattered:2 --seed 5 wears it.
Wear setWear() {
  Wear wear;
  wear.kind = WearKind::kScattered;
  wear.level = 2;
  wear.seed = 5;
  return wear;
}

Bytes wornSetCapture(const d88build::Disk& disk) {
  fluxbuild::FluxOptions options;
  options.wear = {setWear()};
  return fluxbuild::writeScp(disk, options);
}

TEST(SectorRebuild, AWornCaptureThroughTheProgramsGivesBackWhatTheTruthSays) {
  const d88build::Disk disk = testing_support::setDisk(0, 1);
  const Wear wear = setWear();
  const Bytes bytes = wornSetCapture(disk);
  const flux::Capture capture = decoded(bytes);
  const fluxbuild::WornTally tally = fluxbuild::tallyWorn(disk, wear, capture);
  ASSERT_GT(tally.rebuilt, 0);
  ASSERT_GT(tally.marked, 0);

  testing_support::ScopedTempDir dir;
  testing_support::writeBytes(dir.file("worn.scp"), bytes);
  const testing_support::RunResult info =
      testing_support::runProgram(D88INFO_PATH, {"worn.scp"}, dir.path());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find(", " + std::to_string(tally.rebuilt + 0) + " rebuilt, "),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("by their vote (its CRC holds; "), std::string::npos) << info.out;
  // The verdicts of the files name their rebuilt sectors.
  EXPECT_NE(info.out.find(" sectors rebuilt (track "), std::string::npos) << info.out;

  // Line ends as line feeds: the lines are looked for, on every platform.
  const testing_support::RunResult merged = testing_support::lineFeedsOnly(
      testing_support::runProgram(D88MERGE_PATH, {"-o", "merged.d88", "worn.scp"}, dir.path()));
  ASSERT_EQ(merged.status, 0) << merged.err;
  // d88merge says of each rebuilt sector which dump gave it, and how.
  int rebuilt = 0;
  for (const flux::TrackReport& track : capture.report.tracks) {
    rebuilt += static_cast<int>(track.rebuilt.size());
  }
  EXPECT_EQ(rebuilt, tally.rebuilt);
  EXPECT_NE(merged.out.find("  rebuilt, no dump reading them right at once:\n"), std::string::npos)
      << merged.out;
  int said = 0;
  for (std::size_t at = merged.out.find(": in worn.scp, rebuilt "); at != std::string::npos;
       at = merged.out.find(": in worn.scp, rebuilt ", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, rebuilt) << merged.out;
  EXPECT_NE(merged.out.find(" sectors rebuilt (track "), std::string::npos) << merged.out;
  const auto stored =
      testing_support::storedSectors(testing_support::readFile(dir.file("merged.d88")));
  int good = 0, marked = 0;
  for (const auto& [track, sectors] : disk.tracks) {
    for (const d88build::Sector& sector : sectors) {
      const auto it = stored.find({track, sector.r});
      ASSERT_NE(it, stored.end()) << "track " << track << " R " << int{sector.r};
      // A sector the wear struck is good in the D88 exactly when it was
      // rebuilt or read right, and then with the bytes written.
      if (it->second.status == 0) {
        ++good;
        EXPECT_EQ(it->second.data, sector.data) << "track " << track << " R " << int{sector.r};
      } else {
        ++marked;
        EXPECT_TRUE(fluxbuild::worn(wear, track, sector.r));
      }
    }
  }
  EXPECT_EQ(marked, tally.marked);
}

// d88info --set over the worn capture beside a D88 of the same disk that lacks
// DRIVER's rebuilt sector: the capture's line names its complete files with a
// rebuilt sector, the merge counts the sectors only rebuilt copies hold, and a
// line without one stays as it was; in both languages.
TEST(SectorRebuild, TheSetTableSaysWhatIsRebuiltInBothLanguages) {
  const d88build::Disk disk = testing_support::setDisk(0, 1);
  d88build::Disk lacking = disk;
  testing_support::applyDamage(lacking, testing_support::Damage::kMissing, 5, 5);
  testing_support::ScopedTempDir dir;
  testing_support::writeBytes(dir.file("worn.scp"), wornSetCapture(disk));
  testing_support::writeBytes(dir.file("copy.d88"), d88build::serialiseImage({lacking}));
  const auto run = [&](const std::vector<std::string>& args, const std::string& prefix) {
    const testing_support::RunResult result = testing_support::lineFeedsOnly(
        testing_support::runProgram(D88INFO_PATH, args, dir.path(), prefix));
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  // What the capture alone says of DRIVER: the sector the D88 lacks was rebuilt.
  const std::string alone = run({"worn.scp"}, "");
  ASSERT_NE(alone.find("    DRIVER    3072 bytes  complete; 1 sector rebuilt (track 5 R 5)\n"),
            std::string::npos)
      << alone;
  struct Case {
    std::string prefix;
    std::vector<std::string> both, captureAlone;
  };
  std::vector<Case> cases = {
      {"",
       {"  copy.d88, disk 0: 15 of 16 files complete; short: DRIVER\n",
        "  worn.scp, disk 0: 15 of 16 files complete; marked: ADPCM; rebuilt: DRIVER, MUS103, "
        "MUS106, MUS107, MUS108\n",
        "    DRIVER    3072 bytes  complete; 1 of 12 sectors rebuilt\n",
        "    ADPCM    57344 bytes  complete\n", "    MUS103     512 bytes  complete\n"},
       {"    DRIVER    3072 bytes  complete; 1 of 12 sectors rebuilt\n",
        "    ADPCM    57344 bytes  no good copy of 2 of 224 sectors; 21 rebuilt\n",
        "    MUS100    1280 bytes  complete\n"}},
  };
#if !defined(_WIN32)
  const std::filesystem::path locales = dir.path() / "locales";
  if (testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    cases.push_back(
        {"LOCPATH='" + locales.string() + "' LC_ALL=ja_JP.UTF-8 ",
         {"  copy.d88、ディスク 0: 15 / 16 ファイルが完全。不足: DRIVER\n",
          "  worn.scp、ディスク 0: 15 / 16 ファイルが完全。エラー印あり: ADPCM。再構成あり: "
          "DRIVER、MUS103、MUS106、MUS107、MUS108\n",
          "    DRIVER    3072 バイト  完全。1 / 12 セクターを再構成\n",
          "    ADPCM    57344 バイト  完全\n"},
         {"    DRIVER    3072 バイト  完全。1 / 12 セクターを再構成\n",
          "    ADPCM    57344 バイト  2 / 224 セクターに正常なコピーがありません。21 "
          "セクターを再構成\n",
          "    MUS100    1280 バイト  完全\n"}});
  } else {
    std::cout << "the Japanese lines need the locale built with localedef: skipped\n";
  }
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::string both = run({"--set", "copy.d88", "worn.scp"}, c.prefix);
    for (const std::string& line : c.both) EXPECT_NE(both.find(line), std::string::npos) << both;
    const std::string captureAlone = run({"--set", "worn.scp"}, c.prefix);
    for (const std::string& line : c.captureAlone) {
      EXPECT_NE(captureAlone.find(line), std::string::npos) << captureAlone;
    }
  }
}

}  // namespace
