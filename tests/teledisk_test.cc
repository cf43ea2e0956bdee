/*
 * Checks the reader that turns a TeleDisk dump into a D88 image, and the decompressor beneath it
 * for the advanced form. The usual path builds tracks in memory, spoils a field or a byte, writes
 * them out with the test image builder and reads them back. The result is then judged three ways:
 * the counts and remarks in `found`, the reason in `stopped`, and the records listed from `image`.
 * An empty `stopped` means the reading reached the end of the image; a reason there still leaves
 * what was read before it. Tracks of the built image are numbered cylinder * 2 + head.
 */
#include "formats/teledisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d88/d88_format.h"
#include "d88/disk_writer.h"
#include "formats/teledisk_decompressor.h"
#include "testimages/dump_writers.h"
#include "tests/finding_support.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using d88build::Td0Options;
using d88build::Td0Sector;
using d88build::Td0Track;
using testing_support::english;
using testing_support::ListedRecord;
using testing_support::listTrack;

// Callers pass temporaries that are gone when the statement ends, so the result must not point
// into `bytes`.
d88::ConvertedDump readBytes(const Bytes& bytes) {
  return formats::readTeleDisk(bytes.data(), bytes.size());
}

// Filler that depends only on the seed and the position, so a test can make the same bytes again
// to compare or to repeat them.
Bytes sectorBytes(int seed, std::size_t size = 256) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = d88build::patternByte(seed, 0, 1, static_cast<int>(i));
  }
  return data;
}

// A sound track to spoil: R runs from 1, the IDs agree with the track header, and the 256 bytes of
// data go with the size code a Td0Sector starts with. The seed is cylinder * 16 + R, so cylinder
// 2, R 3 uses 35. The head is not part of it: both sides of a cylinder carry equal data.
Td0Track plainTrack(int cylinder, int head, int sectors) {
  Td0Track track;
  track.cylinder = static_cast<std::uint8_t>(cylinder);
  track.head = static_cast<std::uint8_t>(head);
  for (int r = 1; r <= sectors; ++r) {
    Td0Sector s;
    s.c = track.cylinder;
    s.h = track.head;
    s.r = static_cast<std::uint8_t>(r);
    s.data = sectorBytes(cylinder * 16 + r);
    track.sectors.push_back(s);
  }
  return track;
}

// SIZE_MAX is a bound no output reaches, so decoding goes on until the input runs out.
Bytes decompress(const Bytes& compressed) {
  formats::TeleDiskDecompressor decompressor(compressed.data(), compressed.size());
  decompressor.decodeTo(SIZE_MAX);
  return decompressor.output();
}

TEST(TeleDiskTest, HeaderCrcIsThatOfAnImageLibdskWrote) {
  // The header dsktrans wrote for a double-sided image: "TD", sequence 0,
  // check signature 0xC6, version 0x15, 250 kbps, drive type 1, stepping 0,
  // allocation flag 0, 2 sides; its CRC was stored as C0 28.
  const std::uint8_t header[] = {0x54, 0x44, 0x00, 0xC6, 0x15, 0x00, 0x01, 0x00, 0x00, 0x02};
  // The CRC covers the ten bytes before it and is stored low byte first: 0x28C0 is the C0 28 that
  // ends `image` below.
  EXPECT_EQ(formats::teleDiskCrc(header, sizeof header), 0x28C0);
  const std::uint8_t image[] = {0x54, 0x44, 0x00, 0xC6, 0x15, 0x00,
                                0x01, 0x00, 0x00, 0x02, 0xC0, 0x28};
  EXPECT_TRUE(formats::looksLikeTeleDisk(image, sizeof image));
  std::uint8_t bad[sizeof image];
  std::copy(image, image + sizeof image, bad);
  bad[11] ^= 1;
  // The signature is TeleDisk's; the reading says the checksum fails.
  EXPECT_TRUE(formats::looksLikeTeleDisk(bad, sizeof bad));
  EXPECT_EQ(english(formats::readTeleDisk(bad, sizeof bad).stopped),
            "the file begins as TeleDisk, but its header fails its checksum");
  // Eleven bytes are one short of a whole header, so even a right signature is not enough.
  EXPECT_FALSE(formats::looksLikeTeleDisk(image, sizeof image - 1));
}

