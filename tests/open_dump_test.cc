/*
 * Feeds dump images built in memory to openDump and to the single format readers, and checks which
 * reading wins and what is said about it. A null format in the opening stands for a file read as
 * D88; otherwise it names the other format. Beside the format, the tests look at why a reading
 * stopped, at formats passed over and at read faults. Sources that fail from a given offset, or
 * that cannot tell their size, stand in for damaged files and pipes. The image belongs to the test
 * and is filled by the call, so its disks are examined after the opening.
 */
#include "diskset/open_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "d88/byte_source.h"
#include "formats/imagedisk.h"
#include "formats/raw_image.h"
#include "formats/whole_source.h"
#include "testimages/dump_writers.h"
#include "tests/finding_support.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using testing_support::english;
using testing_support::listTrack;
using testing_support::setDisk;

struct Opened {
  bool ok;
  diskset::DumpOpening opening;
  bool holdsSetDisk;
};

// The image is the caller's, so a test can go on asking it about its disks after this returns.
// holdsSetDisk looks at that image and not at the opening, so it has to come after openDump.
Opened openBytes(d88::D88Image& image, const Bytes& bytes) {
  Opened out;
  out.ok = diskset::openDump(image, std::make_unique<d88::MemorySource>(bytes.data(), bytes.size()),
                             &out.opening)
               .done;
  out.holdsSetDisk = diskset::holdsSetDisk(image);
  return out;
}

TEST(RawImageTest, SectorsGoInTrackOrderAndAShortFileSaysSo) {
  const d88build::Disk disk = setDisk(1, 3);
  const Bytes raw = d88build::rawImage(disk);
  // An assertion and not an expectation, since the counts below rest on it: 80 tracks of 16
  // sectors of 256 bytes are 1280 sectors and 327680 bytes.
  ASSERT_EQ(static_cast<std::int64_t>(raw.size()), formats::kRawImageSize);
  const d88::ConvertedDump dump = formats::readRawImage(raw.data(), raw.size());
  EXPECT_TRUE(dump.stopped.empty());
  EXPECT_EQ(dump.found.tracks, 80);
  EXPECT_EQ(dump.found.sectors, 1280);
  // The first two tracks, one from the middle and the last. The two sides alternate, so track 45
  // is expected to give c 22 and h 1.
  for (int t : {0, 1, 45, 79}) {
    const auto records = listTrack(dump.image, t);
    ASSERT_EQ(records.size(), 16u);
    // Sector numbers start at 1 and the records at 0, so this also checks that the records stand
    // in ascending order of r.
    for (int r = 1; r <= 16; ++r) {
      const auto& got = records[static_cast<std::size_t>(r - 1)];
      EXPECT_EQ(got.c, t / 2);
      EXPECT_EQ(got.h, t % 2);
      EXPECT_EQ(got.r, r);
      EXPECT_EQ(got.n, 1);
      EXPECT_EQ(got.data, d88build::findSector(disk, t, r)->data);
    }
  }
  // 256 * 20 + 100 is 5220 bytes: the 16 sectors of the first track, 4 of the second, and 100
  // bytes of a sector that is cut off. The part sector is not to be counted, hence 20 below.
  const Bytes cut(raw.begin(), raw.begin() + 256 * 20 + 100);
  const d88::ConvertedDump short_ = formats::readRawImage(cut.data(), cut.size());
  EXPECT_EQ(short_.found.sectors, 20);
  EXPECT_EQ(english(short_.stopped), "the file holds 5220 bytes, not the 327680 of a raw image");
}

