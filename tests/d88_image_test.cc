/*
 * Checks the D88 disk-image reader against images that a builder assembles from described disks,
 * tracks and sectors. The byte decoders and the builder are checked on their own first, because
 * later expectations rest on them. The usual path is to describe a Disk, serialise it, write it to
 * a scratch file, open that file, select a disk and then look up, list or run over its sectors.
 * Two tests hand the reader an in-memory source instead, to watch where and how often it reads.
 * Opening selects nothing, so a test has to call selectDisk after each open before a read can
 * deliver data.
 */
#include "d88/d88_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"
#include "tests/test_support.h"

namespace {

using d88::D88Image;
using d88::SectorId;
using d88build::Bytes;
using d88build::Disk;
using d88build::Sector;
using testing_support::ScopedTempDir;

// The size of the data is given apart from the size code n, so a test can store more, less or no
// data than the code implies. The record count stays unset, and the builder then stores the number
// of records in the track.
Sector makeSector(int c, int h, int r, int n, std::size_t size, std::uint8_t fill) {
  Sector s;
  s.c = static_cast<std::uint8_t>(c);
  s.h = static_cast<std::uint8_t>(h);
  s.r = static_cast<std::uint8_t>(r);
  s.n = static_cast<std::uint8_t>(n);
  s.data.assign(size, fill);
  return s;
}

// Holds one scratch directory and one reader for the length of a test. Members are destroyed in
// reverse order, so the reader goes before the directory that contains its file.
class D88ImageTest : public ::testing::Test {
 protected:
  // Writes the image and opens it with a fresh reader.
  void openImage(const Bytes& bytes) {
    // The path is the same on each call, so a later image replaces the earlier one, and the same
    // reader object opens it. Tests that loop over cases therefore also rely on an open dropping
    // the state of the previous case.
    testing_support::writeBytes(path(), bytes);
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(testing_support::openFile(image, path().c_str()));
  }
  void openDisks(const std::vector<Disk>& disks) { openImage(d88build::serialiseImage(disks)); }
  std::string path() const { return dir.file("image.d88"); }

  // Refills the buffer with 0xEE and leaves 16 spare bytes behind the maximum, so a caller can see
  // whether anything was written past the delivered bytes. With max 256 the buffer holds 272
  // bytes; a negative max is raised to 0 for the buffer alone and reaches the reader as given.
  // Each call wipes what the previous one read.
  std::int32_t read(std::int32_t track, int c, int h, int r, int n, std::int32_t max) {
    buffer.assign(static_cast<std::size_t>(std::max(max, 0)) + 16, 0xEE);
    return image.readSector(track, c, h, r, n, buffer.data(), max);
  }

  ScopedTempDir dir;
  D88Image image;
  Bytes buffer;
};

// The high bit must not leak into the unsigned forms: FF 80 gives 0x80FF. The signed form reads
// the same four bytes as 0x80FF1234 - 0x100000000 = -0x7F00EDCC.
TEST(LittleEndian, DecodesLowByteFirstWhateverTheHost) {
  const std::uint8_t bytes[] = {0x34, 0x12, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(d88::decodeLe16(bytes), 0x1234);
  EXPECT_EQ(d88::decodeLe16(bytes + 2), 0x80FF);
  EXPECT_EQ(d88::decodeLe32(bytes), 0x80FF1234u);
  EXPECT_EQ(d88::decodeLe32Signed(bytes), -0x7F00EDCC);
  EXPECT_EQ(d88::decodeLe32Signed(bytes + 4), -1);
  const std::uint8_t positive[] = {0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(d88::decodeLe32Signed(positive), 0x7FFFFFFF);
}

// Checks raw offsets without going through the reader, so that a matching mistake in builder and
// reader can't cancel out. The disk is 688 header bytes, 16 record header bytes and 3 data bytes,
// 707 in all or 0x2C3. The track table starts at 0x20 with 4 bytes per entry, which puts track 1's
// entry at 0x24, and the first track's records follow the header at 688 = 0x2B0.
TEST(ImageBuilder, PutsFieldsAtTheFormatsOffsets) {
  Disk disk;
  disk.name = "AB";
  disk.mediaType = 0x20;
  disk.tracks[1] = {makeSector(0, 1, 7, 1, 3, 0x5A)};
  const Bytes bytes = d88build::serialiseDisk(disk);
  ASSERT_EQ(bytes.size(), 688u + 16u + 3u);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[0x1B], 0x20);               // media type
  EXPECT_EQ(bytes[0x1C], (688 + 19) & 0xFF);  // disk size, low byte
  EXPECT_EQ(bytes[0x1D], (688 + 19) >> 8);
  EXPECT_EQ(bytes[0x24], 0xB0);  // track 1 starts at 0x2B0
  EXPECT_EQ(bytes[0x25], 0x02);
  EXPECT_EQ(bytes[0x2B0 + 2], 7);      // R
  EXPECT_EQ(bytes[0x2B0 + 4], 1);      // one record in the track
  EXPECT_EQ(bytes[0x2B0 + 14], 3);     // data size
  EXPECT_EQ(bytes[0x2B0 + 16], 0x5A);  // data
}

// The reader uses -1 for "no disk" in both the index and the media type, because 0 is a valid
// value for each. Reads and listings answer 0 instead of failing loudly.
TEST_F(D88ImageTest, FreshReaderHasItsDefaultsAndReadsNothing) {
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_EQ(image.currentDisk(), -1);
  EXPECT_EQ(image.mediaType(), -1);
  EXPECT_STREQ(image.diskName(), "");
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 0);
  SectorId ids[4];
  EXPECT_EQ(image.listSectorIds(0, ids, sizeof ids), 0);
}

TEST_F(D88ImageTest, OpenFailsOnPathsThatCannotBeRead) {
  // A missing file, an empty path and a directory each go to a reader of their own, so no case can
  // pass on state left by another.
  for (const std::string& bad : {dir.file("missing.d88"), std::string(""), dir.path().string()}) {
    SCOPED_TRACE(bad);
    D88Image fresh;
    EXPECT_FALSE(testing_support::openFile(fresh, bad.c_str()));
    EXPECT_EQ(fresh.diskCount(), 0);
    EXPECT_FALSE(fresh.selectDisk(0));
  }
}

// Disks with the name "D<k>" and a size field as given, one byte of data each.
std::vector<Disk> namedDisks(const std::vector<std::uint32_t>& sizes) {
  std::vector<Disk> disks;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    Disk disk;
    disk.name = "D" + std::to_string(k);
    // 0xFFFFFFFF means "leave the size field unset", and the builder then stores the real size.
    // These disks have no tracks, so that is the bare header of 688 bytes.
    if (sizes[k] != 0xFFFFFFFF) disk.sizeField = sizes[k];
    disks.push_back(disk);
  }
  return disks;
}

