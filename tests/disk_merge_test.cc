// The merge's rules on dumps built in memory: which copy of each sector is kept,
// in which order a track's records stand, and what each file becomes.
#include "merge/disk_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "testimages/d88_builder.h"
#include "tests/damage.h"
#include "tests/test_support.h"
#include "text/finding.h"
#include "verdict/merged_files.h"
#include "verdict/merged_sources.h"

namespace {

using d88build::Bytes;
using d88build::Disk;
using merge::CopyQuality;
using merge::MergedDisk;
using merge::SectorChoice;
using testing_support::applyDamage;
using testing_support::Damage;
using testing_support::setDisk;

// Disks made with the same seed hold the same bytes, so two copies disagree only where a test
// changes one of them.
constexpr int kSeed = 3;

// Images opened from bytes, kept alive with their readers.
class Dumps {
 public:
  // `rebuilt`: the sectors a capture's decoding would have rebuilt.
  void add(const std::vector<Disk>& disks, const std::vector<d88::RebuiltSector>& rebuilt = {}) {
    // The reader gets a raw pointer into these bytes and the input a raw pointer to its reader.
    // Each sits in its own heap block, so neither address changes when the vectors grow or when a
    // Dumps is returned by value.
    bytes_.push_back(std::make_unique<Bytes>(d88build::serialiseImage(disks)));
    images_.push_back(std::make_unique<d88::D88Image>());
    const Bytes& bytes = *bytes_.back();
    // A failed open is recorded but does not stop here, so the input is still added and later
    // dumps keep their numbers.
    EXPECT_TRUE(images_.back()->openSource(
        std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())));
    // The number in the name is the input's place in the order of add() calls, counted from 0. The
    // tests expect sources by that same number.
    inputs_.push_back({"dump" + std::to_string(inputs_.size()), images_.back().get(), rebuilt, {}});
  }
  std::vector<MergedDisk> merge() const { return merge::mergeInputs(inputs_); }

 private:
  // Members are destroyed in reverse order: the inputs go first, then the readers they point to,
  // and last the bytes those readers were given. Keep the three in this order.
  std::vector<std::unique_ptr<Bytes>> bytes_;
  std::vector<std::unique_ptr<d88::D88Image>> images_;
  std::vector<merge::Input> inputs_;
};

// One damage to one sector of one dump, with `dump` counted from 0. For kExtra no existing sector
// is meant: the tests pass R 0 and look for the added record as R 17.
struct Hurt {
  int dump;
  Damage damage;
  int track;
  int r;
};

// Copies of disk A, each damaged as `hurts` says.
Dumps damagedDumps(int count, const std::vector<Hurt>& hurts) {
  Dumps dumps;
  for (int d = 0; d < count; ++d) {
    Disk disk = setDisk(0, kSeed);
    for (const Hurt& hurt : hurts) {
      if (hurt.dump == d) applyDamage(disk, hurt.damage, hurt.track, hurt.r);
    }
    dumps.add({disk});
  }
  return dumps;
}

// Works the sector's ID out from the track number, as sides alternate: track 31 is cylinder 15,
// head 1. The size code is fixed at 1, for 256 bytes. The result is null when no dump holds the
// sector, so callers check it first.
const SectorChoice* choiceAt(const MergedDisk& disk, int track, int r) {
  return merge::findChoice(
      disk, track,
      d88::SectorId{static_cast<std::uint8_t>(track / 2), static_cast<std::uint8_t>(track % 2),
                    static_cast<std::uint8_t>(r), 1});
}

// Keeps the order in which fileSources lists the files. Callers compare the whole vector, so an
// expected list must name its files in that order, and an empty one means that no file lacks a
// sector.
std::vector<std::string> incompleteFiles(const MergedDisk& disk) {
  std::vector<std::string> names;
  for (const verdict::FileSources& sources : verdict::fileSources(disk)) {
    if (!sources.complete) names.push_back(sources.name);
  }
  return names;
}

