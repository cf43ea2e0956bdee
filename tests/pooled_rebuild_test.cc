// A sector that no capture gives back alone, rebuilt by a merge from the
// readings of every capture of its disk: never with other bytes than written,
// within the same bound of ways, said with the dumps and revolutions that
// gave it, in both languages, and through d88merge.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "flux/crc16.h"
#include "flux/sector_readings.h"
#include "merge/disk_merge.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "tests/stored_sectors.h"
#include "tests/test_support.h"

#if !defined(_WIN32)
#include "tests/japanese_locales.h"
#endif

namespace {

using d88build::Bytes;
using fluxbuild::Wear;
using fluxbuild::WearKind;
using merge::CopyQuality;
using merge::SectorChoice;

// Captures opened as a run opens them, kept alive for the merge.
class Captures {
 public:
  void add(Bytes bytes) {
    bytes_.push_back(std::make_unique<Bytes>(std::move(bytes)));
    images_.push_back(std::make_unique<d88::D88Image>());
    diskset::DumpOpening opening;
    const Bytes& held = *bytes_.back();
    EXPECT_TRUE(diskset::openDump(
        *images_.back(), std::make_unique<d88::MemorySource>(held.data(), held.size()), &opening));
    EXPECT_TRUE(opening.capture);
    inputs_.push_back({"dump" + std::to_string(inputs_.size() + 1), images_.back().get(),
                       opening.found.rebuilt, std::move(opening.found.unread)});
  }
  const std::vector<merge::Input>& inputs() const { return inputs_; }

 private:
  std::vector<std::unique_ptr<Bytes>> bytes_;
  std::vector<std::unique_ptr<d88::D88Image>> images_;
  std::vector<merge::Input> inputs_;
};

// Disk A, of 10 tracks.
d88build::Disk shortSetDisk(int seed) {
  d88build::Disk disk = d88build::standardDisk(seed, 10);
  d88build::putLabel(disk, testing_support::kLabels[0]);
  return disk;
}

// `wear`, its seed moved on until the label sector is spared: a disk whose
// label no capture reads is no disk of the set.
Wear sparingTheLabel(Wear wear) {
  while (fluxbuild::worn(wear, 0, 16)) ++wear.seed;
  return wear;
}

// A capture of `disk`, worn as `wear` says, read for the `pass`th time.
Bytes wornCapture(const d88build::Disk& disk, Wear wear, std::uint32_t pass, int revolutions) {
  wear.pass = pass;
  fluxbuild::FluxOptions options;
  options.seed = wear.seed + 100 * pass;
  options.revolutions = revolutions;
  options.wear = {wear};
  return fluxbuild::writeScp(disk, options);
}

struct PoolTally {
  int struck = 0;  // sectors the wear struck
  int pooled = 0;  // of them, rebuilt from several captures' readings
  int marked = 0;  // of them, left without a good copy
  int wrong = 0;   // of every sector, good with other bytes than written
};

PoolTally tallyMerge(const d88build::Disk& disk, const Wear& wear,
                     const std::vector<merge::Input>& inputs) {
  PoolTally tally;
  const std::vector<merge::MergedDisk> merged = merge::mergeInputs(inputs);
  EXPECT_EQ(merged.size(), 1u);
  if (merged.size() != 1) return tally;
  for (const auto& [track, sectors] : disk.tracks) {
    for (const d88build::Sector& sector : sectors) {
      const d88::SectorId id = {sector.c, sector.h, sector.r, sector.n};
      const SectorChoice* choice = merge::findChoice(merged.front(), track, id);
      EXPECT_NE(choice, nullptr) << "track " << track << " R " << int{sector.r};
      if (choice == nullptr) continue;
      const auto& records = merged.front().content.tracks[track];
      const std::size_t at =
          static_cast<std::size_t>(choice - merged.front().choices[track].data());
      const bool good = choice->quality == CopyQuality::kGood;
      EXPECT_EQ(good, records[at].status == d88::kStatusGood);
      if (good && records[at].data != sector.data) ++tally.wrong;
      if (!choice->pooledFrom.empty()) {
        EXPECT_TRUE(good);
        EXPECT_GE(choice->pooledFrom.size(), 2u);
        EXPECT_LE(choice->pooled.readings, static_cast<std::int32_t>(flux::kMaxReadings));
        EXPECT_LE(choice->pooled.ways, flux::kMaxWaysTried);
        EXPECT_LE(choice->pooled.candidates, flux::kMaxSearchCandidates);
        EXPECT_EQ(choice->pooled.from.size(), static_cast<std::size_t>(choice->pooled.readings));
      }
      if (!fluxbuild::worn(wear, track, sector.r)) continue;
      ++tally.struck;
      if (!choice->pooledFrom.empty()) ++tally.pooled;
      if (!good) ++tally.marked;
    }
  }
  return tally;
}

TEST(PooledRebuild, SeveralCapturesGiveBackWhatNoneGivesAloneAndNeverOtherBytes) {
  PoolTally scattered;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const d88build::Disk disk = shortSetDisk(static_cast<int>(seed));
    Wear wear;
    wear.kind = seed % 4 == 0 ? WearKind::kNoisy : WearKind::kScattered;
    wear.level = 2 + static_cast<int>(seed % 2);
    wear.share = 0.4;
    wear.seed = seed;
    wear = sparingTheLabel(wear);
    Captures captures;
    for (std::uint32_t pass = 0; pass < 2 + seed % 2; ++pass) {
      captures.add(wornCapture(disk, wear, pass, 2));
    }
    const PoolTally tally = tallyMerge(disk, wear, captures.inputs());
    EXPECT_EQ(tally.wrong, 0) << "seed " << seed;
    if (wear.kind != WearKind::kScattered) continue;
    scattered.pooled += tally.pooled;
    scattered.marked += tally.marked;
  }
  // Of the sectors no capture gave back alone, most come back from the pool.
  EXPECT_GT(scattered.pooled, scattered.marked) << scattered.marked << " marked";
}