// The walk counts a disk when a whole header can be read at the current offset, then moves on by
// that header's size field. The field alone decides where the next header is sought, even when it
// disagrees with the data.
TEST_F(D88ImageTest, OpenWalksDiskHeadersByTheirSizeFields) {
  constexpr std::uint32_t kActual = 0xFFFFFFFF;  // the disk's real size
  struct Case {
    const char* what;
    Bytes image;
    std::int32_t disks;
    std::vector<std::string> names;  // of the first disks, by select
  };
  Bytes twoAndAHalf = d88build::serialiseImage(namedDisks({kActual, kActual}));
  // 687 bytes is one short of a header, so the tail must not count as a third disk.
  twoAndAHalf.resize(twoAndAHalf.size() + 687, 0);
  // A size of 0 keeps the walk on the same header until the limit of 64 disks stops it, which is
  // why D1 repeats from index 1 on. 0x80000000 is negative as a signed 32-bit value and ends the
  // walk after the disk that carries it. In the overflow case the second disk stands at 688, and
  // 688 + 0x7FFFFF00 = 0x800001B0 no longer fits in 31 bits, so the third disk is never reached.
  const Case cases[] = {
      {"empty file", Bytes(), 0, {}},
      {"shorter than a header", Bytes(687, 0), 0, {}},
      {"one header of size 0 repeats", Bytes(688, 0), 64, {"", ""}},
      {"three disks",
       d88build::serialiseImage(namedDisks({kActual, kActual, kActual})),
       3,
       {"D0", "D1", "D2"}},
      {"a partial header after two disks", twoAndAHalf, 2, {"D0", "D1"}},
      {"size 0 on the second disk",
       d88build::serialiseImage(namedDisks({kActual, 0, kActual})),
       64,
       {"D0", "D1", "D1", "D1"}},
      {"size past the end of the file", d88build::serialiseImage(namedDisks({100000})), 1, {"D0"}},
      {"size of 0x80000000 ends the walk",
       d88build::serialiseImage(namedDisks({0x80000000u, kActual})),
       1,
       {"D0"}},
      {"a sum past 0x7FFFFFFF ends the walk",
       d88build::serialiseImage(namedDisks({688, 0x7FFFFF00u, kActual})),
       2,
       {"D0", "D1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openImage(c.image);
    EXPECT_EQ(image.diskCount(), c.disks);
    // The names cover just the first few disks, so a case may list fewer names than it has disks.
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      ASSERT_TRUE(image.selectDisk(static_cast<std::int32_t>(k)));
      EXPECT_EQ(image.diskName(), c.names[k]);
    }
  }
}

// With 70 disks in the file the first 64 are kept in file order: index 63 is still D63, and index
// 64 is refused although a header stands there.
TEST_F(D88ImageTest, OpenListsAtMost64Disks) {
  std::vector<std::uint32_t> sizes(70, 0xFFFFFFFF);
  openDisks(namedDisks(sizes));
  EXPECT_EQ(image.diskCount(), 64);
  ASSERT_TRUE(image.selectDisk(63));
  EXPECT_STREQ(image.diskName(), "D63");
  EXPECT_FALSE(image.selectDisk(64));
}

TEST_F(D88ImageTest, SelectLoadsHeaderFields) {
  std::vector<Disk> disks = namedDisks({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  disks[0].name =
      "SIXTEEN-CHARS-AB"
      "CD";  // runs on past the 16-byte name field
  disks[0].mediaType = 0x10;
  // The explicit length of 10 keeps the NUL and the bytes after it in the string; without it the
  // literal would stop at SHORT and the test would not show that the reader ends the name at the
  // NUL.
  disks[1].name = std::string("SHORT\0JUNK", 10);
  // 0xFF has to come back as 255. Read as a signed byte it would be -1, the value that means no
  // disk is selected.
  disks[2].mediaType = 0xFF;
  openDisks(disks);
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(image.currentDisk(), 0);
  EXPECT_STREQ(image.diskName(), "SIXTEEN-CHARS-AB");
  EXPECT_EQ(image.mediaType(), 0x10);
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_EQ(image.currentDisk(), 1);
  EXPECT_STREQ(image.diskName(), "SHORT");
  ASSERT_TRUE(image.selectDisk(2));
  EXPECT_EQ(image.mediaType(), 0xFF);
}

// A refused select does not fall back to the disk selected before it; it clears the selection, the
// name and the media type, and later reads give 0.
TEST_F(D88ImageTest, RefusedSelectLeavesNoDiskToReadFrom) {
  Disk disk;
  disk.name = "ONE";
  disk.mediaType = 0x20;
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x11)};
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  ASSERT_EQ(read(0, 0, 0, 1, 1, 256), 256);
  // The indices are one below the range, one past the last disk and far outside. Only the first
  // pass starts from a selected disk; the later ones check that a refusal on top of a refusal
  // changes nothing.
  for (std::int32_t index : {-1, 1, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(image.selectDisk(index));
    EXPECT_EQ(image.currentDisk(), -1);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 0);
    SectorId ids[4];
    EXPECT_EQ(image.listSectorIds(0, ids, sizeof ids), 0);
  }
}

TEST_F(D88ImageTest, SelectRefusesAHeaderThatNoLongerReadsWhole) {
  std::vector<Disk> disks = namedDisks({0xFFFFFFFF, 0xFFFFFFFF});
  Bytes bytes = d88build::serialiseImage(disks);
  openImage(bytes);
  ASSERT_EQ(image.diskCount(), 2);
  // 788 bytes hold the first header whole and 100 bytes of the second. The count of 2 was taken at
  // open, so selectDisk has to notice the loss itself when it reads the header from the file.
  bytes.resize(688 + 100);  // the file shrinks after open
  testing_support::writeBytes(path(), bytes);
  EXPECT_TRUE(image.selectDisk(0));
  EXPECT_FALSE(image.selectDisk(1));
  EXPECT_EQ(image.currentDisk(), -1);
  EXPECT_STREQ(image.diskName(), "");
}

// Unlike a refused select, which empties the name, a close leaves the last name readable while the
// index, the media type and the disk count are reset.
TEST_F(D88ImageTest, CloseKeepsTheLastNameButReadsNothing) {
  Disk disk;
  disk.name = "KEPT";
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x11)};
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  image.close();
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_EQ(image.currentDisk(), -1);
  EXPECT_EQ(image.mediaType(), -1);
  EXPECT_STREQ(image.diskName(), "KEPT");
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 0);
  // Nothing is asserted here; the call has to return without harm when there is no open file.
  image.close();  // closing a closed reader
}