TEST(TeleDiskTest, AFailingChecksumMarksItsSectorsWithADataErrorAndIsSaid) {
  Td0Options options;
  options.comment = "c";
  // The header (12 bytes), the comment block (CRC, length, date, "c": 11), then
  // each track: its header (4 bytes), and each sector's header (6 bytes) and
  // raw data block (length, encoding 0, 256 bytes).
  const std::size_t firstTrack = 12 + 11;
  const std::size_t sectorRecord = 6 + 2 + 1 + 256;
  // 23 + 4 + 3 * 265 = 822. The assertion on the sector count catches a change of layout before
  // the flips below land on the wrong bytes.
  const std::size_t secondTrack = firstTrack + 4 + 3 * sectorRecord;
  const Bytes whole = d88build::teleDisk({plainTrack(0, 0, 3), plainTrack(0, 1, 3)}, options);
  ASSERT_EQ(whole[secondTrack], 3);  // the second track's sector count
  struct Case {
    const char* what;
    // Offset of the byte whose lowest bit is flipped; 0 leaves the file as written.
    std::size_t flip;
    int dataErrors;
    std::vector<int> marked;  // track index * 16 + R of the sectors marked
    std::vector<std::string> details;
  };
  // Offsets within a sector record: 9 skips its header, the block length and the encoding, so 9 +
  // 100 lies inside the data, while 5 is the last header byte, the checksum. In the same way 3 is
  // the last byte of a track header, and 12 + 10 is the comment's only letter. Marked sectors 17,
  // 18 and 19 are track 1, R 1 to 3.
  const Case cases[] = {
      {"the file as written", 0, 0, {}, {}},
      {"a byte of the second sector's data",
       firstTrack + 4 + sectorRecord + 9 + 100,
       1,
       {2},
       {"1 sector fails the data checksum, in track record 0; it is taken as read with a data "
        "error"}},
      {"the second sector's checksum byte",
       firstTrack + 4 + sectorRecord + 5,
       1,
       {2},
       {"1 sector fails the data checksum, in track record 0; it is taken as read with a data "
        "error"}},
      {"the second track's checksum byte",
       secondTrack + 3,
       3,
       {17, 18, 19},
       {"the header of track record 1 fails the checksum; its sectors are taken as read with a "
        "data error"}},
      {"the comment's text", 12 + 10, 0, {}, {"the comment fails its checksum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = whole;
    if (c.flip != 0) image[c.flip] ^= 0x01;
    const d88::ConvertedDump dump = readBytes(image);
    // A failing checksum never ends the reading here: all six sectors are kept in every case, and
    // only their status and the remarks differ.
    EXPECT_TRUE(dump.stopped.empty());
    EXPECT_EQ(dump.found.sectors, 6);
    EXPECT_EQ(dump.found.dataErrors, c.dataErrors);
    EXPECT_EQ(english(dump.found.details), c.details);
    // Both tracks are looked at, so a mark that spread to a sound sector would fail as surely as
    // one that is absent.
    for (int track : {0, 1}) {
      const std::vector<ListedRecord> records = listTrack(dump.image, track);
      ASSERT_EQ(records.size(), 3u);
      for (const ListedRecord& got : records) {
        const bool marked =
            std::find(c.marked.begin(), c.marked.end(), track * 16 + got.r) != c.marked.end();
        EXPECT_EQ(got.status, marked ? d88::kStatusDataError : d88::kStatusGood) << got.r;
      }
    }
  }
}

TEST(TeleDiskTest, AdvancedCompressionRoundTripsThroughBackReferences) {
  struct Case {
    const char* what;
    Bytes data;
  };
  // A period of 6 bytes lets matches overlap the bytes they are producing.
  Bytes repeating;
  for (int i = 0; i < 20000; ++i) repeating.push_back(static_cast<std::uint8_t>("abcabd"[i % 6]));
  Bytes mixed;
  // Seven different pieces of 97 bytes take turns, so each comes back after 679 bytes, 29,100
  // bytes in all.
  for (int k = 0; k < 300; ++k) {
    const Bytes part = sectorBytes(k % 7, 97);
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  Bytes noise;
  // A fixed start gives the same noise in every run. The multiplication wraps at 32 bits by the
  // rules of unsigned arithmetic, and the top byte is taken because the low bits of such a
  // generator repeat after short periods.
  std::uint32_t x = 12345;
  for (int i = 0; i < 70000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<std::uint8_t>(x >> 24));
  }
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x20}},
      {"a short period, far longer than the window", repeating},
      {"pieces seen before, some beyond the window", mixed},
      // Enough literals that the coding's frequencies are halved many times.
      {"noise", noise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes compressed = d88build::compressAdvanced(c.data);
    EXPECT_EQ(decompress(compressed), c.data);
    // Inputs of a byte or none are too short to shrink, and noise offers next to nothing to match.
    // For the others the output must stay under a quarter: 20,000 bytes have to fit in fewer than
    // 5,000.
    if (c.data.size() > 1000 && c.data != noise) {
      // Matches, not literals alone, carry most of the bytes.
      EXPECT_LT(compressed.size() * 4, c.data.size());
    }
  }
}