TEST(OpenDumpTest, D88ComesFirstAndOtherFormatsOnlyWhenItFindsNoSetDisk) {
  // A D88 image whose disk name begins as an ImageDisk file does.
  d88build::Disk named = setDisk(2, 4);
  // A D88 disk header starts with the disk name, so this text becomes the first bytes of the file,
  // where an ImageDisk signature would stand.
  named.name = "IMD 1.18";
  const Bytes d88Named = d88build::serialiseImage({named});
  d88build::Disk namedOther = setDisk(-1, 4);
  namedOther.name = "IMD 1.18";
  const Bytes d88NamedOther = d88build::serialiseImage({namedOther});
  // Noise of the raw size, and a raw image of disk A.
  Bytes noise(static_cast<std::size_t>(formats::kRawImageSize));
  // A fixed seed gives the same noise on each run. The product wraps modulo 2^32 and the top byte
  // is taken: from 7 the first state is 3429651764, which shifted by 24 gives 204.
  std::uint32_t x = 7;
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const Bytes raw = d88build::rawImage(setDisk(0, 1));
  const Bytes imd = d88build::imageDisk(d88build::imdTracksOf(setDisk(3, 2)));
  // An ImageDisk file of a disk that is none of the set.
  const Bytes imdUnknown = d88build::imageDisk(d88build::imdTracksOf(setDisk(-1, 2)));
  d88build::Td0Options advanced;
  advanced.advanced = true;
  const Bytes td0 = d88build::teleDisk(d88build::td0TracksOf(setDisk(4, 5)), advanced);
  Bytes td0BadCrc = td0;
  // Inverting all bits of one header byte is sure to change it. The signature at the start stays,
  // so the file is still taken for TeleDisk.
  td0BadCrc[10] ^= 0xFF;
  Bytes rawPlusOne = raw;
  // A raw image has no signature, so its exact size has to tell it: 327681 bytes must not pass for
  // one.
  rawPlusOne.push_back(0);

  struct Case {
    const char* what;
    const Bytes* bytes;
    const char* format;  // nullptr: read as D88
    bool holdsSetDisk;
    // Rows that leave this out expect a reading that ran to its end. It is compared just for rows
    // that name a format.
    const char* stopped = "";
  };
  const Case cases[] = {
      {"a D88 image named IMD", &d88Named, nullptr, true},
      {"a D88 image named IMD of another disk", &d88NamedOther, nullptr, false},
      {"noise of the raw size", &noise, nullptr, false},
      {"a raw image one byte too long", &rawPlusOne, nullptr, false},
      {"a raw image", &raw, "raw sector image", true},
      {"an ImageDisk image", &imd, "ImageDisk", true},
      {"an ImageDisk image of another disk", &imdUnknown, "ImageDisk", false},
      {"a TeleDisk image", &td0, "TeleDisk, advanced compression", true},
      {"a TeleDisk image with a bad header CRC", &td0BadCrc, "TeleDisk, advanced compression",
       false, "the file begins as TeleDisk, but its header fails its checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d88::D88Image image;
    const Opened opened = openBytes(image, *c.bytes);
    EXPECT_TRUE(opened.ok);
    EXPECT_EQ(opened.holdsSetDisk, c.holdsSetDisk);
    if (c.format == nullptr) {
      EXPECT_EQ(opened.opening.format, nullptr);
    } else {
      // Must stop the test on null, as building a std::string from a null pointer is undefined.
      // The strings are then compared by text, not by address.
      ASSERT_NE(opened.opening.format, nullptr);
      EXPECT_EQ(std::string(opened.opening.format), c.format);
      EXPECT_EQ(english(opened.opening.stopped), c.stopped);
      // Holds for the TeleDisk file with the bad checksum too: a reading that stops at the header
      // still leaves an image of one disk, though not one of the set.
      EXPECT_EQ(image.diskCount(), 1);
      EXPECT_GT(opened.opening.imageSize, 0);
    }
  }
}

TEST(OpenDumpTest, AFileThatCannotBeReadWholeIsReadAsD88AndTheFaultSaidWhenAnotherFormatReadsIt) {
  const Bytes td0 = d88build::teleDisk(d88build::td0TracksOf(setDisk(0, 1)), {});
  const Bytes raw = d88build::rawImage(setDisk(0, 1));
  d88build::Disk other = setDisk(-1, 1);
  const Bytes d88 = d88build::serialiseImage({other});
  struct Case {
    const char* what;
    const Bytes* bytes;
    bool faultSaid;
  };
  const Case cases[] = {
      {"a TeleDisk image", &td0, true},
      {"a raw image", &raw, true},
      {"a D88 image of no disk of the set", &d88, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d88::D88Image image;
    diskset::DumpOpening opening;
    // Past what the D88 reader reads of either, and well before the end.
    const std::int64_t failFrom = 200000;
    ASSERT_TRUE(diskset::openDump(
        image, std::make_unique<testing_support::FailingSource>(*c.bytes, failFrom), &opening));
    EXPECT_EQ(opening.format, nullptr);
    // All three sources fail at the same offset, yet the D88 row expects no fault to be told: the
    // fault matters where it kept another format from being read.
    EXPECT_EQ(opening.readFault.failed, c.faultSaid);
    if (c.faultSaid) {
      EXPECT_EQ(opening.readFault.offset, failFrom);
      EXPECT_EQ(opening.readFault.cause, EIO);
    }
  }
}

TEST(OpenDumpTest, ARawImageThatBeginsAsAnotherFormatIsStillReadRaw) {
  const Bytes raw = d88build::rawImage(setDisk(0, 1));
  struct Case {
    const char* signature;
    const char* format;  // the format whose signature it is
  };
  const Case cases[] = {
      {"SCP", "SuperCard Pro flux capture"},
      {"IMD ", "ImageDisk"},
      {"HXCPICFE", "HxC bitcell image"},
      {"TD", "TeleDisk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    Bytes bytes = raw;
    // The length is that of the text without its closing zero, so 2 to 8 bytes of the first sector
    // are overwritten. The file keeps its size, which the raw reading depends on.
    std::copy(c.signature, c.signature + std::string(c.signature).size(), bytes.begin());
    d88::D88Image image;
    const Opened opened = openBytes(image, bytes);
    EXPECT_TRUE(opened.ok);
    EXPECT_TRUE(opened.holdsSetDisk);
    ASSERT_NE(opened.opening.format, nullptr);
    EXPECT_EQ(std::string(opened.opening.format), "raw sector image");
    // Guards the index below. The format whose signature was met must be listed with a reason,
    // though the raw reading succeeded.
    ASSERT_EQ(opened.opening.passedOver.size(), 1u);
    EXPECT_EQ(std::string(opened.opening.passedOver[0].format), c.format);
    EXPECT_FALSE(opened.opening.passedOver[0].said.empty());
  }
}

// A source that cannot tell its size, as a pipe.
class SizelessSource final : public d88::ByteSource {
 public:
  explicit SizelessSource(const Bytes& bytes) : memory_(bytes.data(), bytes.size()) {}
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    // Reads are passed on unchanged, so a refusal of this source can come from its size alone.
    return memory_.readAt(offset, dest, count);
  }
  std::int64_t size() const override { return -1; }

 private:
  d88::MemorySource memory_;
};

TEST(OpenDumpTest, AFormatReadWholeSaysWhyItCannotReadTheFile) {
  const Bytes imd = d88build::imageDisk(d88build::imdTracksOf(setDisk(3, 2)));
  SizelessSource sizeless(imd);
  EXPECT_EQ(english(formats::readImageDisk(sizeless).stopped), "the file's size cannot be told");
  Bytes huge = imd;
  // One byte over the limit, 6793601 in all. The added bytes are zeros at the end, so the
  // beginning is still that of a good ImageDisk file and the size is what is refused.
  huge.resize(static_cast<std::size_t>(formats::kMaxWholeFileSize) + 1);
  d88::MemorySource large(huge.data(), huge.size());
  EXPECT_EQ(english(formats::readImageDisk(large).stopped),
            "the file holds more than the 6793600 bytes read of this format");
  testing_support::FailingSource failing(imd, 100);
  const d88::ConvertedDump failed = formats::readImageDisk(failing);
  EXPECT_EQ(english(failed.stopped), "the file cannot be read");
  // Bytes before offset 100 could be read, but a failed read must not yield part of a disk.
  EXPECT_EQ(failed.found.sectors, 0);
  d88::MemorySource whole(imd.data(), imd.size());
  // Reading through a source must give the same image as reading the same bytes from memory.
  EXPECT_EQ(formats::readImageDisk(whole).image,
            formats::readImageDisk(imd.data(), imd.size()).image);
}

// Whether a file's D88 disks fill it exactly rests on its size as the source
// tells it, not on where a read first fails: a fault in the file's last byte,
// which no reader asks for, leaves a whole D88 file whose name begins as an HFE
// capture does (and which is no HFE capture: three sides) the D88 image it is.
TEST(OpenDumpTest, AFaultNoReaderMeetsLeavesTheFileItsSize) {
  d88build::Disk disk = setDisk(-1, 3);
  disk.name = "HXCPICFE\x01\x01\x03";  // version, tracks, sides
  const Bytes bytes = d88build::serialiseImage({disk});
  const auto size = static_cast<std::int64_t>(bytes.size());
  d88::D88Image image;
  diskset::DumpOpening opening;
  ASSERT_TRUE(diskset::openDump(
      image, std::make_unique<testing_support::FailingSource>(bytes, size - 1), &opening));
  EXPECT_EQ(opening.format, nullptr);
  EXPECT_FALSE(opening.readFault.failed);
  ASSERT_EQ(image.diskCount(), 1);
  ASSERT_TRUE(image.selectDisk(0));
  // The whole name must come back, the three control bytes included. None of them is zero, so the
  // name is not cut short as a C string.
  EXPECT_EQ(std::string(image.diskName()), disk.name);
}

TEST(OpenDumpTest, ANullSourceFailsAsTheReaderDoes) {
  d88::D88Image image;
  diskset::DumpOpening opening;
  // The null source must be reported as a failure, not as an empty image, and no format may be
  // named.
  EXPECT_FALSE(diskset::openDump(image, nullptr, &opening));
  EXPECT_EQ(opening.format, nullptr);
}

}  // namespace
