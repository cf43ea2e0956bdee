/*
 * Builds disks in memory, damages single details of some, and checks the label reading, the
 * outcome of one file's run of sectors and the list of sectors a run touches. The fixture's open()
 * serialises a disk, puts a source over the bytes and selects disk 0; it must come before
 * readLabel() or planFile(), which read through the shared reader into the shared buffer.
 * runPositions() needs no disk, so its test stands outside the fixture.
 */
#include "diskset/disk_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "testimages/d88_builder.h"
#include "tests/test_support.h"

namespace {

using d88::WalkEnd;
using d88build::Bytes;
using d88build::Disk;
using diskset::FileCut;
using diskset::FileOutcome;
using diskset::LabelFinding;
using testing_support::FailingSource;

class DiskPlanTest : public ::testing::Test {
 protected:
  // Opens the disk as the only one of an image kept in memory and selects it.
  void open(const Disk& disk, std::int64_t failFrom = -1) {
    image_ = d88build::serialiseImage({disk});
    std::unique_ptr<d88::ByteSource> source;
    if (failFrom >= 0) {
      source = std::make_unique<FailingSource>(image_, failFrom);
    } else {
      source = std::make_unique<d88::MemorySource>(image_.data(), image_.size());
    }
    ASSERT_TRUE(reader.openSource(std::move(source)));
    ASSERT_TRUE(diskset::selectSetDisk(reader, 0));
  }

  // Byte `i` of the run of sectors R 1.. of `track` on the standard disk of seed 1.
  static std::uint8_t runByte(int track, int i) {
    // Sectors hold 256 bytes and R counts from 1: byte 300 is byte 44 of R 2.
    return d88build::patternByte(1, track, 1 + i / 256, i % 256);
  }