TEST(PooledRebuild, AStretchThatReadsAtRandomInEveryCaptureStaysMarked) {
  const d88build::Disk disk = shortSetDisk(4);
  Wear wear;
  wear.kind = WearKind::kRandom;
  wear.level = 2;
  wear.share = 0.4;
  wear.seed = 4;
  wear = sparingTheLabel(wear);
  Captures captures;
  for (std::uint32_t pass = 0; pass < 3; ++pass) captures.add(wornCapture(disk, wear, pass, 3));
  const PoolTally tally = tallyMerge(disk, wear, captures.inputs());
  ASSERT_GT(tally.struck, 0);
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_EQ(tally.pooled, 0);
  EXPECT_EQ(tally.marked, tally.struck);
}

// The planted sector: track 10 R 3 of a disk of the set.
constexpr int kTrack = 10;
constexpr std::uint8_t kR = 3;

// The sector's 256 bytes as written, and their CRC, as a data field after an
// FB mark holds them.
std::vector<std::uint8_t> fieldOf(const d88build::Disk& disk) {
  std::vector<std::uint8_t> bytes;
  for (const d88build::Sector& sector : disk.tracks.at(kTrack)) {
    if (sector.r == kR) bytes = sector.data;
  }
  const std::uint16_t crc =
      flux::updateCrc(flux::updateCrc(flux::kCrcAfterSync, 0xFB), bytes.data(), bytes.size());
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return bytes;
}

d88::SectorReading readingOf(std::vector<std::uint8_t> bytes, std::int32_t revolution) {
  d88::SectorReading reading;
  reading.doubt.assign(bytes.size(), 0);
  reading.bytes = std::move(bytes);
  reading.revolution = revolution;
  reading.physicalTrack = kTrack;
  return reading;
}