// Derives cylinder and head from the track just as choiceAt does, so rebuiltAt(31, 7, ...) and
// choiceAt(disk, 31, 7) name the same sector.
d88::RebuiltSector rebuiltAt(int track, int r, const char* how) {
  return d88::RebuiltSector{0,
                            track,
                            static_cast<std::uint8_t>(track / 2),
                            static_cast<std::uint8_t>(track % 2),
                            static_cast<std::uint8_t>(r),
                            1,
                            text::Finding(how)};
}

// A sector is rebuilt in the merge when no dump read it right at once: every
// good copy that agrees with the one kept was rebuilt, each with its history.
TEST(DiskMergeTest, ASectorIsRebuiltWhenNoDumpReadItRightAtOnce) {
  // `secondMarked` matters only where the second dump did not rebuild the sector. `rebuiltBy`
  // lists the dumps whose rebuilt copies the merge should name, in dump order.
  struct Case {
    const char* what;
    bool secondRebuilt;  // else the second dump read it right
    bool secondMarked;
    std::vector<std::int32_t> rebuiltBy;  // empty: not rebuilt in the merge
  };
  // In the second case dump 1 has a good copy that needed no rebuilding, which is enough to clear
  // the sector although dump 0's copy was rebuilt. In the third, dump 1's copy carries an error
  // mark and so is no good copy: only dump 0's counts, and the sector remains rebuilt.
  const Case cases[] = {
      {"both dumps rebuilt it", true, false, {0, 1}},
      {"the second read it right", false, false, {}},
      {"the second holds it marked", false, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk second = setDisk(0, kSeed);
    if (c.secondMarked) applyDamage(second, Damage::kMarked, 31, 7);
    Dumps dumps;
    // The entry for track 30 belongs to another sector. If it were mixed up with track 31's,
    // source 0 would appear twice in the list compared below.
    dumps.add({setDisk(0, kSeed)}, {rebuiltAt(31, 7, "first"), rebuiltAt(30, 2, "other")});
    dumps.add({second}, c.secondRebuilt
                            ? std::vector<d88::RebuiltSector>{rebuiltAt(31, 7, "second")}
                            : std::vector<d88::RebuiltSector>{});
    const std::vector<MergedDisk> disks = dumps.merge();
    ASSERT_EQ(disks.size(), 1u);
    const SectorChoice* choice = choiceAt(disks[0], 31, 7);
    ASSERT_NE(choice, nullptr);
    // The choice itself and the disk's list of rebuilt sectors are two views of one fact and have
    // to agree in every case.
    EXPECT_EQ(merge::rebuiltOnly(*choice), !c.rebuiltBy.empty());
    const std::vector<d88::RebuiltSector> rebuilt = verdict::rebuiltSectors(disks[0]);
    const bool listed = std::any_of(rebuilt.begin(), rebuilt.end(),
                                    [](const d88::RebuiltSector& s) { return s.track == 31; });
    EXPECT_EQ(listed, !c.rebuiltBy.empty());
    if (c.rebuiltBy.empty()) continue;
    std::vector<std::int32_t> by;
    for (const SectorChoice::RebuiltCopy& copy : choice->rebuilt) by.push_back(copy.source);
    EXPECT_EQ(by, c.rebuiltBy);
    // Each copy keeps its own history: the front one is dump 0's, so it must say "first" and not
    // "second".
    EXPECT_EQ(choice->rebuilt.front().how, text::Finding("first"));
  }
}

// The cases fix the ranking: good before marked, marked before short. Among good copies the data
// most dumps share wins, and a tie goes to the earlier dump; among marked or short copies the
// earliest stays. Each case probes one sector and then checks the files of the whole disk.
TEST(DiskMergeTest, EachSectorComesFromItsBestCopy) {
  // `agreeing` includes the kept copy's own dump, and `differing` holds the other good copies.
  // Marked, short and missing copies stand in neither, so both are empty when the kept copy is not
  // good. Where `held` is false the remaining fields are not compared.
  struct Probe {
    int track, r;
    bool held;  // some dump holds the sector
    int source;
    CopyQuality quality;
    std::vector<std::int32_t> agreeing, differing;
  };
  struct Case {
    const char* what;
    int dumps;
    std::vector<Hurt> hurts;
    Probe probe;
    std::vector<std::string> incomplete;
  };
  // The first case hurts five different sectors, each in one dump only, so two sound copies of
  // each remain and no file is lost. For the vote, take track 47 R 8 with dump 0 differing: dumps
  // 1 and 2 agree, two against one, so source 1 is kept with {1, 2} agreeing and {0} differing.
  // With just two dumps it is one against one, and dump 0 wins.
  const Case cases[] = {
      {"every dump loses files, the merge none",
       3,
       {{0, Damage::kMissing, 5, 1},
        {0, Damage::kMarked, 31, 3},
        {1, Damage::kShort, 44, 12},
        {1, Damage::kMissing, 46, 6},
        {2, Damage::kDiffering, 47, 8}},
       {47, 8, true, 0, CopyQuality::kGood, {0, 1}, {2}},
       {}},
      {"a missing sector comes from the dump that has it",
       3,
       {{0, Damage::kMissing, 5, 1}},
       {5, 1, true, 1, CopyQuality::kGood, {1, 2}, {}},
       {}},
      {"a good copy beats a marked one",
       2,
       {{0, Damage::kMarked, 31, 3}},
       {31, 3, true, 1, CopyQuality::kGood, {1}, {}},
       {}},
      {"a good copy beats a short one",
       2,
       {{0, Damage::kShort, 44, 12}},
       {44, 12, true, 1, CopyQuality::kGood, {1}, {}},
       {}},
      {"a sector no dump holds leaves its files incomplete",
       2,
       {{0, Damage::kMissing, 5, 1}, {1, Damage::kMissing, 5, 1}},
       {5, 1, false, 0, CopyQuality::kShort, {}, {}},
       {"DRIVER"}},
      {"marked everywhere: the earliest marked copy stays",
       2,
       {{0, Damage::kMarked, 31, 3}, {1, Damage::kMarked, 31, 3}},
       {31, 3, true, 0, CopyQuality::kMarked, {}, {}},
       {"ADPCM"}},
      {"short in one, marked in the other: the whole marked copy stays",
       2,
       {{0, Damage::kShort, 44, 12}, {1, Damage::kMarked, 44, 12}},
       {44, 12, true, 1, CopyQuality::kMarked, {}, {}},
       {"ADPCM", "MUS100"}},
      {"short everywhere: the earliest short copy stays",
       2,
       {{0, Damage::kShort, 44, 12}, {1, Damage::kShort, 44, 12}},
       {44, 12, true, 0, CopyQuality::kShort, {}, {}},
       {"ADPCM", "MUS100"}},
      {"two good copies that differ: the earlier wins",
       2,
       {{1, Damage::kDiffering, 47, 8}},
       {47, 8, true, 0, CopyQuality::kGood, {0}, {1}},
       {}},
      {"the data most dumps agree on beats the earliest",
       3,
       {{0, Damage::kDiffering, 47, 8}},
       {47, 8, true, 1, CopyQuality::kGood, {1, 2}, {0}},
       {}},
      {"a deleted mark alone is no error",
       2,
       {{0, Damage::kDeleted, 5, 2}, {1, Damage::kMissing, 5, 2}},
       {5, 2, true, 0, CopyQuality::kGood, {0}, {}},
       {}},
      {"a deleted mark is part of what copies agree on",
       3,
       {{0, Damage::kDeleted, 5, 2}},
       {5, 2, true, 1, CopyQuality::kGood, {1, 2}, {0}},
       {}},
      {"of two records with one ID the first counts, as the reader finds it",
       2,
       {{0, Damage::kDuplicate, 5, 3}},
       {5, 3, true, 0, CopyQuality::kGood, {0, 1}, {}},
       {}},
      {"a sector only one dump holds is kept",
       2,
       {{1, Damage::kExtra, 5, 0}},
       {5, 17, true, 1, CopyQuality::kGood, {1}, {}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary Dumps, with its bytes and readers, is destroyed at the end of this statement.
    // The checks below may use only what the merged disks hold themselves.
    const std::vector<MergedDisk> disks = damagedDumps(c.dumps, c.hurts).merge();
    ASSERT_EQ(disks.size(), 1u);
    const MergedDisk& disk = disks[0];
    EXPECT_EQ(disk.row, 0);
    EXPECT_EQ(disk.sources.size(), static_cast<std::size_t>(c.dumps));
    const SectorChoice* choice = choiceAt(disk, c.probe.track, c.probe.r);
    ASSERT_EQ(choice != nullptr, c.probe.held);
    if (choice != nullptr) {
      EXPECT_EQ(choice->source, c.probe.source);
      EXPECT_EQ(choice->quality, c.probe.quality);
      EXPECT_EQ(choice->agreeing, c.probe.agreeing);
      EXPECT_EQ(choice->differing, c.probe.differing);
    }
    // A file counts as incomplete when a sector of it is missing, marked or short in the merge.
    // Good copies that merely differ between dumps do not make it so.
    EXPECT_EQ(incompleteFiles(disk), c.incomplete);
  }
}

// Follows the choices through to the written image by reading it back. On track 44 R 12 the marked
// copy beats the short one, on track 5 R 2 only the deleted copy exists, and dump 1's second R 3
// must not be written.
TEST(DiskMergeTest, TheKeptCopyIsStoredWithItsMarks) {
  Dumps dumps = damagedDumps(2, {{0, Damage::kShort, 44, 12},
                                 {1, Damage::kMarked, 44, 12},
                                 {0, Damage::kDeleted, 5, 2},
                                 {1, Damage::kMissing, 5, 2},
                                 {1, Damage::kDuplicate, 5, 3}});
  const std::vector<MergedDisk> disks = dumps.merge();
  ASSERT_EQ(disks.size(), 1u);
  std::vector<std::uint8_t> bytes;
  // Starts as a failure value, so the check for kWritten passes only if buildImage sets it.
  d88::WriteResult result = d88::WriteResult::kDiskTooLarge;
  ASSERT_TRUE(merge::buildImage(disks, &bytes, &result));
  EXPECT_EQ(result, d88::WriteResult::kWritten);

  d88::D88Image merged;
  ASSERT_TRUE(merged.openSource(std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())));
  ASSERT_EQ(merged.diskCount(), 1);
  ASSERT_TRUE(merged.selectDisk(0));
  const Disk clean = setDisk(0, kSeed);
  for (const auto& [track, sectors] : clean.tracks) {
    // Twice the room a track needs, so a record too many would show in the count.
    d88::SectorRecord records[32];
    const d88::TrackWalk walk = merged.walkTrack(track, records, 32);
    ASSERT_EQ(walk.records, 16) << "track " << track;
    for (int i = 0; i < walk.records; ++i) {
      const d88::SectorRecord& record = records[i];
      SCOPED_TRACE("track " + std::to_string(track) + " R " + std::to_string(record.id.r));
      EXPECT_EQ(record.recordCount, 16);
      const d88build::Sector* want = d88build::findSector(clean, track, record.id.r);
      ASSERT_NE(want, nullptr);
      std::vector<std::uint8_t> data(256);
      const int got =
          merged.readSector(track, record.id.c, record.id.h, record.id.r, 1, data.data(), 256);
      if (track == 44 && record.id.r == 12) {
        // The marked copy, whole but read wrong in one byte, with its mark.
        EXPECT_EQ(record.status, d88::kStatusDataError);
        EXPECT_EQ(got, 256);
        EXPECT_EQ(data[10], testing_support::misread(want->data[10]));
        continue;
      }
      EXPECT_EQ(record.status, d88::kStatusGood);
      // The deleted mark is kept apart from the status: track 5 R 2 has the mark and still reads
      // as good.
      EXPECT_EQ(record.deleted, track == 5 && record.id.r == 2 ? d88::kDeletedMark : 0);
      // Cutting the buffer to the bytes read makes a short read fail by its length too.
      EXPECT_EQ(Bytes(data.begin(), data.begin() + got), want->data);
    }
  }
  // The duplicate that dump 1 held is named as left out.
  ASSERT_EQ(disks[0].skipped.size(), 1u);
  EXPECT_EQ(disks[0].skipped[0].source, 1);
  EXPECT_EQ(disks[0].skipped[0].track, 5);
  // Positions count from 0 in the dump's own track. R 2 is missing there, so R 1 is at 0, R 3 at 1
  // and its double at 2.
  EXPECT_EQ(disks[0].skipped[0].position, 2);  // after R 1 and R 3
  EXPECT_EQ(disks[0].skipped[0].reason, merge::SkipReason::kDuplicateId);
}

TEST(DiskMergeTest, TheKeptCopyKeepsItsDensity) {
  Disk disk = setDisk(0, kSeed);
  for (d88build::Sector& sector : disk.tracks[3]) sector.density = d88::kDensitySingle;
  Dumps dumps;
  dumps.add({disk});
  dumps.add({disk});
  const std::vector<MergedDisk> disks = dumps.merge();
  ASSERT_EQ(disks.size(), 1u);
  // Without this check an empty track would pass the loop below unseen.
  ASSERT_EQ(disks[0].content.tracks[3].size(), 16u);
  for (const d88::RecordContent& record : disks[0].content.tracks[3]) {
    EXPECT_EQ(record.density, d88::kDensitySingle);
  }
  // Track 4 was left alone, which shows that density is kept by record and not spread over the
  // disk.
  EXPECT_EQ(disks[0].content.tracks[4][0].density, d88::kDensityDouble);
}

std::vector<int> recordOrder(const MergedDisk& disk, int track) {
  std::vector<int> order;
  for (const d88::RecordContent& record : disk.content.tracks[track]) order.push_back(record.r);
  return order;
}

// On track 5 dump 0 has 16 - 2 + 1 = 15 good copies against 16 in dump 1.
TEST(DiskMergeTest, ATrackKeepsTheOrderOfTheDumpWithTheMostGoodCopies) {
  // Dump 0 lacks R 2 and R 3 and holds an R 17 of its own; dump 1 holds R 1..16
  // backwards. Dump 1 has more good copies: its order leads, R 17 follows.
  Disk first = setDisk(0, kSeed);
  applyDamage(first, Damage::kMissing, 5, 2);
  applyDamage(first, Damage::kMissing, 5, 3);
  applyDamage(first, Damage::kExtra, 5, 0);
  Disk second = setDisk(0, kSeed);
  std::reverse(second.tracks[5].begin(), second.tracks[5].end());
  // On track 6 both have every copy good: the earlier dump's order leads.
  std::reverse(first.tracks[6].begin(), first.tracks[6].end());
  Dumps dumps;
  dumps.add({first});
  dumps.add({second});
  const std::vector<MergedDisk> disks = dumps.merge();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(recordOrder(disks[0], 5),
            (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 17}));
  EXPECT_EQ(recordOrder(disks[0], 6),
            (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

  std::vector<std::uint8_t> bytes;
  d88::WriteResult result;
  ASSERT_TRUE(merge::buildImage(disks, &bytes, &result));
  d88::D88Image merged;
  ASSERT_TRUE(merged.openSource(std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())));
  ASSERT_TRUE(merged.selectDisk(0));
  d88::SectorRecord records[20];
  ASSERT_EQ(merged.walkTrack(5, records, 20).records, 17);
  // Every record states its track's record count. The merged track has 17, a number neither dump
  // held (15 and 16), so the count must be written anew.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(records[i].recordCount, 17);
}

// Input 0 holds only B; input 1 holds a disk outside the set, then A, then B. A therefore comes
// from input 1, disk 1, and B from both inputs, at disk 2 in the second. Name and media type
// follow the first source.
TEST(DiskMergeTest, DisksComeInSetOrderFromEveryInputThatHoldsThem) {
  Disk b = setDisk(1, 5);
  b.name = "FIRST B";
  Dumps dumps;
  dumps.add({b});
  Disk a = setDisk(0, 6);
  a.name = "THE A";
  a.mediaType = d88::kMedia2DD;
  dumps.add({setDisk(-1, 7), a, setDisk(1, 5)});
  const std::vector<MergedDisk> disks = dumps.merge();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].row, 0);
  ASSERT_EQ(disks[0].sources.size(), 1u);
  EXPECT_EQ(disks[0].sources[0].input, 1);
  EXPECT_EQ(disks[0].sources[0].disk, 1);
  EXPECT_EQ(disks[0].content.name, "THE A");
  EXPECT_EQ(disks[0].content.mediaType, d88::kMedia2DD);
  EXPECT_EQ(disks[1].row, 1);
  ASSERT_EQ(disks[1].sources.size(), 2u);
  EXPECT_EQ(disks[1].sources[0].input, 0);
  EXPECT_EQ(disks[1].sources[1].input, 1);
  EXPECT_EQ(disks[1].sources[1].disk, 2);
  EXPECT_EQ(disks[1].content.name, "FIRST B");
  EXPECT_TRUE(incompleteFiles(disks[1]).empty());

  Dumps none;
  // An input whose only disk is outside the set yields no merged disk at all, rather than an empty
  // one.
  none.add({setDisk(-1, 1)});
  EXPECT_TRUE(none.merge().empty());
}