  // Declared before reader, so it is destroyed after it and the bytes handed over by pointer
  // outlast the reader.
  Bytes image_;
  d88::D88Image reader;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(8192, 0xEE);
};

TEST_F(DiskPlanTest, LabelIsJudgedFromThisDisksSectorAlone) {
  Disk recognised = testing_support::setDisk(0, 1);
  Disk oneOff = testing_support::setDisk(1, 1);
  // The label is 44 bytes from byte 3 of the sector, so 3 + 43 is its last byte: a comparison that
  // stopped early would still recognise this disk.
  d88build::findSector(oneOff, 0, 16)->data[3 + 43] = '2';
  Disk countZero = testing_support::setDisk(0, 1);
  // Only R 16's own count is cleared, so the walk passes the 15 records before it and ends at
  // position 15, counted from 0.
  d88build::findSector(countZero, 0, 16)->recordCount = 0;
  Disk shortSector = testing_support::setDisk(0, 1);
  // A whole label needs 3 + 44 = 47 bytes.
  d88build::findSector(shortSector, 0, 16)->data.resize(46);
  Disk noTrack0 = testing_support::setDisk(0, 1);
  noTrack0.tracks.erase(0);
  struct Case {
    const char* what;
    const Disk& disk;
    LabelFinding finding;
    int row;  // -1 for none
    WalkEnd end;
    std::int32_t position;
    std::int32_t bytes;
  };
  const Case cases[] = {
      {"recognised", recognised, LabelFinding::kRecognised, 0, WalkEnd::kFound, 15, 256},
      {"one byte off", oneOff, LabelFinding::kUnknown, -1, WalkEnd::kFound, 15, 256},
      {"record count 0", countZero, LabelFinding::kNotFound, -1, WalkEnd::kCountZero, 15, 0},
      {"one byte short of the label", shortSector, LabelFinding::kTooShort, -1, WalkEnd::kFound, 15,
       46},
      {"track 0 absent", noTrack0, LabelFinding::kNotFound, -1, WalkEnd::kTrackAbsent, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.disk);
    // What an earlier disk's label read left in the buffer must not count.
    std::memcpy(buffer.data() + 3, testing_support::kLabels[0], 44);
    const diskset::LabelReading reading = diskset::readLabel(reader, buffer.data());
    EXPECT_EQ(reading.finding, c.finding);
    EXPECT_EQ(reading.row, c.row < 0 ? nullptr : &diskset::kDiskLabels[c.row]);
    EXPECT_EQ(reading.lookup.end, c.end);
    EXPECT_EQ(reading.lookup.position, c.position);
    EXPECT_EQ(reading.lookup.bytes, c.bytes);
    // A label pointer is expected only when all 44 bytes were read, whether or not they match a
    // row, and it points into the caller's buffer.
    const bool whole =
        c.finding == LabelFinding::kRecognised || c.finding == LabelFinding::kUnknown;
    EXPECT_EQ(reading.label, whole ? buffer.data() + 3 : nullptr);
  }
}

TEST_F(DiskPlanTest, FileOutcomeComesFromTheRun) {
  const Disk standard = d88build::standardDisk(1, 8);
  Disk missingR3 = standard;
  missingR3.tracks[5].erase(missingR3.tracks[5].begin() + 2);
  Disk shortR2 = standard;
  // The 100 bytes left do not count as delivered: the run keeps the 256 of R 1, and everything
  // after them, these 100 included, is expected as zeros.
  d88build::findSector(shortR2, 5, 2)->data.resize(100);
  Disk noR1 = standard;
  d88build::findSector(noR1, 5, 1)->r = 99;
  struct Case {
    const char* what;
    const Disk& disk;
    std::int32_t skip, length;
    FileOutcome outcome;
    std::int32_t bytes;  // delivered by the run
    std::int32_t stopR;  // the sector it stopped at, 0 for none
    WalkEnd end;         // its lookup's end, when it stopped
  };
  // The run covers the skipped bytes too: skip 256 and length 512 deliver 768. A skip of 4096 and
  // a length of 4097 make 8193, one byte more than the buffer holds. Where stopR is 0 the lookup's
  // end is not checked, so kNotOpen only fills the field.
  const Case cases[] = {
      {"complete", standard, 0, 3072, FileOutcome::kComplete, 3072, 0, WalkEnd::kNotOpen},
      {"skip, then the rest", standard, 256, 512, FileOutcome::kComplete, 768, 0,
       WalkEnd::kNotOpen},
      {"a sector missing in mid-run", missingR3, 0, 3072, FileOutcome::kZeroFilled, 512, 3,
       WalkEnd::kCountReached},
      {"a short sector in mid-run", shortR2, 0, 1024, FileOutcome::kZeroFilled, 256, 2,
       WalkEnd::kFound},
      {"the first sector missing", noR1, 0, 512, FileOutcome::kSkipped, 0, 1,
       WalkEnd::kCountReached},
      {"a length of 0", standard, 0, 0, FileOutcome::kSkipped, 0, 0, WalkEnd::kNotOpen},
      {"a negative skip", standard, -1, 256, FileOutcome::kUnfit, 0, 0, WalkEnd::kNotOpen},
      {"a negative length", standard, 0, -256, FileOutcome::kUnfit, 0, 0, WalkEnd::kNotOpen},
      {"larger than the buffer", standard, 4096, 4097, FileOutcome::kUnfit, 0, 0,
       WalkEnd::kNotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.disk);
    buffer.assign(buffer.size(), 0xEE);
    const FileCut cut{"FILE", 5, 2, 1, 1, 1, c.skip, c.length};
    const diskset::FilePlan plan =
        diskset::planFile(reader, cut, buffer.data(), static_cast<std::int32_t>(buffer.size()));
    EXPECT_EQ(plan.outcome, c.outcome);
    EXPECT_EQ(plan.run.bytes, c.bytes);
    EXPECT_EQ(plan.run.stoppedShort, c.stopR != 0);
    if (c.stopR != 0) {
      EXPECT_EQ(plan.run.stoppedAt.r, c.stopR);
      EXPECT_EQ(plan.run.lookup.end, c.end);
    }
    if (c.outcome == FileOutcome::kUnfit) {
      EXPECT_EQ(buffer[0], 0xEE) << "nothing is read";
      continue;
    }
    EXPECT_EQ(plan.wanted, c.skip + c.length);
    if (c.outcome == FileOutcome::kSkipped) continue;  // no file: the buffer is not its
    // The run's bytes as the disk holds them, then zeros up to the run's length.
    for (std::int32_t i = 0; i < plan.wanted; ++i) {
      // With R 3 missing, bytes 0 to 511 follow the pattern and 512 to 3071 must be 0, not the
      // 0xEE put there before the call.
      const std::uint8_t expected = i < c.bytes ? runByte(5, i) : 0;
      ASSERT_EQ(buffer[static_cast<std::size_t>(i)], expected) << "byte " << i;
    }
    EXPECT_EQ(buffer[static_cast<std::size_t>(plan.wanted)], 0xEE) << "nothing past the run";
  }
}

TEST_F(DiskPlanTest, AReadErrorInMidWalkEndsTheRunThere) {
  // Reading fails from the header of track 5's R 3 on.
  const Disk disk = d88build::standardDisk(1, 8);
  // 22992: the disk header's 688 bytes, five tracks of 16 records and two records of track 5, a
  // record being 16 bytes of header and 256 of data.
  open(disk, 688 + 5 * 16 * 272 + 2 * 272);
  const diskset::FilePlan plan =
      diskset::planFile(reader, FileCut{"FILE", 5, 2, 1, 1, 1, 0, 1024}, buffer.data(), 8192);
  // The same 512 bytes arrive as when R 3 is missing, but here the outcome must tell a failed read
  // from a zero-filled file.
  EXPECT_EQ(plan.outcome, FileOutcome::kReadError);
  EXPECT_EQ(plan.run.bytes, 512);
  EXPECT_EQ(plan.run.stoppedAt.r, 3);
  EXPECT_EQ(plan.run.lookup.end, WalkEnd::kReadError);
  EXPECT_EQ(plan.run.lookup.position, 2);
  EXPECT_TRUE(plan.run.lookup.fault.failed);
  EXPECT_EQ(plan.run.lookup.fault.offset, 688 + 5 * 16 * 272 + 2 * 272);
}

}  // namespace