// The stream is put together bit by bit because its match reaches back before the first byte of
// output, where only the window's starting contents can be copied.
TEST(TeleDiskTest, AMatchAtTheStartCopiesTheSpacesTheWindowStartsWith) {
  // The code of a match of 60 bytes (symbol 313) in the starting coding, then
  // distance 99: its top bits 1 in the 4-bit code 0010, its low bits 100011.
  formats::AdaptiveHuffman huffman;
  std::uint32_t bits = 0;
  // Lengths start at 3 with symbol 256, so 60 is 256 + 57 = 313. The code must come from a fresh
  // coding, the state the decompressor also starts in, since each symbol coded changes the codes
  // after it.
  const std::int32_t length = huffman.codeOf(313, &bits);
  std::vector<int> stream;
  for (std::int32_t i = length - 1; i >= 0; --i) stream.push_back((bits >> i) & 1);
  // Distance 99 is 1 * 64 + 35: the four bits 0010 stand for the 1, and 100011 is 35.
  for (int bit : {0, 0, 1, 0, 1, 0, 0, 0, 1, 1}) stream.push_back(bit);
  // The code is kept at the top of its byte: 0010 followed by four unused bits is 0x20.
  EXPECT_EQ(formats::distanceCode(1).bits, 0x20);
  EXPECT_EQ(formats::distanceCode(1).length, 4);
  Bytes compressed((stream.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // The first bit of the stream goes to the top of the first byte; bit 9, for example, becomes
    // 0x40 of byte 1.
    if (stream[i] != 0) compressed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  const Bytes out = decompress(compressed);
  // The zero bits that pad the last byte may decode to a literal or two.
  ASSERT_GE(out.size(), 60u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 60), Bytes(60, ' '));
}

// Puts one sector for each flag or encoding on a single FM track, then checks the totals and each
// record. The two sectors without data yield no record, so nine sectors give seven records.
TEST(TeleDiskTest, FlagsAndEncodingsGiveTheirRecords) {
  struct Case {
    const char* what;
    std::uint8_t flags;
    std::uint8_t encoding;
    Bytes data;
    // Whether the sector leaves a record in the D88 image.
    bool record;
  };
  Bytes runs(256);
  // The pattern of four fills the first 100 bytes as 25 repeats; from there the values climb from
  // 100 to 255 without repeating, which calls for literals.
  for (std::size_t i = 0; i < 256; ++i)
    runs[i] = i < 100 ? "\x01\x02\x03\x04"[i % 4] : static_cast<std::uint8_t>(i);
  Bytes pairs(256);
  for (std::size_t i = 0; i < 256; ++i) pairs[i] = i % 2 ? 0xE5 : 0x4E;
  const Case cases[] = {
      {"raw", 0, 0, sectorBytes(1), true},
      {"a repeated pattern", 0, 1, pairs, true},
      {"run-length blocks of 4-byte patterns and literals", 0, 2, runs, true},
      {"a duplicate", formats::kTd0Duplicate, 0, sectorBytes(2), true},
      {"a data error", formats::kTd0DataError, 2, sectorBytes(3), true},
      {"deleted", formats::kTd0Deleted, 0, sectorBytes(4), true},
      {"no data (0x10)", 0x10, 0, {}, false},
      {"no data (0x20)", 0x20, 0, {}, false},
      {"deleted, data error", formats::kTd0Deleted | formats::kTd0DataError, 2, pairs, true},
  };
  Td0Track track;
  track.cylinder = 20;
  // TeleDisk keeps the FM flag in the head byte of the track, so the reader has to split it off to
  // get head 1.
  track.head = 1 | formats::kTd0Fm;
  std::uint8_t r = 1;
  for (const Case& c : cases) {
    Td0Sector s;
    s.c = 20;
    s.h = 1;
    s.r = r++;
    s.flags = c.flags;
    s.encoding = c.encoding;
    s.data = c.data;
    track.sectors.push_back(s);
  }
  const Bytes image = d88build::teleDisk({track}, Td0Options());
  const d88::ConvertedDump dump = readBytes(image);
  EXPECT_EQ(dump.format, std::string("TeleDisk"));
  EXPECT_TRUE(dump.stopped.empty());
  EXPECT_EQ(dump.found.tracks, 1);
  EXPECT_EQ(dump.found.sectors, 7);
  EXPECT_EQ(dump.found.unavailable, 2);
  EXPECT_EQ(dump.found.duplicates, 1);
  // Deleted are R 6 and 9, with data errors R 5 and 9: the last case counts in both.
  EXPECT_EQ(dump.found.deleted, 2);
  EXPECT_EQ(dump.found.dataErrors, 2);
  // Cylinder 20, head 1: 20 * 2 + 1 = 41.
  const std::vector<ListedRecord> records = listTrack(dump.image, 41);
  ASSERT_EQ(records.size(), 7u);
  std::size_t k = 0;
  r = 1;
  for (const Case& c : cases) {
    // R advances for every case but `k` only for those with a record, so the number is taken
    // before the skip. After R 6 the next record is R 9.
    const std::uint8_t number = r++;
    if (!c.record) continue;
    SCOPED_TRACE(c.what);
    const ListedRecord& got = records[k++];
    EXPECT_EQ(got.r, number);
    EXPECT_EQ(got.c, 20);
    EXPECT_EQ(got.density, d88::kDensitySingle);  // the track's FM flag
    EXPECT_EQ(got.deleted, (c.flags & formats::kTd0Deleted) ? d88::kDeletedMark : 0);
    EXPECT_EQ(got.status, (c.flags & formats::kTd0DataError) ? d88::kStatusDataError : 0);
    EXPECT_EQ(got.data, c.data);
  }
  // The run-length sector was written with repeat blocks, not literals alone.
  EXPECT_LT(image.size(), 8 * 262u);
}

// Compression must change nothing but the format's name: the two images are compared byte for
// byte, and the comment has to keep its line break.
TEST(TeleDiskTest, CommentAndAdvancedCompressionReadAsTheUncompressedImage) {
  Td0Options options;
  options.comment = "first line\nsecond line";
  const std::vector<Td0Track> tracks = {plainTrack(0, 0, 16), plainTrack(0, 1, 16)};
  const d88::ConvertedDump plain = readBytes(d88build::teleDisk(tracks, options));
  options.advanced = true;
  const Bytes compressed = d88build::teleDisk(tracks, options);
  // A lower-case signature marks the advanced form; the plain one begins with "TD".
  EXPECT_EQ(compressed[0], 't');
  const d88::ConvertedDump advanced = readBytes(compressed);
  EXPECT_EQ(advanced.format, std::string("TeleDisk, advanced compression"));
  EXPECT_TRUE(advanced.stopped.empty());
  EXPECT_EQ(advanced.found.comment, "first line\nsecond line");
  EXPECT_EQ(advanced.found.sectors, 32);
  EXPECT_EQ(advanced.image, plain.image);
  EXPECT_EQ(listTrack(advanced.image, 1)[15].data, tracks[1].sectors[15].data);
}

// Each case spoils the middle one of three tracks. The track before it must survive, and the sound
// one after it must not appear, since the reading may not pick up again past a field it cannot
// accept.
TEST(TeleDiskTest, HostileFieldsStopTheReadingWithTheTracksBefore) {
  struct Case {
    const char* what;
    void (*breakTrack)(Td0Track&);
    const char* reason;
  };
  // Reasons count track records and sectors from 0, so "sector 1" is the second of the track, R 2.
  // Cylinder 82 is the first one out of range, as 82 * 2 = 164 and the last track is 163. The 201
  // bytes of the raw block are the encoding byte and 200 of data.
  const Case cases[] = {
      {"head 2", [](Td0Track& t) { t.head = 2; },
       "track record 1: cylinder 1 has head 2; a disk has heads 0 and 1"},
      {"cylinder 82", [](Td0Track& t) { t.cylinder = 82; },
       "track record 1: cylinder 82 lies past the 164 tracks of a D88 disk"},
      {"the first track again", [](Td0Track& t) { t.cylinder = 0; },
       "track record 1: cylinder 0 head 0 comes a second time"},
      {"size code 7", [](Td0Track& t) { t.sectors[1].n = 7; },
       "track record 1: sector 1 has size code 7, none of 0..6"},
      {"a raw block of another size", [](Td0Track& t) { t.sectors[1].data.resize(200); },
       "track record 1: sector 1: its data block (encoding 0, 201 bytes) does not decode to 256 "
       "bytes"},
      {"run-length blocks of another size",
       [](Td0Track& t) {
         // The blocks are well formed but expand to 300 bytes where the size code promises 256.
         t.sectors[1].data.resize(300);
         t.sectors[1].encoding = 2;
       },
       "track record 1: sector 1: its data block (encoding 2, 267 bytes) does not decode to 256 "
       "bytes"},
      {"encoding 3", [](Td0Track& t) { t.sectors[1].encoding = 3; },
       "track record 1: sector 1: its data block has encoding 3, none of 0..2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Td0Track second = plainTrack(1, 0, 3);
    c.breakTrack(second);
    const d88::ConvertedDump dump = readBytes(
        d88build::teleDisk({plainTrack(0, 0, 3), second, plainTrack(2, 0, 3)}, Td0Options()));
    EXPECT_EQ(english(dump.stopped), c.reason);
    EXPECT_EQ(dump.found.tracks, 1);
    EXPECT_EQ(listTrack(dump.image, 0).size(), 3u);
    // Track 4 is cylinder 2, head 0, the sound track after the broken one.
    EXPECT_TRUE(listTrack(dump.image, 4).empty());
  }
}

// Cuts the file at every length from 0 to one byte short. A longer piece may never give fewer
// sectors than a shorter one, and each must carry a reason, even when only part of the end mark is
// gone.
TEST(TeleDiskTest, EveryTruncationGivesTheWholeSectorsBeforeItAndAReason) {
  for (bool advanced : {false, true}) {
    SCOPED_TRACE(advanced ? "advanced compression" : "no compression");
    Td0Options options;
    options.advanced = advanced;
    options.comment = "c";
    Td0Track second = plainTrack(0, 1, 2);
    // A run-length sector lets cuts fall inside that kind of block as well as in raw ones.
    second.sectors[0].encoding = 2;
    const Bytes whole = d88build::teleDisk({plainTrack(0, 0, 2), second}, options);
    int lastSectors = 0;
    for (std::size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      const d88::ConvertedDump dump =
          readBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
      // Only the direction is checked, since in the compressed form a sector's end has no plain
      // offset in the file.
      EXPECT_GE(dump.found.sectors, lastSectors);
      lastSectors = dump.found.sectors;
      EXPECT_FALSE(dump.stopped.empty());
    }
    const d88::ConvertedDump dump = readBytes(whole);
    EXPECT_TRUE(dump.stopped.empty());
    EXPECT_EQ(dump.found.sectors, 4);
  }
}

// The sectors are all kept. The reason names record 1 because record 0 was read whole and the next
// header was being looked for.
TEST(TeleDiskTest, AnImageWithoutItsEndMarkSaysSo) {
  Td0Options options;
  options.endMark = false;
  const d88::ConvertedDump dump = readBytes(d88build::teleDisk({plainTrack(0, 0, 2)}, options));
  EXPECT_EQ(dump.found.sectors, 2);
  EXPECT_EQ(english(dump.stopped),
            "the file ends inside the end-of-image mark or a track header at track record 1");
}

TEST(TeleDiskTest, TheBuiltDiskHoldsNoMoreThanAFloppysTracksCan) {
  // Sectors of one repeated pattern, 7 bytes each in the file.
  auto image = [](int trackCount, int sectorsPerTrack, std::uint8_t sizeCode) {
    std::vector<Td0Track> tracks;
    for (int t = 0; t < trackCount; ++t) {
      Td0Track track;
      track.cylinder = static_cast<std::uint8_t>(t / 2);
      track.head = static_cast<std::uint8_t>(t % 2);
      for (int r = 0; r < sectorsPerTrack; ++r) {
        Td0Sector s;
        s.r = static_cast<std::uint8_t>(r);
        s.n = sizeCode;
        s.encoding = 1;
        // Encoding 1 holds a count and two bytes however large the sector, so a tiny file can ask
        // for a huge disk. Size code 6 gives 128 << 6 = 8,192 bytes, code 4 gives 2,048.
        s.data = Bytes(std::size_t{128} << sizeCode, 0xE5);
        track.sectors.push_back(s);
      }
      tracks.push_back(track);
    }
    return d88build::teleDisk(tracks, Td0Options());
  };
  struct Case {
    const char* what;
    Bytes bytes;
    int tracks;     // read in full
    int lastTrack;  // the track the reading stopped in, or the last one
    std::size_t lastRecords;
    const char* reason;
  };
  const Case cases[] = {
      // 12,500 bytes of a revolution and one record of 8 KB: 20,708 bytes hold
      // two records of 8,208.
      {"a track of 254 sectors of 8 KB", image(1, 254, 6), 0, 0, 2,
       "track record 0: track 0 would hold more than the 20708 bytes of any floppy's track"},
      // Ten records of 2,064 bytes fill a track; 164 such tracks, 3.4 MB.
      {"every track full", image(164, 10, 4), 164, 163, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const d88::ConvertedDump dump = readBytes(c.bytes);
    // A track that overflows is not counted as read, yet the records that fitted stay listed: no
    // tracks but two records in the first case.
    EXPECT_EQ(dump.found.tracks, c.tracks);
    EXPECT_EQ(english(dump.stopped), c.reason);
    // The full disk comes close to the limit: 688 + 164 * 10 * 2,064 = 3,385,648 bytes of
    // 3,396,800.
    EXPECT_LE(dump.image.size(), static_cast<std::size_t>(d88::kMaxConvertedDiskSize));
    EXPECT_EQ(listTrack(dump.image, c.lastTrack).size(), c.lastRecords);
  }
  // The header, then 164 tracks of 12,500 + 16 + 8,192 bytes.
  EXPECT_EQ(d88::kMaxConvertedDiskSize, 688 + 164 * 20708);
}

// A small compressed file that would unfold to some 100 MB must be stopped by the bound on
// decompressed bytes, because the disk it describes is small and would not reach the limit on its
// own size.
TEST(TeleDiskTest, DecompressionStopsAtItsBound) {
  // Sectors of 128 bytes whose data blocks are mostly empty repeats: each
  // takes 64 KB of the decompressed stream.
  std::vector<Td0Track> tracks;
  Bytes body;
  for (int t = 0; t < 6; ++t) {
    // A track header written by hand. Its checksum, like those of the sectors, is left at 0, which
    // does no harm here as a failing checksum does not stop the reading.
    body.insert(body.end(),
                {254, static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2), 0});
    for (int r = 0; r < 254; ++r) {
      body.insert(body.end(), {0, 0, static_cast<std::uint8_t>(r), 0, 0, 0});
      // The most repeats a 16-bit block length can hold: 1 + 4 * 16,383 = 65,533, and one more
      // would make 65,537.
      const std::size_t pairs = 16383;
      const std::size_t length = 1 + 4 * pairs;
      body.push_back(static_cast<std::uint8_t>(length & 0xFF));
      body.push_back(static_cast<std::uint8_t>(length >> 8));
      body.push_back(1);
      // A count of 0 uses up four bytes of the stream and yields none. The last repeat alone, 64
      // times two bytes, fills the 128 bytes of the sector, so the block is valid and the reading
      // goes on.
      for (std::size_t p = 0; p + 1 < pairs; ++p) body.insert(body.end(), {0, 0, 0xAA, 0x55});
      body.insert(body.end(), {64, 0, 0xAA, 0x55});
    }
  }
  Td0Options options;
  options.advanced = true;
  options.endMark = false;
  Bytes image = d88build::teleDisk({}, options);
  // Only the header is wanted from the builder, with its checksum right. It stays uncompressed in
  // the advanced form, so the body is compressed by itself and joined on after it.
  image.resize(12);
  const Bytes compressed = d88build::compressAdvanced(body);
  image.insert(image.end(), compressed.begin(), compressed.end());
  const d88::ConvertedDump dump = readBytes(image);
  // The largest converted disk, 3,396,800 bytes, and for each of 164 tracks a
  // header and 255 sector headers: 4 + 255 * 6 bytes.
  EXPECT_EQ(english(dump.stopped), "the decompressed data would pass 3648376 bytes");
  // A sector takes 65,541 bytes of the stream, so 55 whole ones fit within the bound and the 56th
  // would cross it.
  EXPECT_EQ(dump.found.sectors, 3648376 / (6 + 2 + 1 + 4 * 16383));
}

}  // namespace
