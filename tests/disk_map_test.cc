/*
 * Builds D88 images in memory, damages chosen records, and checks what the web page is told about
 * them. Most tests pass serialised bytes through describe(), which writes them to a temporary
 * file, opens it and returns the JSON; small text-search helpers then pull out the verdict, name
 * tables and per-cell arrays. Cells are stored track by track, 16 to a track, so cell() turns a
 * track and sector into an index shared by those arrays. One test bypasses the JSON and compares
 * two ways of computing the same cells, then the file runs taken over them with planFile's.
 */
#include "web/disk_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "testimages/d88_builder.h"
#include "tests/test_support.h"
#include "text/finding.h"

namespace {

using d88build::Bytes;
using testing_support::ScopedTempDir;

// Sector numbers start at 1 and cell indexes at 0, so code that indexes a per-cell array goes
// through cell() rather than multiplying by this itself.
constexpr int kRow = 16;  // cells per track, R 1..16

// The description of an image holding `bytes`.
// The sectors `rebuilt` names are said to be rebuilt by a capture's decoding.
std::string describe(const Bytes& bytes, const std::vector<d88::RebuiltSector>& rebuilt = {}) {
  // Declared before the image, so it is destroyed after it: the directory outlives the object that
  // was opened on a file inside it.
  ScopedTempDir dir;
  const std::string path = dir.file("image.d88");
  testing_support::writeBytes(path, bytes);
  d88::D88Image image;
  // The opening is expected to succeed for an empty or non-D88 file too; those are told apart by
  // the verdict in the description, not by a failed open. ASSERT_ macros need a void function, so
  // a failure here is recorded and the function goes on.
  EXPECT_TRUE(testing_support::openFile(image, path.c_str()));
  return web::describeImage(image, static_cast<std::int64_t>(bytes.size()), {}, nullptr, rebuilt);
}

// The cylinder and head follow from the track: track 45 gives 45 / 2 = 22 and 45 % 2 = 1, the same
// C 22 H 1 that the account of the missing sector spells out below. The size code is fixed at 1,
// as in the cells' "n":1, and the disk defaults to the first in the image.
d88::RebuiltSector rebuiltAt(std::int32_t track, std::uint8_t r, std::int32_t disk = 0) {
  return d88::RebuiltSector{disk,
                            track,
                            static_cast<std::uint8_t>(track / 2),
                            static_cast<std::uint8_t>(track % 2),
                            r,
                            1,
                            text::Finding()};
}

// Takes the text up to the next quote, so it suits only values without escaped quotes. A missing
// key gives "(none)", which no expected verdict equals, so the comparison fails visibly.
std::string verdictOf(const std::string& json) {
  const std::string key = "\"verdict\":\"";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "(none)";
  return json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
}

// The numbers of the array `key` in disk 0's object.
std::vector<int> arrayOf(const std::string& json, const std::string& key) {
  std::vector<int> values;
  // The search starts at "disks" because a key such as "states" also names a table of strings
  // elsewhere in the JSON. If "disks" is absent the inner search gives npos, the outer one then
  // finds nothing, and the result is empty. An empty result can therefore mean a missing key or an
  // empty array, which is why callers assert the size before indexing.
  std::size_t at = json.find("\"" + key + "\":[", json.find("\"disks\":"));
  if (at == std::string::npos) return values;
  at = json.find('[', at) + 1;
  while (at < json.size() && json[at] != ']') {
    std::size_t used = 0;
    // stoi stops at the first character that is not part of the number and reports how many it
    // consumed: for "-1,3" that is 2, which leaves `at` on the comma. An element that is not a
    // number, such as null, would throw.
    values.push_back(std::stoi(json.substr(at), &used));
    at += used;
    if (json[at] == ',') ++at;
  }
  return values;
}

// Track 45, R 3 is cell 45 * 16 + 2 = 722. R must stay within 1..16: R 17 would land on R 1 of the
// next track.
int cell(int track, int r) { return track * kRow + (r - 1); }

// The labelled and unlabelled disks differ only in the set index given to the builder; -1 makes
// one that belongs to no disk of the set. That one is still a D88 image, so its verdict is
// "unrecognised" and not "not-d88".
TEST(DiskMap, TellsWhatKindOfFileItIs) {
  const Bytes labelled = d88build::serialiseImage({testing_support::setDisk(0, 1)});
  const Bytes unlabelled = d88build::serialiseImage({testing_support::setDisk(-1, 1)});
  Bytes wrongMedia = labelled;
  wrongMedia[0x1B] = 0x55;  // a media type no D88 image has
  // No label either: byte 3 of the data of track 0's 16th record, after the
  // 688-byte header and 15 records of a 16-byte header and 256 data bytes.
  wrongMedia[0x2B0 + 15 * (16 + 256) + 16 + 3] ^= 0x01;
  struct Case {
    const char* what;
    Bytes bytes;
    const char* verdict;
  } cases[] = {
      {"empty", {}, "empty"},
      {"shorter than a disk header", Bytes(100, 'x'), "not-d88"},
      {"text", Bytes(3000, 'a'), "not-d88"},
      // Spaces read as a known media type, but the size field runs far past the file.
      {"spaces", Bytes(3000, ' '), "not-d88"},
      {"unknown media type, no label", wrongMedia, "not-d88"},
      {"a disk with no label", unlabelled, "unrecognised"},
      {"disk A", labelled, "recognised"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(verdictOf(describe(c.bytes)), c.verdict);
  }
}

// The names of the string array `key` (the first in the JSON).
std::vector<std::string> namesOf(const std::string& json, const std::string& key) {
  std::vector<std::string> names;
  // The pattern includes the opening quote of the first name, so an array of numbers under the
  // same key is passed over.
  std::size_t at = json.find("\"" + key + "\":[\"");
  if (at == std::string::npos) return names;
  const std::size_t close = json.find(']', at);
  // `at` rests on an opening quote at the top of each round and is moved to the closing quote at
  // the bottom, so the step finds the next opening one. After the last name the search runs past
  // `close`, or gives npos, and the loop ends. A name holding a quote or a closing bracket would
  // break this.
  for (at = json.find('"', json.find('[', at)); at < close; at = json.find('"', at + 1)) {
    const std::size_t stop = json.find('"', at + 1);
    names.push_back(json.substr(at + 1, stop - at - 1));
    at = stop;
  }
  return names;
}

// Disk 0's per-cell array `key`, each value read through the name table `names`.
std::vector<std::string> namedCells(const std::string& json, const std::string& key,
                                    const std::string& names) {
  // The same word may be passed for both arguments: this picks the string table and arrayOf picks
  // the numbers in the disk's object. An index outside the table becomes a marker text, so a wrong
  // value fails a comparison instead of reading past the vector.
  const std::vector<std::string> table = namesOf(json, names);
  std::vector<std::string> out;
  for (int value : arrayOf(json, key)) {
    out.push_back(value >= 0 && static_cast<std::size_t>(value) < table.size()
                      ? table[static_cast<std::size_t>(value)]
                      : "(out of table)");
  }
  return out;
}

// The cells hold indexes into these tables, so the order of the names matters as much as the names
// themselves. "found" has to be index 0 of the lookup ends.
TEST(DiskMap, DescribesTheCellsItDraws) {
  const std::string json = describe(d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  EXPECT_NE(json.find("\"cells\":{\"firstSector\":1,\"lastSector\":16,\"n\":1,\"bytes\":256,"),
            std::string::npos)
      << json.substr(0, 400);
  EXPECT_EQ(namesOf(json, "states"),
            (std::vector<std::string>{"missing", "present", "short", "marked", "rebuilt"}));
  EXPECT_EQ(namesOf(json, "setDisks"), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(namesOf(json, "ends").front(), "found");
}

TEST(DiskMap, EachCellHoldsItsSectorsState) {
  d88build::Disk disk = testing_support::setDisk(0, 7);
  // Renumbering leaves the record in place, so the track still has 16 records but none with R 3.
  d88build::findSector(disk, 45, 3)->r = 78;             // missing
  d88build::findSector(disk, 20, 16)->data.resize(128);  // short
  d88build::findSector(disk, 30, 5)->status = 0xE0;      // read status
  d88build::findSector(disk, 31, 6)->deleted = 0x10;     // deleted-data mark
  // Rebuilt by a capture's decoding: drawn so when the record is good, and
  // only on the disk named.
  const std::string json =
      describe(d88build::serialiseImage({disk}),
               {rebuiltAt(40, 2), rebuiltAt(30, 5), rebuiltAt(45, 3), rebuiltAt(41, 1, 1)});

  // Four sectors were named as rebuilt, but only track 40, R 2 is drawn so. Track 30, R 5 keeps
  // its read error mark, track 45, R 3 stays missing, and the entry for track 41 names disk 1
  // while the image holds only disk 0.
  const std::vector<std::string> states = namedCells(json, "states", "states");
  ASSERT_EQ(states.size(), 80u * kRow) << "80 tracks of 16 sectors";
  const struct {
    int track, r;
    const char* state;
    int bytes, status, deleted;
  } odd[] = {
      {45, 3, "missing", 0, 0, 0},     {20, 16, "short", 128, 0, 0},
      {30, 5, "marked", 256, 0xE0, 0}, {31, 6, "marked", 256, 0, 0x10},
      {40, 2, "rebuilt", 256, 0, 0},
  };
  // Every cell not listed as odd must be "present", so comparing all 1280 also catches damage that
  // spills onto a neighbour.
  std::vector<std::string> expected(states.size(), "present");
  for (const auto& o : odd) expected[static_cast<std::size_t>(cell(o.track, o.r))] = o.state;
  EXPECT_EQ(states, expected);
  const std::vector<int> bytes = arrayOf(json, "bytes");
  // A read status and a deleted-data mark both draw as "marked"; these two arrays tell them apart.
  // arrayOf reads decimal, so 0xE0 must appear in the JSON as 224 and 0x10 as 16.
  const std::vector<int> statuses = arrayOf(json, "statuses");
  const std::vector<int> deleted = arrayOf(json, "deleted");
  ASSERT_EQ(bytes.size(), states.size());
  ASSERT_EQ(statuses.size(), states.size());
  ASSERT_EQ(deleted.size(), states.size());
  for (const auto& o : odd) {
    SCOPED_TRACE("track " + std::to_string(o.track) + " R " + std::to_string(o.r));
    EXPECT_EQ(bytes[static_cast<std::size_t>(cell(o.track, o.r))], o.bytes);
    EXPECT_EQ(statuses[static_cast<std::size_t>(cell(o.track, o.r))], o.status);
    EXPECT_EQ(deleted[static_cast<std::size_t>(cell(o.track, o.r))], o.deleted);
  }
  EXPECT_EQ(bytes[static_cast<std::size_t>(cell(0, 1))], 256);
  // The renumbered sector's lookup walked the whole track of 16 records.
  EXPECT_EQ(namedCells(json, "ends", "ends")[static_cast<std::size_t>(cell(45, 3))],
            "count-reached");
  // Positions count from 0, so 15 is the last of the track's 16 records.
  EXPECT_EQ(arrayOf(json, "positions")[static_cast<std::size_t>(cell(45, 3))], 15);
  // MUS101 (file 3 of disk A) holds the missing sector and stops there.
  EXPECT_EQ(arrayOf(json, "owners")[static_cast<std::size_t>(cell(45, 3))], 3);
  // The 512 bytes read are two sectors of 256, R 1 and R 2; the third, R 3, is the missing one,
  // and the rest of the 1024 bytes is zero-filled.
  EXPECT_NE(
      json.find("{\"name\":\"MUS101\",\"length\":1024,\"read\":512,\"wanted\":1024,"
                "\"state\":\"zero-filled\",\"account\":\"zero-filled after 512 of 1024 "
                "bytes: the disk holds no sector C 22 H 1 R 3 N 1 on track 45: no record "
                "has this ID; the lookup ended at record 15, whose record count is "
                "16\",\"accountJa\":\"1024 バイト中 512 バイトより後をゼロで埋めます: "
                "ディスクにセクター C 22 H 1 R 3 N 1（トラック 45）がありません: この ID "
                "のレコードがありません。検索はレコード 15（レコード数 16）で終わりました\"}"),
      std::string::npos)
      << json.substr(0, 2000);
}

// The cells say what the lookup finds, where a listing of the track shows more.
TEST(DiskMap, CellsFollowTheLookupNotTheListing) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing and
    // convert to it.
    void (*damage)(d88build::Disk&);
    std::vector<std::string> track5;  // the states of R 1..16
    const char* end;                  // the end of R 2's lookup
    int position;                     // and its position
  };
  const std::vector<std::string> allPresent(16, "present");
  // With a count of 1 in the first record, R 1 is matched there, but a lookup of R 2 stops at that
  // same record, position 0, although 15 more records follow.
  std::vector<std::string> onlyFirst(16, "missing");
  onlyFirst[0] = "present";
  std::vector<std::string> firstMarked = allPresent;
  firstMarked[0] = "marked";
  const Case cases[] = {
      {"the first record claims 0 records",
       [](d88build::Disk& d) { d88build::findSector(d, 5, 1)->recordCount = 0; },
       std::vector<std::string>(16, "missing"), "count-zero", 0},
      {"the first record claims 1 record",
       [](d88build::Disk& d) { d88build::findSector(d, 5, 1)->recordCount = 1; }, onlyFirst,
       "count-reached", 0},
      // A marked copy of R 1 after the first: the lookup takes the first.
      {"a marked duplicate after the first",
       [](d88build::Disk& d) {
         // Copied by value, so that the mark goes on the duplicate and the record it came from
         // stays as built.
         d88build::Sector copy = *d88build::findSector(d, 5, 1);
         copy.status = 0xE0;
         d.tracks[5].push_back(copy);
       },
       allPresent, "found", 1},
      // The marked copy first: its mark is the cell's.
      {"a marked duplicate before the first",
       [](d88build::Disk& d) {
         d88build::Sector copy = *d88build::findSector(d, 5, 1);
         copy.deleted = 0x10;
         // Putting the copy in front moves the others along by one, so R 2 is found at position 2
         // where the case above finds it at 1.
         d.tracks[5].insert(d.tracks[5].begin(), copy);
       },
       firstMarked, "found", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d88build::Disk disk = testing_support::setDisk(0, 3);
    c.damage(disk);
    const std::string json = describe(d88build::serialiseImage({disk}));
    const std::vector<std::string> states = namedCells(json, "states", "states");
    ASSERT_EQ(states.size(), 80u * kRow);
    // The range runs from cell 80 up to, but not including, cell 96: the 16 cells of track 5.
    EXPECT_EQ(std::vector<std::string>(states.begin() + cell(5, 1), states.begin() + cell(6, 1)),
              c.track5);
    EXPECT_EQ(namedCells(json, "ends", "ends")[static_cast<std::size_t>(cell(5, 2))], c.end);
    EXPECT_EQ(arrayOf(json, "positions")[static_cast<std::size_t>(cell(5, 2))], c.position);
    // The next track must be untouched by whatever ended the lookups on track 5.
    EXPECT_EQ(states[static_cast<std::size_t>(cell(6, 1))], "present");
  }
}

TEST(DiskMap, CellsBelongToTheFileWhoseRunCoversThem) {
  const std::string json = describe(d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  const std::vector<int> owners = arrayOf(json, "owners");
  ASSERT_EQ(owners.size(), 80u * kRow);
  // DRIVER, file 0: 3072 bytes from track 5, R 1, so R 1..12 of track 5.
  std::vector<int> driver;
  // Collecting every cell owned by file 0, not just checking the expected ones, also catches a run
  // that goes too far. 3072 / 256 = 12 sectors, so the cells are 80 to 91.
  for (std::size_t i = 0; i < owners.size(); ++i) {
    if (owners[i] == 0) driver.push_back(static_cast<int>(i));
  }
  std::vector<int> expected;
  for (int r = 1; r <= 12; ++r) expected.push_back(cell(5, r));
  EXPECT_EQ(driver, expected);
  EXPECT_EQ(owners[static_cast<std::size_t>(cell(0, 16))], -1) << "the label sector is in no file";
  EXPECT_NE(json.find("\"disk\":\"A\""), std::string::npos);
}

// Every track of every disk of `bytes`: its cells from one walk equal their
// lookups one by one, and each file's run over those cells equals planFile's.
// Returns how many runs the cells gave.
int expectWalkAsLookups(const Bytes& bytes) {
  ScopedTempDir dir;
  const std::string path = dir.file("image.d88");
  testing_support::writeBytes(path, bytes);
  d88::D88Image image;
  EXPECT_TRUE(testing_support::openFile(image, path.c_str()));
  // Scratch space allocated once and lent to both the walk and the lookups for every track.
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);
  int runs = 0;
  for (int disk = 0; disk < image.diskCount(); ++disk) {
    // The calls below name a track or a cut but no disk, so they depend on the selection made
    // here. A disk that cannot be selected is skipped.
    if (!diskset::selectSetDisk(image, disk)) continue;
    std::vector<web::TrackCells> rows;
    for (int track = 0; track < d88::kTrackCount; ++track) {
      const web::TrackCells walked =
          web::walkTrackCells(image, track, static_cast<std::int64_t>(bytes.size()), &records);
      const web::TrackCells looked = web::lookUpTrackCells(image, track, &records);
      for (int k = 0; k < web::kCellsPerTrack; ++k) {
        const web::CellLookup& w = walked.cells[static_cast<std::size_t>(k)];
        const web::CellLookup& l = looked.cells[static_cast<std::size_t>(k)];
        EXPECT_TRUE(w == l) << "disk " << disk << " track " << track << " R " << k + 1
                            << ": walked end " << static_cast<int>(w.end) << " at " << w.position
                            << ", " << w.bytes << " bytes; looked up end "
                            << static_cast<int>(l.end) << " at " << l.position << ", " << l.bytes
                            << " bytes";
      }
      // A file's run is taken over the whole disk's cells, so rows are gathered in track order,
      // one for each track, before any cut is tried.
      rows.push_back(walked);
    }
    const diskset::DiskLabel* row = diskset::readLabel(image, buffer.data()).row;
    // Without a known label there is no list of files to compare; the disk's cells have been
    // checked by then, but it adds nothing to the count.
    if (row == nullptr || row->cutList == nullptr) continue;
    diskset::forEachCut(*row->cutList, [&](const diskset::FileCut& cut) {
      const std::optional<web::FileRun> run = web::runOverCells(rows, cut);
      // Returning from the lambda only skips this cut. It is not counted either, so the total
      // tells how many comparisons with planFile took place.
      if (!run) return;
      ++runs;
      const diskset::FilePlan plan =
          diskset::planFile(image, cut, buffer.data(), diskset::kTransferBufferSize);
      // Outcome, bytes read and bytes wanted must all agree, so a run of the right length that
      // ended for a different reason still fails.
      EXPECT_TRUE(*run == (web::FileRun{plan.outcome, plan.run.bytes, plan.wanted}))
          << "disk " << disk << " " << cut.name << ": over the cells " << run->read << " of "
          << run->wanted << ", planFile " << plan.run.bytes << " of " << plan.wanted;
    });
  }
  return runs;
}

TEST(DiskMap, OneWalkATrackAnswersAsTheLookups) {
  const char* label = diskset::kDiskLabels[0].label;
  const Bytes demo =
      d88build::serialiseImage({testing_support::setDisk(0, 1), testing_support::setDisk(1, 2),
                                testing_support::setDisk(3, 4)});
  // One record of each kind of damage the cells tell, and the image cut short
  // inside a record's data and inside a header.
  d88build::Disk damaged = testing_support::setDisk(0, 7);
  d88build::findSector(damaged, 45, 3)->r = 78;
  d88build::findSector(damaged, 20, 16)->data.resize(128);
  d88build::findSector(damaged, 30, 5)->status = 0xE0;
  d88build::findSector(damaged, 31, 6)->deleted = 0x10;
  d88build::findSector(damaged, 5, 1)->recordCount = 0;
  d88build::findSector(damaged, 6, 1)->recordCount = 1;
  // Here the count of 0 is on R 9, so it is met in the middle of a track, not at its first record
  // as on track 5.
  d88build::findSector(damaged, 7, 9)->recordCount = 0;
  d88build::Sector copy = *d88build::findSector(damaged, 8, 2);
  copy.status = 0x10;
  damaged.tracks[8].insert(damaged.tracks[8].begin(), copy);
  damaged.tracks[9].push_back(copy);
  // The copy was taken from track 8 and has already gone onto tracks 8 and 9. With N 2 it now
  // differs in its ID from an ordinary sector, which has N 1, as it goes to the front of track 10.
  copy.n = 2;
  damaged.tracks[10].insert(damaged.tracks[10].begin(), copy);
  // A track with no records at all, so neither way of finding its cells has a first record to
  // start from.
  damaged.tracks[11].clear();
  const Bytes damagedBytes = d88build::serialiseImage({damaged});
  // Disk A's track 40 starts 688 + 40 * 16 * 272 bytes in.
  const std::size_t track40 = 0x2B0 + 40 * 16 * (16 + 256);
  const Bytes inData(damagedBytes.begin(), damagedBytes.begin() + track40 + 4 * 272 + 16 + 100);
  const Bytes inHeader(damagedBytes.begin(), damagedBytes.begin() + track40 + 4 * 272 + 7);
  using d88build::SlowShape;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"three disks of the set", demo},
      {"damaged", damagedBytes},
      {"cut short inside a record's data", inData},
      {"cut short inside a header", inHeader},
      {"hostile, every record claiming 65,535", d88build::slowImage(2, label)},
      {"hostile, a count of 1 after the first",
       d88build::slowImage(2, label, SlowShape::kCountOneAfterFirst)},
      {"64 small hostile disks", d88build::slowImage(64, label, SlowShape::kCountEverywhere, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A count of 0 would mean the run comparison never happened and the test had passed on the
    // cells alone.
    EXPECT_GT(expectWalkAsLookups(c.bytes), 0) << "no file's run was taken over the cells";
  }
}

TEST(DiskMap, TheLabelSectorIsNamed) {
  const std::string json = describe(d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  // The comma in the searched text ends the number, so a value such as 150 would not match.
  EXPECT_NE(json.find("\"label\":15,"), std::string::npos) << "track 0, R 16: cell 15";
}

TEST(DiskMap, NamesAreEscapedForJson) {
  d88build::Disk disk = testing_support::setDisk(-1, 1);
  // The quote needs only JSON's own escape. The backslash and the bytes E9 and 01 are first shown
  // as text such as \x5C, and the backslash of that text is then doubled for JSON; the C after 5C
  // in the expected string is the name's own letter.
  disk.name = "A\"B\\C\xE9\x01";
  const std::string json = describe(d88build::serialiseImage({disk}));
  // As d88info shows it: the backslash too as \x5C.
  EXPECT_NE(json.find(R"("name":"A\"B\\x5CC\\xE9\\x01")"), std::string::npos)
      << json.substr(0, 200);
  // A disk outside the set gives a bare null here, where disk A gives the quoted letter.
  EXPECT_NE(json.find("\"disk\":null"), std::string::npos);
}

}  // namespace