TEST_F(D88ImageTest, ReopenDropsTheEarlierSelection) {
  Disk disk;
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x11)};
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  const std::string other = dir.file("other.d88");
  testing_support::writeBytes(other, d88build::serialiseImage({disk, disk}));
  ASSERT_TRUE(testing_support::openFile(image, other.c_str()));
  EXPECT_EQ(image.diskCount(), 2);
  // Opening another file must not carry over index 0, even though that index would be valid in the
  // new file as well.
  EXPECT_EQ(image.currentDisk(), -1);
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 0);  // no disk selected yet
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 256);
  // A failed open also gives up the file that was open before, so the two disks of the other image
  // are gone afterwards.
  EXPECT_FALSE(testing_support::openFile(image, dir.file("missing").c_str()));
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_FALSE(image.selectDisk(0));
  // A selection kept through a close is dropped by the next open too.
  ASSERT_TRUE(testing_support::openFile(image, other.c_str()));
  ASSERT_TRUE(image.selectDisk(0));
  image.close();
  ASSERT_TRUE(testing_support::openFile(image, other.c_str()));
  EXPECT_STREQ(image.diskName(), "");
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 0);
}

// The guard works in steps: the index must lie in 0..163, the table entry must not be 0, and the
// offset, taken as signed, must be neither negative nor greater than the disk size.
TEST_F(D88ImageTest, TrackGuardRefusesTracksOutsideTheDisk) {
  struct Case {
    const char* what;
    std::int32_t track;
    std::optional<std::uint32_t> offset;  // track-table entry of track 1
    std::int32_t expected;
  };
  // Track 1 holds one 256-byte sector R 1 right after the header, at offset 688.
  const std::uint32_t diskSize = 688 + 16 + 256;
  // An entry of 0 means an absent track, so it is refused rather than read from the disk's first
  // byte. The disk size here is 688 + 16 + 256 = 960, so the last case uses 961; the next test
  // covers an offset equal to the size.
  const Case cases[] = {
      {"track as laid out", 1, std::nullopt, 256},
      {"negative track index", -1, std::nullopt, 0},
      {"track index 164", 164, std::nullopt, 0},
      {"absent track", 2, std::nullopt, 0},
      {"offset 0 with a record at offset 0", 1, 0u, 0},
      {"negative offset", 1, 0x80000000u, 0},
      {"offset past the disk size", 1, diskSize + 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    disk.tracks[1] = {makeSector(0, 1, 1, 1, 256, 0x22)};
    if (c.offset) disk.trackOffsets[1] = *c.offset;
    openDisks({disk});
    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_EQ(read(c.track, 0, 1, 1, 1, 256), c.expected);
  }
}

TEST_F(D88ImageTest, TrackAtExactlyTheDiskSizeIsReadAsItStands) {
  // The size field says the disk ends where track 0's records begin.
  Disk disk;
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x33)};
  // Size and track offset are both 688, and the guard refuses only offsets greater than the size.
  // The size field also does not limit the data: the 256 bytes behind it are delivered in full.
  disk.sizeField = 688;
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 256);
  EXPECT_EQ(buffer[255], 0x33);
}

// A record matches when C, H, R and N are all equal, and the first match in file order wins. The
// bytes delivered are the smaller of the record's data size and the maximum, whatever the size
// code says.
TEST_F(D88ImageTest, ReadSectorFindsTheFirstRecordWithTheWholeId) {
  Disk disk;
  disk.tracks[3] = {
      makeSector(1, 1, 5, 1, 256, 0xA1),   // physical order need not follow R
      makeSector(1, 1, 2, 1, 1024, 0xA2),  // more data than its size code says
      makeSector(1, 1, 2, 1, 256, 0xA3),   // same ID again: never found
      makeSector(9, 0, 7, 2, 0, 0xA4),     // no data
      makeSector(1, 1, 6, 0, 128, 0xA5),
  };
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  struct Case {
    const char* what;
    int c, h, r, n;
    std::int32_t max, expected;
    std::uint8_t fill;
  };
  // The last three cases would match if the arguments were cut to a byte first: 257 becomes 1, 261
  // becomes 5 and -255 becomes 1. They must be compared as full integers. A match without data
  // gives 0, the same as no match; lookUpSector is the call that tells them apart.
  const Case cases[] = {
      {"first record", 1, 1, 5, 1, 256, 256, 0xA1},
      {"first of two equal IDs", 1, 1, 2, 1, 2000, 1024, 0xA2},
      {"lowered to the maximum", 1, 1, 2, 1, 256, 256, 0xA2},
      {"maximum above the data size", 1, 1, 5, 1, 1024, 256, 0xA1},
      {"N 0 sector", 1, 1, 6, 0, 256, 128, 0xA5},
      {"maximum of 0", 1, 1, 5, 1, 0, 0, 0},
      {"matching record without data", 9, 0, 7, 2, 256, 0, 0},
      {"C differs", 0, 1, 5, 1, 256, 0, 0},
      {"H differs", 1, 0, 5, 1, 256, 0, 0},
      {"N differs", 1, 1, 5, 2, 256, 0, 0},
      {"R absent", 1, 1, 9, 1, 256, 0, 0},
      {"C outside a byte", 257, 1, 5, 1, 256, 0, 0},
      {"R outside a byte", 1, 1, 5 + 256, 1, 256, 0, 0},
      {"negative H", 1, -255, 5, 1, 256, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(3, c.c, c.h, c.r, c.n, c.max), c.expected);
    for (std::int32_t i = 0; i < c.expected; ++i) ASSERT_EQ(buffer[i], c.fill) << i;
    // Nothing is written past what was delivered.
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.expected)], 0xEE);
  }
}

