/*
 * Writes disks with appendDisk() and reads the bytes back through D88Image, so writer and reader
 * are checked against each other. Two disks go one after the other into the same vector, and the
 * reader must find both. The second test gives disks with one value too large and expects a
 * refusal that leaves the vector as it was.
 */
#include "d88/disk_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "d88/d88_image.h"

namespace {

using d88::DiskContent;
using d88::RecordContent;
using d88::WriteResult;

RecordContent record(int c, int h, int r, std::size_t size, std::uint8_t fill) {
  RecordContent out;
  out.c = static_cast<std::uint8_t>(c);
  out.h = static_cast<std::uint8_t>(h);
  out.r = static_cast<std::uint8_t>(r);
  out.data.assign(size, fill);
  return out;
}

TEST(DiskWriterTest, WrittenDisksReadBackRecordForRecord) {
  DiskContent first;
  first.name = "A NAME LONGER THAN SIXTEEN";
  first.mediaType = d88::kMedia2DD;
  // R 16 comes before R 1 and the sizes differ, so a writer that sorted the records or assumed one
  // size would fail below.
  first.tracks[0] = {record(0, 0, 16, 256, 0x11), record(0, 0, 1, 128, 0x22)};
  RecordContent marked = record(1, 1, 3, 256, 0x33);
  marked.deleted = d88::kDeletedMark;
  marked.status = d88::kStatusDataError;
  marked.density = d88::kDensitySingle;
  first.tracks[3] = {marked};
  DiskContent second;
  second.writeProtected = true;
  // Track 163 is 81 * 2 + 1, cylinder 81 on head 1, and its record has a header but no data.
  second.tracks[163] = {record(81, 1, 9, 0, 0)};

  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(d88::appendDisk(first, &bytes), WriteResult::kWritten);
  ASSERT_EQ(d88::appendDisk(second, &bytes), WriteResult::kWritten);
  // The first disk takes 688 + 48 + 512 + 128 = 1376 bytes, so this is byte 0x1A of the second
  // disk's header.
  EXPECT_EQ(bytes[0x2B0 + 16 * 3 + 256 * 2 + 128 + 0x1A], d88::kWriteProtected);

  d88::D88Image image;
  ASSERT_TRUE(image.openSource(std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())));
  ASSERT_EQ(image.diskCount(), 2);
  ASSERT_TRUE(image.selectDisk(0));
  EXPECT_STREQ(image.diskName(), "A NAME LONGER TH");
  EXPECT_EQ(image.mediaType(), d88::kMedia2DD);
  EXPECT_EQ(image.diskSize(), 0x2B0 + 16 * 3 + 256 * 2 + 128);
  EXPECT_EQ(image.trackOffset(1), 0);

  d88::SectorRecord records[4];
  // The array has room for four, so the walk ends at the track's own count of 2.
  d88::TrackWalk walk = image.walkTrack(0, records, 4);
  EXPECT_EQ(walk.end, d88::WalkEnd::kCountReached);
  ASSERT_EQ(walk.records, 2);
  EXPECT_EQ(records[0].id.r, 16);
  EXPECT_EQ(records[1].recordCount, 2);
  EXPECT_EQ(records[1].dataSize, 128);
  walk = image.walkTrack(3, records, 4);
  ASSERT_EQ(walk.records, 1);
  EXPECT_EQ(records[0].deleted, d88::kDeletedMark);
  EXPECT_EQ(records[0].status, d88::kStatusDataError);
  EXPECT_EQ(records[0].density, d88::kDensitySingle);

  std::uint8_t data[256] = {};
  EXPECT_EQ(image.readSector(3, 1, 1, 3, 1, data, 256), 256);
  EXPECT_EQ(data[255], 0x33);

  ASSERT_TRUE(image.selectDisk(1));
  walk = image.walkTrack(163, records, 4);
  ASSERT_EQ(walk.records, 1);
  EXPECT_EQ(records[0].id.c, 81);
  EXPECT_EQ(records[0].dataSize, 0);
}

TEST(DiskWriterTest, DisksPastTheFormatsFieldsAreRefusedAndLeaveTheImageAlone) {
  std::vector<std::uint8_t> bytes(5, 0xEE);
  DiskContent tooMany;
  // One more than a 16-bit record count can hold.
  tooMany.tracks[7].resize(65536);
  EXPECT_EQ(d88::appendDisk(tooMany, &bytes), WriteResult::kTooManyRecords);

  DiskContent tooLong;
  tooLong.tracks[0] = {record(0, 0, 1, 65536, 0)};
  EXPECT_EQ(d88::appendDisk(tooLong, &bytes), WriteResult::kDataTooLong);

  DiskContent tooLarge;
  // Eight records of 65535 bytes fit the fields of a record, so only the disk's total can be
  // refused.
  for (auto& track : tooLarge.tracks) track.assign(8, record(0, 0, 1, 65535, 0));
  EXPECT_EQ(d88::appendDisk(tooLarge, &bytes), WriteResult::kDiskTooLarge);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(5, 0xEE));
}

}  // namespace