// Dumps of disk A that hold the planted sector marked, each with readings of
// it planted: the merge's pooling alone, its bound held.
class PlantedDumps {
 public:
  PlantedDumps() : disk_(testing_support::setDisk(0, 2)) {
    d88build::Disk marked = disk_;
    for (d88build::Sector& sector : marked.tracks[kTrack]) {
      if (sector.r == kR) sector.status = 0xB0;
    }
    bytes_ = d88build::serialiseImage({marked});
  }
  const d88build::Disk& disk() const { return disk_; }
  void add(std::vector<d88::SectorReading> readings) {
    images_.push_back(std::make_unique<d88::D88Image>());
    EXPECT_TRUE(images_.back()->openSource(
        std::make_unique<d88::MemorySource>(bytes_.data(), bytes_.size())));
    merge::Input input{"dump" + std::to_string(inputs_.size() + 1), images_.back().get(), {}, {}};
    if (!readings.empty()) {
      input.unread.push_back(
          d88::UnreadSector{0, kTrack, kTrack / 2, kTrack % 2, kR, 1, std::move(readings), {}});
    }
    inputs_.push_back(std::move(input));
  }
  // The merge's choice for the planted sector, and in *data what it kept.
  SectorChoice merged(std::vector<std::uint8_t>* data) const {
    const std::vector<merge::MergedDisk> disks = merge::mergeInputs(inputs_);
    EXPECT_EQ(disks.size(), 1u);
    if (disks.size() != 1) return SectorChoice();
    const d88::SectorId id = {kTrack / 2, kTrack % 2, kR, 1};
    const SectorChoice* choice = merge::findChoice(disks.front(), kTrack, id);
    EXPECT_NE(choice, nullptr);
    if (choice == nullptr) return SectorChoice();
    const auto at = static_cast<std::size_t>(choice - disks.front().choices[kTrack].data());
    *data = disks.front().content.tracks[kTrack][at].data;
    return *choice;
  }

 private:
  d88build::Disk disk_;
  Bytes bytes_;
  std::vector<std::unique_ptr<d88::D88Image>> images_;
  std::vector<merge::Input> inputs_;
};

// Readings of the planted field, each wrong in its own byte; and a pair that
// ties in `places` bytes, the vote taking the wrong value at each.
std::vector<d88::SectorReading> eachWrongOnce(const std::vector<std::uint8_t>& truth,
                                              std::size_t count, std::size_t from) {
  std::vector<d88::SectorReading> readings;
  for (std::size_t k = 0; k < count; ++k) {
    std::vector<std::uint8_t> bytes = truth;
    bytes[from + 7 * k] ^= 0x24;
    readings.push_back(readingOf(std::move(bytes), static_cast<std::int32_t>(k)));
  }
  return readings;
}

// One of two readings that tie everywhere, told apart by their doubt: the
// vote takes the sure one's bytes, wrong in its first `wrong` places and
// right in the `decoys` after them, where the doubtful one is wrong. The
// right value is the candidate that changes the first `wrong` places alone.
d88::SectorReading tiedReading(const std::vector<std::uint8_t>& truth, int wrong, int decoys,
                               bool sure) {
  d88::SectorReading reading = readingOf(truth, sure ? 1 : 0);
  for (int k = 0; k < wrong + decoys; ++k) {
    const auto at = static_cast<std::size_t>(20 + 13 * k);
    if ((k < wrong) == sure) reading.bytes[at] ^= 0x81;
    if (!sure) reading.doubt[at] = 200;
  }
  return reading;
}