TEST(DiskMergeTest, HostileTracksAreBounded) {
  // A track of 100 records: the merge takes the first kMaxRecordsPerTrack.
  Disk longTrack = setDisk(0, kSeed);
  std::vector<d88build::Sector>& sectors = longTrack.tracks[70];
  while (sectors.size() < 100) {
    d88build::Sector extra = sectors.front();
    extra.r = static_cast<std::uint8_t>(sectors.size() % 256);
    // The changed cylinder keeps every ID distinct: the first added record is R 16 like an
    // existing one, but with cylinder 100. None is dropped as a duplicate, so only the limit on
    // records is at work.
    extra.c = static_cast<std::uint8_t>(100 + sectors.size() / 256);
    extra.data.resize(16);
    sectors.push_back(extra);
  }
  Dumps dumps;
  dumps.add({longTrack});
  std::vector<MergedDisk> disks = dumps.merge();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].content.tracks[70].size(),
            static_cast<std::size_t>(merge::kMaxRecordsPerTrack));
  // A single entry is expected for everything past the limit.
  ASSERT_EQ(disks[0].skipped.size(), 1u);
  EXPECT_EQ(disks[0].skipped[0].reason, merge::SkipReason::kPastLimit);
  EXPECT_EQ(disks[0].tooLargeFromTrack, -1);

  // Every track of the table leads to one track of about 1 MiB: the merged
  // disk stops short of its largest size, and still builds.
  Disk huge = setDisk(0, kSeed);
  for (int t = 1; t < 80; ++t) huge.tracks.erase(t);
  // 16 sectors of 65000 bytes make 1,040,000 bytes. Only the copy in track 1 grows; track 0 stays
  // as it was, and the disk is recognised by the label there.
  for (d88build::Sector& s : huge.tracks[1] = huge.tracks[0]) s.data.resize(65000);
  Bytes bytes = d88build::serialiseDisk(huge);
  // The disk is serialised once just to learn where track 1 lands. Table entries are 4 bytes,
  // little-endian, so track 1's is at +4.
  const std::uint32_t track1 = d88::decodeLe32(bytes.data() + d88::kTrackTableOffset + 4);
  for (int t = 2; t < d88::kTrackCount; ++t) huge.trackOffsets[t] = track1;
  Dumps large;
  large.add({huge});
  disks = large.merge();
  ASSERT_EQ(disks.size(), 1u);
  // Also fails on -1, the value for a disk that fits, so it proves the limit was reached, and only
  // after track 2.
  EXPECT_GT(disks[0].tooLargeFromTrack, 2);
  std::vector<std::uint8_t> built;
  d88::WriteResult result;
  EXPECT_TRUE(merge::buildImage(disks, &built, &result));
  EXPECT_LE(built.size(), static_cast<std::size_t>(merge::kMaxMergedDiskSize));
}

}  // namespace
