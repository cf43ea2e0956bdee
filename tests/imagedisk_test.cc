/*
 * Builds ImageDisk files in memory from track descriptions, reads them back through
 * formats::readImageDisk and checks the D88 image and the counts that come out. A test shapes
 * ImdTrack and ImdSector values, d88build::imageDisk turns them into bytes, and listTrack then
 * lists the records of one D88 track, numbered cylinder * 2 + head. Damaged, truncated and
 * out-of-range input has to end in a reason in `stopped`, with what was read before it still
 * present. The tests share no state: each builds its own bytes.
 */
#include "formats/imagedisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/d88_format.h"
#include "testimages/dump_writers.h"
#include "tests/finding_support.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using d88build::ImdSector;
using d88build::ImdTrack;
using testing_support::english;
using testing_support::ListedRecord;
using testing_support::listTrack;

d88::ConvertedDump readBytes(const Bytes& bytes) {
  return formats::readImageDisk(bytes.data(), bytes.size());
}

// Sectors get R 1 upward and 256 bytes each, filled with cylinder * 16 + R cut to one byte:
// cylinder 3, R 2 gives 50, and cylinder 81, R 1 gives 1297, which wraps to 17. A count of 0 gives
// a track without sectors.
ImdTrack plainTrack(int cylinder, int head, int sectors) {
  ImdTrack track;
  track.cylinder = static_cast<std::uint8_t>(cylinder);
  track.head = static_cast<std::uint8_t>(head);
  for (int r = 1; r <= sectors; ++r) {
    ImdSector s;
    s.r = static_cast<std::uint8_t>(r);
    s.data.assign(256, static_cast<std::uint8_t>(cylinder * 16 + r));
    s.data[0] = 0;  // not all one byte
    track.sectors.push_back(s);
  }
  return track;
}

TEST(ImageDiskTest, EveryRecordTypeAndMapGivesItsRecord) {
  struct Case {
    std::uint8_t type;
    bool record;  // type 0 gives none
    bool deleted;
    bool error;
    bool compressed;
  };
  // clang-format off
  const Case cases[] = {
      {0, false, false, false, false},
      {1, true,  false, false, false},
      {2, true,  false, false, true},
      {3, true,  true,  false, false},
      {4, true,  true,  false, true},
      {5, true,  false, true,  false},
      {6, true,  false, true,  true},
      {7, true,  true,  true,  false},
      {8, true,  true,  true,  true},
  };
  // clang-format on
  ImdTrack track;
  track.mode = 2;  // FM, 250 kbps
  track.cylinder = 7;
  track.head = 1;
  track.sizeCode = 0;  // 128 bytes
  track.cylinderMap = true;
  track.headMap = true;
  for (const Case& c : cases) {
    ImdSector s;
    s.type = c.type;
    s.c = static_cast<std::uint8_t>(40 + c.type);  // IDs that differ from the track's
    s.h = c.type % 2;
    s.r = static_cast<std::uint8_t>(0xF0 + c.type);
    // A compressed record stores one byte, 0xA0 here, that must come back as 128; the plain ones
    // hold 128 bytes of their type number. Type 0 is left without data.
    if (c.record)
      s.data = c.compressed ? Bytes{0xA0} : Bytes(128, static_cast<std::uint8_t>(c.type));
    track.sectors.push_back(s);
  }
  const d88::ConvertedDump dump = readBytes(d88build::imageDisk({track}, "a comment\r\n"));
  EXPECT_TRUE(dump.stopped.empty());
  EXPECT_EQ(dump.found.tracks, 1);
  // Nine sectors are written and type 0 has no data, which leaves 8 records. Types 3, 4, 7 and 8
  // are the deleted ones, types 5 to 8 those with a data error.
  EXPECT_EQ(dump.found.sectors, 8);
  EXPECT_EQ(dump.found.unavailable, 1);
  EXPECT_EQ(dump.found.deleted, 4);
  EXPECT_EQ(dump.found.dataErrors, 4);
  EXPECT_EQ(dump.found.comment, "a comment");

  // Track 15 is cylinder 7, head 1 of the track header (7 * 2 + 1): the C and H that the maps give
  // do not move the records to another track.
  const std::vector<ListedRecord> records = listTrack(dump.image, 15);
  ASSERT_EQ(records.size(), 8u);
  // Moves on only for cases that give a record, so type 1 is compared with records[0].
  std::size_t k = 0;
  for (const Case& c : cases) {
    if (!c.record) continue;
    SCOPED_TRACE(static_cast<int>(c.type));
    const ListedRecord& got = records[k++];
    EXPECT_EQ(got.c, 40 + c.type);
    EXPECT_EQ(got.h, c.type % 2);
    EXPECT_EQ(got.r, 0xF0 + c.type);
    EXPECT_EQ(got.n, 0);
    EXPECT_EQ(got.density, d88::kDensitySingle);
    EXPECT_EQ(got.deleted, c.deleted ? d88::kDeletedMark : 0);
    EXPECT_EQ(got.status, c.error ? d88::kStatusDataError : 0);
    EXPECT_EQ(got.data, Bytes(128, c.compressed ? 0xA0 : c.type));
  }
}