TEST(PooledRebuild, OnlyTheReadingsOfSeveralCapturesAreVotedOnTogether) {
  PlantedDumps alone;
  const std::vector<std::uint8_t> truth = fieldOf(alone.disk());
  const std::vector<std::uint8_t> data(truth.begin(), truth.end() - 2);
  // One capture's two readings give no majority: what its decoding found.
  alone.add(eachWrongOnce(truth, 2, 30));
  alone.add({});
  std::vector<std::uint8_t> kept;
  const SectorChoice single = alone.merged(&kept);
  EXPECT_TRUE(single.pooledFrom.empty());
  EXPECT_EQ(single.quality, CopyQuality::kMarked);

  // Two captures, two readings each, every one wrong in its own byte: the
  // vote over the four gives the bytes written.
  PlantedDumps two;
  two.add(eachWrongOnce(truth, 2, 30));
  two.add({});
  two.add(eachWrongOnce(truth, 2, 100));
  const SectorChoice choice = two.merged(&kept);
  EXPECT_EQ(choice.quality, CopyQuality::kGood);
  EXPECT_EQ(choice.pooledFrom, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(choice.pooled.way, flux::RebuildWay::kVote);
  EXPECT_EQ(choice.pooled.readings, 4);
  EXPECT_EQ(choice.pooled.ways, 5);
  ASSERT_EQ(choice.pooled.from.size(), 4u);
  EXPECT_EQ(choice.pooled.from[0].dump, 1);
  EXPECT_EQ(choice.pooled.from[2].dump, 3);
  EXPECT_EQ(choice.pooled.from[3].revolution, 2);
  EXPECT_EQ(kept, data);
  EXPECT_TRUE(merge::rebuiltOnly(choice));
}

// Every reading counts as a way tried, and the search has what is left of
// the 32: a right value past it stays unfound, the sector marked.
TEST(PooledRebuild, TheSearchOverThePoolStaysWithinTheBound) {
  struct Case {
    int wrong, decoys;
    int copies;  // of its reading that each capture holds
    bool rebuilt;
    int ways;
  };
  const Case cases[] = {
      {3, 0, 1, true, 2 + 1 + 7},     // the seventh candidate
      {5, 0, 1, false, 0},            // the 31st, past the search's 16
      {3, 2, 7, true, 14 + 1 + 16},   // the 16th: 14 readings leave 17 ways
      {3, 2, 8, false, 0},            // 16 readings leave the search 15
      {4, 0, 8, true, 16 + 1 + 15},   // the 15th: all 32 ways
      {4, 0, 12, true, 16 + 1 + 15},  // readings past 16 are not taken
  };
  for (const Case& c : cases) {
    PlantedDumps dumps;
    const std::vector<std::uint8_t> truth = fieldOf(dumps.disk());
    for (const bool sure : {true, false}) {
      dumps.add(std::vector<d88::SectorReading>(static_cast<std::size_t>(c.copies),
                                                tiedReading(truth, c.wrong, c.decoys, sure)));
    }
    std::vector<std::uint8_t> kept;
    const SectorChoice choice = dumps.merged(&kept);
    const std::string at = std::to_string(c.wrong) + " wrong, " + std::to_string(c.decoys) +
                           " decoys, " + std::to_string(c.copies) + " copies";
    EXPECT_EQ(!choice.pooledFrom.empty(), c.rebuilt) << at;
    if (c.rebuilt) {
      EXPECT_EQ(kept, std::vector<std::uint8_t>(truth.begin(), truth.end() - 2)) << at;
      EXPECT_EQ(choice.pooled.way, flux::RebuildWay::kSearch) << at;
      EXPECT_EQ(choice.pooled.ways, c.ways) << at;
    } else {
      EXPECT_EQ(choice.quality, CopyQuality::kMarked) << at;
    }
  }
}

// Of each file line after `heading`: whether it is complete (every sector
// good), and the count of sectors rebuilt that `counted` finds.
std::map<std::string, std::pair<bool, int>> fileOutcomes(const std::string& text,
                                                         const std::string& heading,
                                                         const std::string& counted) {
  std::map<std::string, std::pair<bool, int>> files;
  const std::size_t from = text.find(heading);
  if (from == std::string::npos) return files;
  const std::regex line("^    (\\S+) +[0-9]+ bytes  (.*)$");
  std::istringstream lines(text.substr(from + heading.size()));
  for (std::string got; std::getline(lines, got);) {
    std::smatch m;
    if (!std::regex_match(got, m, line)) break;
    const std::string what = m[2];
    const bool complete = what.rfind("complete", 0) == 0 && what.rfind("complete, but", 0) != 0;
    std::smatch count;
    const bool any = std::regex_search(what, count, std::regex(counted));
    files[m[1]] = {complete, any ? std::stoi(count[1]) : 0};
  }
  return files;
}

// The programs in English: the C locale here; under Windows, the user's
// language, English where the tests run.
#if defined(_WIN32)
const char kInEnglish[] = "";
#else
const char kInEnglish[] = "LC_ALL=C ";
#endif

TEST(PooledRebuild, D88mergeSaysWhichDumpsAndRevolutionsGaveASectorInBothLanguages) {
  const d88build::Disk disk = testing_support::setDisk(0, 1);
  Wear wear;
  wear.kind = WearKind::kScattered;
  wear.level = 3;
  wear.seed = sparingTheLabel(wear).seed;
  testing_support::ScopedTempDir dir;
  testing_support::writeBytes(dir.file("a.scp"), wornCapture(disk, wear, 0, 2));
  testing_support::writeBytes(dir.file("b.scp"), wornCapture(disk, wear, 1, 2));

  const testing_support::RunResult merged =
      testing_support::lineFeedsOnly(testing_support::runProgram(
          D88MERGE_PATH, {"-o", "merged.d88", "a.scp", "b.scp"}, dir.path(), kInEnglish));
  ASSERT_EQ(merged.status, 0) << merged.err;
  // Each pooled sector's line names both dumps and the revolutions of each.
  const std::regex pooledLine(
      "\n    C ([0-9]+) H ([0-9]) R ([0-9]+) N 1 on track ([0-9]+): in a\\.scp, b\\.scp together, "
      "rebuilt from 4 readings \\(revolutions 1\\.\\.2 of capture track \\4 of a\\.scp, "
      "revolutions 1\\.\\.2 of capture track \\4 of b\\.scp\\) by (their vote \\(its CRC holds; 5 "
      "ways tried in all\\)|a search \\(its CRC holds; [0-9]+ candidates? tried, [0-9]+ ways "
      "tried in all\\))\n");
  std::set<std::pair<int, int>> pooled;
  std::string firstVote;  // the Japanese line of the first sector pooled by a vote
  for (auto it = std::sregex_iterator(merged.out.begin(), merged.out.end(), pooledLine);
       it != std::sregex_iterator(); ++it) {
    pooled.insert({std::stoi((*it)[4]), std::stoi((*it)[3])});
    if (firstVote.empty() && (*it)[5].str().rfind("their vote", 0) == 0) {
      const std::string track = (*it)[4].str();
      firstVote = "C " + (*it)[1].str() + " H " + (*it)[2].str() + " R " + (*it)[3].str() +
                  " N 1（トラック " + track + "）: a.scp、b.scp を合わせて読み取り 4 回（a.scp の" +
                  "キャプチャートラック " + track + " の回転 1〜2、b.scp のキャプチャートラック " +
                  track + " の回転 1〜2）の多数決で再構成（CRC 一致。試した方法は全部で 5 通り）\n";
    }
  }
  ASSERT_FALSE(pooled.empty()) << merged.out;
  // In the D88 written, a pooled sector is good, with the bytes written.
  const auto stored =
      testing_support::storedSectors(testing_support::readFile(dir.file("merged.d88")));
  for (const auto& [track, sectors] : disk.tracks) {
    for (const d88build::Sector& sector : sectors) {
      const auto it = stored.find({track, sector.r});
      ASSERT_NE(it, stored.end());
      if (it->second.status == 0) {
        EXPECT_EQ(it->second.data, sector.data);
      }
      if (pooled.count({track, sector.r}) != 0) {
        EXPECT_EQ(it->second.status, 0);
      }
    }
  }

  // d88info --set promises of each file what the merge gives: complete or
  // not, and how many sectors rebuilt.
  const testing_support::RunResult set = testing_support::lineFeedsOnly(testing_support::runProgram(
      D88INFO_PATH, {"--set", "a.scp", "b.scp"}, dir.path(), kInEnglish));
  ASSERT_EQ(set.status, 0) << set.err;
  const auto promised = fileOutcomes(set.out, "  a merge of every copy gives:\n",
                                     "; ([0-9]+)(?: of [0-9]+ sectors)? rebuilt");
  EXPECT_EQ(promised.size(), 16u) << set.out;
  EXPECT_EQ(promised, fileOutcomes(merged.out, "  files:\n", "([0-9]+) sectors? rebuilt \\("));

#if !defined(_WIN32)
  const std::filesystem::path locales = dir.path() / "locales";
  if (!testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "the Japanese lines need ja_JP.UTF-8 built with localedef from the sources in "
                    "/usr/share/i18n/locales: install the Debian package locales";
  }
  const testing_support::RunResult japanese =
      testing_support::lineFeedsOnly(testing_support::runProgram(
          D88MERGE_PATH, {"-o", "merged-ja.d88", "a.scp", "b.scp"}, dir.path(),
          "LOCPATH='" + locales.string() + "' LC_ALL=ja_JP.UTF-8 "));
  ASSERT_EQ(japanese.status, 0) << japanese.err;
  ASSERT_FALSE(firstVote.empty()) << merged.out;
  EXPECT_NE(japanese.out.find("\n    " + firstVote), std::string::npos) << japanese.out;
  EXPECT_EQ(testing_support::readFile(dir.file("merged-ja.d88")),
            testing_support::readFile(dir.file("merged.d88")));
#endif
}

}  // namespace