// After a record fails to match, the walk ends if its position plus one equals the count stored in
// that same record. With counts {3, 2, 3} the record at position 1 says 2, so R 3 is never
// reached. A count of 0 ends the walk before the ID is compared, so even R 1 is not found in the
// first record.
TEST_F(D88ImageTest, RecordCountOfTheRecordJustReadEndsTheLookup) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> counts;  // stored in records R 1, 2, 3
    std::int32_t r;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"counts as stored", {3, 3, 3}, 3, 256},
      {"first record says 1", {1, 3, 3}, 2, 0},
      {"second record says 2", {3, 2, 3}, 3, 0},
      {"first record says 0, its own ID unread", {0, 3, 3}, 1, 0},
      {"a later count of 0", {3, 0, 3}, 3, 0},
      {"a large count walks on into the next track", {3, 3, 9}, 4, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    for (int r = 1; r <= 3; ++r) {
      disk.tracks[0].push_back(makeSector(0, 0, r, 1, 256, static_cast<std::uint8_t>(r)));
      disk.tracks[0].back().recordCount = c.counts[static_cast<std::size_t>(r - 1)];
    }
    // Track 1's records follow directly behind track 0's and carry the same C and H. With a count
    // of 9 in the third record, 2 + 1 is not 9, so the walk steps over the track border and finds
    // R 4 at position 3.
    disk.tracks[1] = {makeSector(0, 0, 4, 1, 256, 4)};
    openDisks({disk});
    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_EQ(read(0, 0, 0, c.r, 1, 256), c.expected);
  }
}

TEST_F(D88ImageTest, DataCutOffByTheEndOfTheFileCountsOnlyWhatArrived) {
  Disk disk;
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x44)};
  Bytes bytes = d88build::serialiseDisk(disk);
  // Cutting 56 bytes off the end leaves 200 of the last sector's 256 bytes; the record header
  // still claims 256.
  bytes.resize(bytes.size() - 56);
  openImage(bytes);
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(read(0, 0, 0, 1, 1, 256), 200);
  EXPECT_EQ(buffer[199], 0x44);
  EXPECT_EQ(buffer[200], 0xEE);
}