// The run's sectors as d88cut seeks them: on past R 16 to the next track's R 1
// (head 1, then the next cylinder's head 0); none for numbers no cut has.
TEST(RunPositions, FollowTheRunOverTracksAndRefuseWhatNoCutHas) {
  using d88::RunPosition;
  const auto positions = [](const FileCut& cut, std::int64_t bytes) {
    std::vector<std::array<std::int32_t, 4>> out;
    for (const RunPosition& at : diskset::runPositions(cut, bytes)) {
      out.push_back({at.track, at.c, at.h, at.r});
    }
    return out;
  };
  using Seen = std::vector<std::array<std::int32_t, 4>>;
  // 768 bytes are three sectors of 128 << 1 = 256. Going from head 0 to head 1 keeps cylinder 2;
  // the next case leaves head 1 and so moves on to cylinder 3.
  EXPECT_EQ(positions(FileCut{"F", 4, 2, 0, 15, 1, 0, 768}, 768),
            (Seen{{4, 2, 0, 15}, {4, 2, 0, 16}, {5, 2, 1, 1}}));
  EXPECT_EQ(positions(FileCut{"F", 5, 2, 1, 16, 1, 0, 300}, 300),
            (Seen{{5, 2, 1, 16}, {6, 3, 0, 1}}));
  // Size code 0 means 128 bytes, so the 129th byte brings in a second sector.
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 0, 0, 128}, 129),
            (Seen{{0, 0, 0, 1}, {0, 0, 0, 2}}));
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 1, 0, 0}, 0), Seen{});
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 10, 0, 256}, 256), Seen{});
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 1, -1, 256}, 255), Seen{});
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 1, 0, 256}, diskset::kTransferBufferSize + 1),
            Seen{});
  // Code 9 and a full buffer are the largest values accepted, next to the refused 10 and one byte
  // more above.
  EXPECT_EQ(positions(FileCut{"F", 0, 0, 0, 1, 9, 0, 256}, diskset::kTransferBufferSize).size(),
            static_cast<std::size_t>(diskset::kTransferBufferSize / (128 << 9)));
}