TEST(ImageDiskTest, WithoutMapsTheTrackGivesCylinderAndHeadAndMfmIsDoubleDensity) {
  ImdTrack track = plainTrack(3, 0, 2);
  track.mode = 3;           // MFM, 500 kbps
  track.sectors[0].c = 99;  // not written without a map
  const d88::ConvertedDump dump = readBytes(d88build::imageDisk({track}));
  const std::vector<ListedRecord> records = listTrack(dump.image, 6);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].c, 3);
  EXPECT_EQ(records[0].h, 0);
  EXPECT_EQ(records[1].r, 2);
  EXPECT_EQ(records[0].n, 1);
  EXPECT_EQ(records[0].density, d88::kDensityDouble);
  EXPECT_EQ(records[1].data, track.sectors[1].data);
}

TEST(ImageDiskTest, HostileFieldsStopTheReadingWithTheTracksBefore) {
  struct Case {
    const char* what;
    void (*breakTrack)(ImdTrack&);
    const char* reason;
  };
  // The lambdas capture nothing, so they convert to plain function pointers. Each changes the
  // second of three tracks, which the reasons call record 1 because records count from 0. Cylinder
  // 82 is the first out of range: 82 * 2 = 164, and the table ends at track 163.
  const Case cases[] = {
      {"mode 6", [](ImdTrack& t) { t.mode = 6; }, "track record 1: mode 6 is none of 0..5"},
      {"size code 7", [](ImdTrack& t) { t.sizeCode = 7; },
       "track record 1: size code 7 is none of 0..6"},
      {"variable sizes", [](ImdTrack& t) { t.sizeCode = 0xFF; },
       "track record 1: size code 255 is none of 0..6"},
      {"head 2", [](ImdTrack& t) { t.head = 2; },
       "track record 1: cylinder 1 has head 2; a disk has heads 0 and 1"},
      {"cylinder 82", [](ImdTrack& t) { t.cylinder = 82; },
       "track record 1: cylinder 82 lies past the 164 tracks of a D88 disk"},
      {"the first track again", [](ImdTrack& t) { t.cylinder = 0; },
       "track record 1: cylinder 0 head 0 comes a second time"},
      {"record type 9", [](ImdTrack& t) { t.sectors[1].type = 9; },
       "track record 1: sector 1 has record type 9, none of 0..8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImdTrack second = plainTrack(1, 0, 3);
    c.breakTrack(second);
    const d88::ConvertedDump dump =
        readBytes(d88build::imageDisk({plainTrack(0, 0, 3), second, plainTrack(2, 0, 3)}));
    EXPECT_EQ(english(dump.stopped), c.reason);
    EXPECT_EQ(dump.found.tracks, 1);
    EXPECT_EQ(listTrack(dump.image, 0).size(), 3u);
    // Track 4 is cylinder 2, head 0, whose record is intact. It must stay empty because reading
    // ends at the bad record and does not resume after it.
    EXPECT_TRUE(listTrack(dump.image, 4).empty());
  }
}

TEST(ImageDiskTest, EmptyCylindersPastTheTableArePassedOverAndCounted) {
  // As a real dump ends: cylinders 82 and 83 stepped to, with no sectors.
  std::vector<ImdTrack> tracks = {plainTrack(0, 0, 3), plainTrack(81, 1, 3)};
  for (int cylinder : {82, 83}) {
    for (int head : {0, 1}) tracks.push_back(plainTrack(cylinder, head, 0));
  }
  const d88::ConvertedDump dump = readBytes(d88build::imageDisk(tracks));
  EXPECT_TRUE(dump.stopped.empty());
  // Records that are passed over count as tracks too: 2 with sectors and 4 without.
  EXPECT_EQ(dump.found.tracks, 6);
  EXPECT_EQ(dump.found.sectors, 6);
  EXPECT_EQ(english(dump.found.details),
            std::vector<std::string>{
                "4 empty track records past the 164 tracks of a D88 disk passed over "
                "(cylinders 82..83)"});
  EXPECT_EQ(listTrack(dump.image, 163).size(), 3u);

  // A track past the table that holds sectors still stops the reading.
  tracks.push_back(plainTrack(84, 0, 1));
  EXPECT_EQ(english(readBytes(d88build::imageDisk(tracks)).stopped),
            "track record 6: cylinder 84 lies past the 164 tracks of a D88 disk");
}

TEST(ImageDiskTest, EveryTruncationGivesTheWholeSectorsBeforeItAndAReason) {
  ImdTrack compressed = plainTrack(1, 1, 2);
  compressed.cylinderMap = compressed.headMap = true;
  compressed.sectors[0].type = 2;
  compressed.sectors[0].data = {0x55};
  const Bytes whole = d88build::imageDisk({plainTrack(0, 0, 2), compressed}, "note");
  // The position just after the 0x1A byte that ends the comment header; a prefix of this size is
  // an image with no tracks.
  const std::size_t headerEnd =
      static_cast<std::size_t>(std::find(whole.begin(), whole.end(), 0x1A) - whole.begin()) + 1;
  int lastSectors = 0;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const d88::ConvertedDump dump = readBytes(prefix);
    // A longer prefix must not yield fewer sectors than a shorter one.
    EXPECT_GE(dump.found.sectors, lastSectors);
    lastSectors = dump.found.sectors;
    // A prefix that ends between two tracks is a whole image of fewer tracks.
    const bool betweenTracks =
        size == headerEnd || (dump.found.tracks == 1 && dump.found.sectors == 2);
    if (!betweenTracks) {
      EXPECT_FALSE(dump.stopped.empty());
    }
  }
  const d88::ConvertedDump dump = readBytes(whole);
  EXPECT_TRUE(dump.stopped.empty());
  EXPECT_EQ(dump.found.sectors, 4);
  // Track 3 is cylinder 1, head 1; its first sector was stored as the single byte 0x55 and has to
  // come back as 256 of them.
  EXPECT_EQ(listTrack(dump.image, 3)[0].data, Bytes(256, 0x55));
}

// The fourth byte is a space, so "IMD1" fails, and three bytes are too few to decide on.
TEST(ImageDiskTest, TheSignatureIsTheFirstFourBytes) {
  const std::string yes = "IMD 1.18";
  const std::string no = "IMD1.18 ";
  EXPECT_TRUE(formats::looksLikeImageDisk(reinterpret_cast<const std::uint8_t*>(yes.data()), 4));
  EXPECT_FALSE(formats::looksLikeImageDisk(reinterpret_cast<const std::uint8_t*>(yes.data()), 3));
  EXPECT_FALSE(formats::looksLikeImageDisk(reinterpret_cast<const std::uint8_t*>(no.data()), 8));
}

}  // namespace