TEST_F(D88ImageTest, TruncatedImagesNeverDeliverMoreThanTheWhole) {
  Disk disk;
  disk.tracks[0] = {makeSector(0, 0, 1, 1, 256, 0x55), makeSector(0, 0, 2, 1, 256, 0x66)};
  const Bytes whole = d88build::serialiseDisk(disk);
  // The whole image has 688 + 2 * (16 + 256) = 1232 bytes, which is 176 * 7, so the last step
  // opens it uncut.
  for (std::size_t size = 0; size <= whole.size(); size += 7) {
    SCOPED_TRACE(size);
    openImage(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    const bool selected = image.selectDisk(0).done;
    EXPECT_EQ(selected, size >= 688);
    const std::int64_t second = 688 + 2 * 16 + 256;  // where R 2's data begins
    // R 2's data starts at 976. An image of 980 bytes therefore yields 4 bytes, one of 976 or
    // fewer yields none, and the full image yields 256.
    const std::int64_t expected = std::max<std::int64_t>(
        0, std::min<std::int64_t>(256, static_cast<std::int64_t>(size) - second));
    EXPECT_EQ(read(0, 0, 0, 2, 1, 256), expected);
  }
}

TEST_F(D88ImageTest, ListSectorIdsGivesIdsInFileOrder) {
  Disk disk;
  disk.tracks[2] = {makeSector(1, 0, 3, 1, 256, 0), makeSector(1, 0, 1, 1, 128, 0),
                    makeSector(7, 9, 2, 3, 0, 0)};
  disk.tracks[4] = {makeSector(2, 0, 1, 1, 16, 0), makeSector(2, 0, 2, 1, 16, 0)};
  // A lookup would stop at this record, but the listing goes on. It uses the other rule alone: the
  // second record, at position 1, says 2, and 1 + 1 = 2 ends the listing after two entries.
  disk.tracks[4][0].recordCount = 0;  // listed, and does not end the listing
  disk.tracks[4][1].recordCount = 2;
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  struct Case {
    const char* what;
    // The room is given and the result returned in bytes, 4 per ID. Room for 10 bytes takes two
    // whole entries, 8 bytes, and never half of one.
    std::int32_t track, bufferBytes, expected;
  };
  const Case cases[] = {
      {"whole track", 2, 64, 12},          {"room for two and a half", 2, 10, 8},
      {"room for less than one", 2, 3, 0}, {"a record count of 0", 4, 64, 8},
      {"absent track", 3, 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectorId ids[16];
    std::memset(ids, 0xEE, sizeof ids);
    ASSERT_EQ(image.listSectorIds(c.track, ids, c.bufferBytes), c.expected);
    // The expected byte count divided by 4 is the index of the first entry that must still hold
    // the 0xEE filling.
    EXPECT_EQ(ids[c.expected / 4].c, 0xEE);  // nothing past the entries written
  }
  SectorId ids[3];
  ASSERT_EQ(image.listSectorIds(2, ids, sizeof ids), 12);
  EXPECT_EQ(ids[0].r, 3);
  EXPECT_EQ(ids[1].r, 1);
  EXPECT_EQ(ids[2].c, 7);
  EXPECT_EQ(ids[2].h, 9);
  EXPECT_EQ(ids[2].r, 2);
  EXPECT_EQ(ids[2].n, 3);
}

TEST_F(D88ImageTest, ListSectorRecordsReportsWholeHeaders) {
  Disk disk;
  disk.tracks[1] = {makeSector(3, 1, 9, 2, 100, 0), makeSector(3, 1, 10, 1, 0, 0)};
  disk.tracks[1][0].status = 0xB0;
  disk.tracks[1][0].deleted = 0x10;
  disk.tracks[1][1].recordCount = 2;
  std::vector<Disk> disks = {disk, disk};
  disks[0].sizeField = 5000;  // the second disk starts at offset 5000
  Bytes bytes = d88build::serialiseDisk(disks[0]);
  // The first disk's own data ends well before 5000, and the padding brings the second header to
  // the place where the size field sends the walk.
  bytes.resize(5000, 0);
  const Bytes second = d88build::serialiseDisk(disks[1]);
  bytes.insert(bytes.end(), second.begin(), second.end());
  openImage(bytes);
  EXPECT_EQ(image.diskOffset(0), 0);
  EXPECT_EQ(image.diskOffset(1), 5000);
  EXPECT_EQ(image.diskOffset(2), -1);
  EXPECT_EQ(image.diskOffset(-1), -1);
  ASSERT_TRUE(image.selectDisk(1));
  EXPECT_EQ(image.diskSize(), static_cast<std::int32_t>(second.size()));
  d88::SectorRecord records[4];
  ASSERT_EQ(image.listSectorRecords(1, records, 4).records, 2);
  EXPECT_EQ(records[0].id.r, 9);
  EXPECT_EQ(records[0].id.n, 2);
  EXPECT_EQ(records[0].recordCount, 2);
  EXPECT_EQ(records[0].status, 0xB0);
  EXPECT_EQ(records[0].deleted, 0x10);
  EXPECT_EQ(records[0].dataSize, 100);
  EXPECT_EQ(records[1].id.r, 10);
  EXPECT_EQ(records[1].status, 0);
  EXPECT_EQ(records[1].dataSize, 0);
  // Here the room is counted in records, not bytes, and a smaller room also lowers the number
  // returned.
  EXPECT_EQ(image.listSectorRecords(1, records, 1).records, 1);
  EXPECT_EQ(image.listSectorRecords(1, records, 0).records, 0);
  EXPECT_EQ(image.listSectorRecords(2, records, 4).records, 0);
  EXPECT_FALSE(image.selectDisk(2));
  EXPECT_EQ(image.diskSize(), 0);
}

TEST_F(D88ImageTest, RealImagesOpenAsOneDisk) {
  const std::filesystem::path fixtures = testing_support::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << testing_support::noFixtures();
  for (const testing_support::RealImage& c : testing_support::kRealImages) {
    SCOPED_TRACE(c.file);
    D88Image real;
    ASSERT_TRUE(testing_support::openFile(real, (fixtures / c.file).string().c_str()));
    EXPECT_EQ(real.diskCount(), 1);
    ASSERT_TRUE(real.selectDisk(0));
    EXPECT_STREQ(real.diskName(), c.name);
    EXPECT_EQ(real.mediaType(), 0x00);
    // 80 tracks of 16 sectors R 1..16, N 1, 256 bytes, t = 2C + H.
    for (std::int32_t t = 0; t < 80; ++t) {
      // Room for 17 entries shows that the listing ends after 16 by itself; with room for 16 the
      // end of the buffer could hide a longer one.
      SectorId ids[17];
      ASSERT_EQ(real.listSectorIds(t, ids, sizeof ids), 64) << t;
      Bytes data(256);
      ASSERT_EQ(real.readSector(t, t / 2, t % 2, 16, 1, data.data(), 256), 256) << t;
    }
    EXPECT_EQ(real.listSectorIds(80, nullptr, 0), 0);
  }
}

// Runs over a disk in the set's layout, with all 164 tracks present.
class ReadSectorsTest : public D88ImageTest {
 public:
  // The bytes a run should deliver: `bytes` of each (track, R) in turn.
  struct Piece {
    int track, r, bytes;
  };

 protected:
  // Builds the expected bytes from the in-memory disk, not through the reader. The result of
  // findSector is used unchecked, so each piece must name a sector that is present and holds at
  // least the bytes asked for.
  Bytes expectedRun(const Disk& disk, const std::vector<Piece>& pieces) {
    Bytes out;
    for (const Piece& p : pieces) {
      const Sector* s = d88build::findSector(disk, p.track, p.r);
      out.insert(out.end(), s->data.begin(), s->data.begin() + p.bytes);
    }
    return out;
  }
};

// Both ends are included, and a first R above the last gives an empty list.
std::vector<ReadSectorsTest::Piece> wholeSectors(int track, int firstR, int lastR) {
  std::vector<ReadSectorsTest::Piece> pieces;
  for (int r = firstR; r <= lastR; ++r) pieces.push_back({track, r, 256});
  return pieces;
}

template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A run goes from the last sector of the range to the first sector of the next track, which is
// head 1 of the same cylinder or head 0 of the next. It ends at the first sector that is missing
// or shorter than its piece, and such a sector adds nothing to the count.
TEST_F(ReadSectorsTest, WalksSectorsHeadsAndCylinders) {
  struct Case {
    const char* what;
    void (*damage)(Disk&);
    std::int32_t first, last;  // sector range
    std::int32_t track, c, h, r, n, length;
    std::vector<Piece> pieces;  // what lands in the buffer and is counted
  };
  auto none = [](Disk&) {};
  // Worked lengths: 24 sectors from track 44 R 11 are 6 + 16 + 2 over three tracks, and 600 bytes
  // are 256 + 256 + 88. A start above the last sector never equals it, so R 10 with a range of
  // 1..4 counts up until R 14 is missing. Size code 0 finds nothing because the sectors carry N 1.
  // Size code 24 would mean 128 << 24 = 2^31 bytes, more than a signed 32-bit value holds.
  const Case cases[] = {
      {"within a track", none, 1, 16, 5, 2, 1, 1, 1, 3072, wholeSectors(5, 1, 12)},
      {"to the end of a track and no further", none, 1, 16, 27, 13, 1, 14, 1, 768,
       wholeSectors(27, 14, 16)},
      {"head 0 to head 1 to the next cylinder", none, 1, 16, 44, 22, 0, 11, 1, 24 * 256,
       join(join(wholeSectors(44, 11, 16), wholeSectors(45, 1, 16)), wholeSectors(46, 1, 2))},
      {"a length that ends inside a sector",
       none,
       1,
       16,
       7,
       3,
       1,
       15,
       1,
       600,
       {{7, 15, 256}, {7, 16, 256}, {8, 1, 88}}},
      {"a missing sector ends the run", [](Disk& d) { d88build::findSector(d, 10, 4)->r = 99; }, 1,
       16, 10, 5, 0, 1, 1, 8 * 256, wholeSectors(10, 1, 3)},
      {"a sector shorter than its piece ends the run",
       [](Disk& d) { d88build::findSector(d, 10, 4)->data.resize(128); }, 1, 16, 10, 5, 0, 1, 1,
       8 * 256, wholeSectors(10, 1, 3)},
      {"a sector longer than its piece gives its first bytes",
       [](Disk& d) { d88build::findSector(d, 10, 2)->data.resize(1024, 0x77); }, 1, 16, 10, 5, 0, 1,
       1, 3 * 256, wholeSectors(10, 1, 3)},
      {"the end of the track table", none, 1, 16, 163, 81, 1, 15, 1, 4 * 256,
       wholeSectors(163, 15, 16)},
      {"a last sector below the start never wraps",
       [](Disk& d) { d88build::findSector(d, 12, 14)->r = 99; }, 1, 4, 12, 6, 0, 10, 1, 16 * 256,
       wholeSectors(12, 10, 13)},
      {"a first sector that is missing", none, 1, 16, 12, 6, 0, 17, 1, 256, {}},
      {"a first piece that is short",
       [](Disk& d) { d88build::findSector(d, 12, 1)->data.resize(100); },
       1,
       16,
       12,
       6,
       0,
       1,
       1,
       512,
       {}},
      {"a length of 0", none, 1, 16, 12, 6, 0, 1, 1, 0, {}},
      {"a negative length", none, 1, 16, 12, 6, 0, 1, 1, -256, {}},
      {"a range of 3..5 wraps to R 3", none, 3, 5, 20, 10, 0, 4, 1, 5 * 256,
       join(wholeSectors(20, 4, 5), wholeSectors(21, 3, 5))},
      {"a size code of 0 asks for 128-byte pieces", none, 1, 16, 20, 10, 0, 1, 0, 256, {}},
      {"a negative size code", none, 1, 16, 20, 10, 0, 1, -1, 256, {}},
      {"a size code past 32 bits", none, 1, 16, 20, 10, 0, 1, 24, 256, {}},
      {"a size code far past 32 bits", none, 1, 16, 20, 10, 0, 1, 200, 256, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk = d88build::standardDisk(3, d88::kTrackCount);
    c.damage(disk);
    openDisks({disk});
    ASSERT_TRUE(image.selectDisk(0));
    // The reader is shared by the cases, so the range is set anew for each one.
    image.setSectorRange(c.first, c.last);
    // The expectation is taken from the disk after the damage. For the sector enlarged to 1024
    // bytes this gives its first 256 bytes, which the resize left unchanged.
    const Bytes expected = expectedRun(disk, c.pieces);
    const std::size_t room = static_cast<std::size_t>(std::max(c.length, 0));
    Bytes out(room + 16, 0);
    const std::int32_t got = image.readSectors(c.track, c.c, c.h, c.r, c.n, out.data(), c.length);
    ASSERT_EQ(got, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + got), expected)
        << testing_support::hex(Bytes(out.begin(), out.begin() + got));
    // The buffer starts as zeros, and the byte right behind the requested length must still be 0.
    EXPECT_EQ(out[room], 0) << "written past the length";
  }
}

TEST_F(ReadSectorsTest, ShuffledRecordsAreFoundById) {
  Disk disk = d88build::standardDisk(4, 50);
  // The copy is taken before the shuffle and serves as the reference. Reversing and then swapping
  // two records leaves a physical order that follows R neither upwards nor downwards.
  const Disk ordered = disk;
  for (auto& [index, sectors] : disk.tracks) {
    std::reverse(sectors.begin(), sectors.end());
    std::swap(sectors[3], sectors[11]);
  }
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  Bytes out(57344);
  // 57344 bytes are 14 tracks of 16 * 256, tracks 31 to 44. No sector range is set, so this also
  // depends on the default range running from 1 to 16.
  ASSERT_EQ(image.readSectors(31, 15, 1, 1, 1, out.data(), 57344), 57344);
  std::vector<Piece> pieces;
  for (int t = 31; t <= 44; ++t) pieces = join(pieces, wholeSectors(t, 1, 16));
  EXPECT_EQ(out, expectedRun(ordered, pieces));
}

TEST_F(D88ImageTest, LongWalksFindTheirSectorsAndStopAtTheirCountOrBound) {
  using d88build::SlowShape;
  // Both shapes make a lookup that starts at track 0 run on through later tracks, so C 26 is found
  // from there although its sectors belong to track 52. They differ in the stored counts and so in
  // what can end a walk that finds nothing.
  for (SlowShape shape : {SlowShape::kCountEverywhere, SlowShape::kCountOneAfterFirst}) {
    SCOPED_TRACE(shape == SlowShape::kCountEverywhere ? "count everywhere"
                                                      : "count 1 after the first");
    openImage(d88build::slowImage(64, "a label of forty-four bytes for the slow one", shape));
    ASSERT_EQ(image.diskCount(), 64);
    for (std::int32_t disk : {0, 1, 63}) {
      SCOPED_TRACE(disk);
      ASSERT_TRUE(image.selectDisk(disk));
      // The last real record stands about 65,000 records into the walk.
      EXPECT_EQ(read(53, 26, 0, 16, 1, 256), 0) << "only tracks 0..52 are laid out";
      EXPECT_EQ(read(0, 27, 0, 1, 1, 256), 0) << "a sector the run lacks";
      EXPECT_EQ(read(0, 26, 0, 16, 1, 256), 256);
      EXPECT_EQ(read(0, 0, 0, 16, 1, 256), 256);
      // The label stands 3 bytes into the sector, so this shows that the data belongs to the right
      // image and not merely that 256 bytes arrived.
      EXPECT_EQ(std::memcmp(buffer.data() + 3, "a label of forty-four", 21), 0);
      Bytes out(57344);
      EXPECT_EQ(image.readSectors(31, 15, 1, 1, 1, out.data(), 57344), 57344);
      // Past the run, the file ends (or, for the first disks, the bound comes
      // first); counts of 1 leave only the bound to end the walk.
      const d88::WalkEnd end = image.lookUpSector(0, 27, 0, 1, 1, nullptr, 0).end;
      if (shape == SlowShape::kCountOneAfterFirst) {
        EXPECT_EQ(end, d88::WalkEnd::kWalkBound);
      } else {
        EXPECT_TRUE(end == d88::WalkEnd::kEndOfFile || end == d88::WalkEnd::kWalkBound);
      }
    }
  }
}

// Every way a lookup can end, each on a track built to end it so.
TEST_F(D88ImageTest, EachLookupSaysHowItsWalkEnded) {
  using d88::WalkEnd;
  Disk disk;
  // Track 0: R 1..3, with R 2 claiming 2 records, so that the walk ends there.
  for (int r = 1; r <= 3; ++r) disk.tracks[0].push_back(makeSector(0, 0, r, 1, 256, 0x10));
  disk.tracks[0][1].recordCount = 2;
  // Track 1: a record count of 0 in front of R 1.
  disk.tracks[1] = {makeSector(0, 1, 1, 1, 256, 0x11)};
  disk.tracks[1][0].recordCount = 0;
  // Track 2: R 1 with no data; track 3: R 1 with 128 bytes.
  disk.tracks[2] = {makeSector(1, 0, 1, 1, 0, 0)};
  disk.tracks[3] = {makeSector(1, 1, 1, 1, 128, 0x13)};
  disk.trackOffsets[4] = 0x80000000u;  // negative
  disk.trackOffsets[5] = 0x7FFFFFF0u;  // past the disk's size
  // Track 6: the last one, whose second record claims 9 records and runs into
  // the end of the file.
  disk.tracks[6] = {makeSector(3, 0, 1, 1, 256, 0x16), makeSector(3, 0, 2, 1, 256, 0x16)};
  disk.tracks[6][1].recordCount = 9;
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  // The position is that of the record whose count ended the walk or that matched, but for the end
  // of the file it is the position that could not be read. A track refused by the guard reports 0.
  struct Case {
    const char* what;
    std::int32_t track, c, h, r;
    WalkEnd end;
    std::int32_t position, dataSize, bytes;
  };
  // On track 0 the record at position 1 says 2, so R 3 right behind it ends as kCountReached. R 2,
  // in that very record, is still found, because the ID is compared before the count is.
  const Case cases[] = {
      {"found", 0, 0, 0, 3, WalkEnd::kCountReached, 1, 0, 0},
      {"found before the count", 0, 0, 0, 2, WalkEnd::kFound, 1, 256, 256},
      {"the count of the record at 1 reached", 0, 0, 0, 9, WalkEnd::kCountReached, 1, 0, 0},
      {"a count of 0 at 0", 1, 0, 1, 1, WalkEnd::kCountZero, 0, 0, 0},
      {"found, no data", 2, 1, 0, 1, WalkEnd::kFound, 0, 0, 0},
      {"found, shorter than asked", 3, 1, 1, 1, WalkEnd::kFound, 0, 128, 128},
      {"track index -1", -1, 0, 0, 1, WalkEnd::kTrackIndex, 0, 0, 0},
      {"track index 164", 164, 0, 0, 1, WalkEnd::kTrackIndex, 0, 0, 0},
      {"absent track", 7, 0, 0, 1, WalkEnd::kTrackAbsent, 0, 0, 0},
      {"negative offset", 4, 0, 0, 1, WalkEnd::kTrackOutsideDisk, 0, 0, 0},
      {"offset past the disk", 5, 0, 0, 1, WalkEnd::kTrackOutsideDisk, 0, 0, 0},
      {"the end of the file at 2", 6, 3, 0, 3, WalkEnd::kEndOfFile, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buffer.assign(300, 0xEE);
    const d88::SectorLookup got = image.lookUpSector(c.track, c.c, c.h, c.r, 1, buffer.data(), 256);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.position, c.position);
    EXPECT_EQ(got.dataSize, c.dataSize);
    EXPECT_EQ(got.bytes, c.bytes);
    // The flag stays false even for the sector that has 128 bytes when 256 were asked for, since
    // the data its record announces arrived whole.
    EXPECT_FALSE(got.dataCut);
    EXPECT_EQ(read(c.track, c.c, c.h, c.r, 1, 256), c.bytes) << "readSector agrees";
  }
  // This reader was never opened, and that is reported ahead of any statement about the track.
  D88Image closed;
  EXPECT_EQ(closed.lookUpSector(0, 0, 0, 1, 1, nullptr, 0).end, WalkEnd::kNotOpen);
}

// One track of `count` records without data, each with ID C 0 H 0 R 1 N k % 256
// and the record count given, to look records up by their position.
Disk longTrack(std::size_t count, std::uint16_t recordCount, std::size_t dataSize = 0) {
  Disk disk;
  std::vector<Sector>& records = disk.tracks[0];
  records.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    // R and N together spell the position, so position 1793 = 7 * 256 + 1 is R 7 N 1. The pair
    // starts over at 65536, where both are 0 again as at position 0.
    records[k].r = static_cast<std::uint8_t>(k / 256);
    records[k].n = static_cast<std::uint8_t>(k % 256);
    records[k].data.assign(dataSize, 0);
    records[k].recordCount = recordCount;
  }
  records[0].recordCount = 65535;  // a count of 1 at position 0 would end every walk
  return disk;
}

TEST_F(D88ImageTest, WalksEndAt65536Records) {
  using d88::WalkEnd;
  // Counts of 1 after the first record: no count can end a walk.
  Disk disk = longTrack(65536 + 10, 1);
  // Position 65536 has the same R and N as position 0, so without a C of its own a lookup for it
  // would match the first record.
  disk.tracks[0][65536].c = 1;  // the only record with C 1
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  // Position 65,535 is R 255 N 255; its header starts at 65,535 * 16 = 1,048,560.
  const d88::SectorLookup last = image.lookUpSector(0, 0, 0, 255, 255, nullptr, 0);
  EXPECT_EQ(last.end, WalkEnd::kFound);
  EXPECT_EQ(last.position, 65535);
  EXPECT_EQ(image.lookUpSector(0, 0, 0, 7, 1, nullptr, 0).position, 7 * 256 + 1);
  // Position 65536 would start at 65536 * 16 = 1048576 bytes, exactly one mebibyte past the first
  // record. With records this small the limit on records and the limit on distance fall together;
  // the next test has large records and meets the distance alone.
  const d88::SectorLookup past = image.lookUpSector(0, 1, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(past.end, WalkEnd::kWalkBound) << "position 65,536 is never read";
  EXPECT_EQ(past.position, 65536);
  // Room for 70000 records is more than the walk may visit, so the result of 65536 comes from the
  // bound and not from the buffer.
  std::vector<d88::SectorRecord> records(70000);
  const d88::TrackWalk walk = image.walkTrack(0, records.data(), 70000);
  EXPECT_EQ(walk.end, WalkEnd::kWalkBound);
  EXPECT_EQ(walk.records, 65536);
  EXPECT_EQ(image.listSectorRecords(0, records.data(), 70000).records, 65536);
  // A walk that stores few records still counts them all.
  EXPECT_EQ(image.walkTrack(0, records.data(), 3).records, 65536);
}

// Counts what was read where, over an image in memory.
class WatchedSource final : public d88::ByteSource {
 public:
  explicit WatchedSource(Bytes bytes) : bytes_(std::move(bytes)) {}
  // Notes the offset before passing the call on, so an attempt to read past the end is recorded as
  // well. The bytes come from a MemorySource made for this one call over the stored image.
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    ++reads;
    furthestStart = std::max(furthestStart, offset);
    return d88::MemorySource(bytes_.data(), bytes_.size()).readAt(offset, dest, count);
  }
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  int reads = 0;
  std::int64_t furthestStart = 0;

 private:
  Bytes bytes_;
};

TEST_F(D88ImageTest, WalksReadNoRecordAMebibytePastTheTrack) {
  using d88::WalkEnd;
  // Records of 65,535 data bytes stand 65,551 bytes apart: position 15 starts
  // at 983,265 bytes past the first, position 16 at 1,048,816.
  auto source = std::make_unique<WatchedSource>(d88build::serialiseDisk(longTrack(20, 1, 65535)));
  // The plain pointer is taken before the source is moved into the reader, which owns it from then
  // on. It may be used only while the reader keeps that source, so neither test opens anything
  // else.
  WatchedSource* watched = source.get();
  ASSERT_TRUE(image.openSource(std::move(source)));
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(image.lookUpSector(0, 0, 0, 0, 15, nullptr, 0).end, WalkEnd::kFound);
  // Resetting here limits the check to the next lookup; the open, the select and the successful
  // lookup have already moved the mark.
  watched->furthestStart = 0;
  const d88::SectorLookup past = image.lookUpSector(0, 0, 0, 0, 16, nullptr, 0);
  EXPECT_EQ(past.end, WalkEnd::kWalkBound);
  EXPECT_EQ(past.position, 16);
  // Starting a read at record 16 would already fail this. The bound has to be checked from the
  // computed offset, before the header is fetched.
  EXPECT_LT(watched->furthestStart, 688 + 16 * 65551) << "record 16 was read";
  d88::SectorRecord records[20];
  const d88::TrackWalk walk = image.walkTrack(0, records, 20);
  EXPECT_EQ(walk.end, WalkEnd::kWalkBound);
  // Positions 0 to 15 were read, so 16 records count although the track holds 20.
  EXPECT_EQ(walk.records, 16);
}

// A standard track takes 16 * (16 + 256) = 4352 bytes, and headers and data have to come in a
// single read for R 16 to cost one. The missing R 17 costs one as well. Exactly one is expected,
// so a reader that kept the track between lookups would also fail here.
TEST_F(D88ImageTest, AStandardTrackCostsOneReadPerLookup) {
  auto source =
      std::make_unique<WatchedSource>(d88build::serialiseDisk(d88build::standardDisk(2, 3)));
  WatchedSource* watched = source.get();
  ASSERT_TRUE(image.openSource(std::move(source)));
  ASSERT_TRUE(image.selectDisk(0));
  for (int r : {1, 8, 16, 17}) {
    SCOPED_TRACE(r);
    // Opening, selecting and the previous lookup read too, so the counter starts from 0 for each
    // sector.
    watched->reads = 0;
    read(2, 1, 0, r, 1, 256);
    EXPECT_EQ(watched->reads, 1);
  }
}

TEST_F(D88ImageTest, AccessorsAfterACloseAndARefusedSelect) {
  Disk disk;
  disk.name = "SIZED";
  disk.tracks[3] = {makeSector(1, 1, 1, 1, 256, 0x31)};
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_EQ(image.diskSize(), 688 + 16 + 256);
  // The offset counts from the start of the disk, and 688 is the first byte behind its header.
  // Index 164 lies one past the table and gives 0, the value of an absent track.
  EXPECT_EQ(image.trackOffset(3), 688);
  EXPECT_EQ(image.trackOffset(164), 0);
  image.close();
  EXPECT_EQ(image.diskSize(), 0) << "no disk is selected after a close";
  EXPECT_EQ(image.trackOffset(3), 0);
  EXPECT_STREQ(image.diskName(), "SIZED");
  openDisks({disk});
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_FALSE(image.selectDisk(1));
  EXPECT_EQ(image.diskSize(), 0);
  EXPECT_EQ(image.trackOffset(3), 0);
  // The file is still open, so this is not kNotOpen. The track table keeps its entry of 688
  // although trackOffset reports 0; a cleared table would end the lookup as kTrackAbsent, while
  // 688 against a size of 0 ends it as kTrackOutsideDisk.
  EXPECT_EQ(image.lookUpSector(3, 1, 1, 1, 1, nullptr, 0).end, d88::WalkEnd::kTrackOutsideDisk)
      << "the kept track table is refused by the size of 0";
}
}  // namespace
