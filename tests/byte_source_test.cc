/*
 * Checks what byte sources answer at, before and past their end, and how D88Image passes a
 * source's failure up to its callers. Images are built in memory, so a test can work out the
 * offset of a record and have FailingSource fail from there on, or within a short range. The same
 * offset and cause must then come back in the fault of the open, lookup or walk that met it. Each
 * test opens a source and selects a disk before it looks up sectors. Other tests write the same
 * bytes to a temporary file and compare it with memory, or change the file while a source still
 * uses it.
 */
#include "d88/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/reopened_file.h"
#include "testimages/d88_builder.h"
#include "tests/test_support.h"

namespace {

using d88::ByteSource;
using d88::D88Image;
using d88::MemorySource;
using d88::WalkEnd;
using d88build::Bytes;
using testing_support::FailingSource;
using testing_support::ScopedTempDir;

// Byte i is i * 7 + 1 modulo 256, so byte 10 is 71. As 7 is odd, no value repeats within 256
// bytes, and a read from a wrong offset shows. The first 100 bytes do not contain 0xEE, which the
// test below uses as its filler.
Bytes counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// Every kind of source (a file, bytes the caller keeps, bytes the source owns),
// over the same 100 bytes, answers alike: a size of 100, what stands there,
// short at the end, nothing past it or for a negative offset, and no failure
// for any of that.
TEST(ByteSource, FileAndMemoryAnswerAlikeUpToAndPastTheEnd) {
  const Bytes bytes = counting(100);
  ScopedTempDir dir;
  testing_support::writeBytes(dir.file("bytes"), bytes);
  std::unique_ptr<ByteSource> file = d88::FileSource::open(dir.file("bytes").c_str());
  ASSERT_NE(file, nullptr);
  MemorySource memory(bytes.data(), bytes.size());
  d88::OwnedMemorySource owned(bytes);
  struct Case {
    const char* what;
    std::int64_t offset, count, expected;
  };
  // The expected count is what lies between the offset and 100, at most the count asked for: 20
  // bytes from 90 give 10. The offset 1 << 40 has 32 zero low bits, so a source that cut it to 32
  // bits would read from 0 and return 5.
  const Case cases[] = {
      {"inside", 10, 20, 20},
      {"the whole", 0, 100, 100},
      {"across the end", 90, 20, 10},
      {"at the end", 100, 5, 0},
      {"far past the end", std::int64_t{1} << 40, 5, 0},
      {"negative offset", -1, 5, 0},
      {"count of 0", 5, 0, 0},
      {"negative count", 5, -3, 0},
  };
  // The casts give the braced list one element type, without which the loop would not compile.
  for (ByteSource* source :
       {file.get(), static_cast<ByteSource*>(&memory), static_cast<ByteSource*>(&owned)}) {
    EXPECT_EQ(source->size(), 100);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The longest read is 100 bytes, so a buffer of 128 always has a filler byte after it to
      // check.
      Bytes out(128, 0xEE);
      const d88::ReadResult read = source->readAt(c.offset, out.data(), c.count);
      const std::int64_t got = read.count;
      EXPECT_EQ(got, c.expected);
      EXPECT_FALSE(read.failed());
      for (std::int64_t i = 0; i < got; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i)], bytes[static_cast<std::size_t>(c.offset + i)]);
      }
      // The source must not write beyond the count it reports.
      EXPECT_EQ(out[static_cast<std::size_t>(got)], 0xEE);
    }
  }
}

TEST(ByteSource, FileThatCannotBeOpenedSaysWhy) {
  ScopedTempDir dir;
  // Cleared first, so that an ENOENT left by an earlier call cannot pass the check.
  errno = 0;
  EXPECT_EQ(d88::FileSource::open(dir.file("missing").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  int error = 0;
  // The reason can also come back through the optional second argument. An empty path counts as a
  // missing file.
  EXPECT_EQ(d88::FileSource::open("", &error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(ByteSource, AReadErrorInMidWalkEndsTheLookupAsAnError) {
  d88build::Disk disk = d88build::standardDisk(3, 1);
  const Bytes bytes = d88build::serialiseDisk(disk);
  // The error strikes inside record 5's header.
  const std::int64_t record5 = 688 + 5 * (16 + 256);
  D88Image image;
  // Records are counted from 0 here, so record 5 starts at 688 + 5 * 272 = 2048 and the source
  // fails from 2056 on, halfway through the 16-byte header.
  ASSERT_TRUE(image.openSource(std::make_unique<FailingSource>(bytes, record5 + 8)));
  ASSERT_TRUE(image.selectDisk(0));
  Bytes out(256);
  // R 5 is record 4 and ends at 2048, before the failure, so it still reads whole.
  const d88::SectorLookup before = image.lookUpSector(0, 0, 0, 5, 1, out.data(), 256);
  EXPECT_EQ(before.end, WalkEnd::kFound);
  EXPECT_EQ(before.bytes, 256);
  // R 6 is record 5. The walk passes five records and then cannot read the header, so the answer
  // is an error and not a missing sector.
  const d88::SectorLookup after = image.lookUpSector(0, 0, 0, 6, 1, out.data(), 256);
  EXPECT_EQ(after.end, WalkEnd::kReadError);
  EXPECT_EQ(after.position, 5);
  EXPECT_TRUE(after.fault.failed);
  EXPECT_EQ(after.fault.offset, record5 + 8) << "where the bytes stopped";
  EXPECT_EQ(after.fault.cause, EIO);
  // readSector returns a plain count, so here the error shows just as 0 bytes.
  EXPECT_EQ(image.readSector(0, 0, 0, 6, 1, out.data(), 256), 0);
  d88::SectorRecord records[16];
  const d88::TrackWalk walk = image.walkTrack(0, records, 16);
  EXPECT_EQ(walk.end, WalkEnd::kReadError);
  EXPECT_EQ(walk.records, 5);
  // Failing inside a sector's data cuts the data short.
  const std::int64_t data7 = 688 + 7 * (16 + 256) + 16;
  // R 8 is record 7, with its data at 688 + 7 * 272 + 16 = 2608. The failure at 2708 leaves the
  // header readable, so the sector is found but gives 100 bytes with dataCut set.
  ASSERT_TRUE(image.openSource(std::make_unique<FailingSource>(bytes, data7 + 100)));
  ASSERT_TRUE(image.selectDisk(0));
  const d88::SectorLookup cut = image.lookUpSector(0, 0, 0, 8, 1, out.data(), 256);
  EXPECT_EQ(cut.end, WalkEnd::kFound);
  EXPECT_EQ(cut.bytes, 100);
  EXPECT_TRUE(cut.dataCut);
  EXPECT_TRUE(cut.fault.failed);
  EXPECT_EQ(cut.fault.offset, data7 + 100);
}

// One unreadable byte costs the sector that holds it and no other: the read
// ahead of a walk that reaches it is made again record by record.
TEST(ByteSource, AFaultHarmsOnlyTheRecordWhoseBytesItCovers) {
  const Bytes bytes = d88build::serialiseDisk(d88build::standardDisk(1));
  struct Case {
    const char* what;
    std::int64_t at;
  };
  const std::int64_t record7 = testing_support::standardRecordOffset(0, 35, 7);
  for (const Case& c :
       {Case{"in R 7's data", record7 + 16 + 200}, Case{"in R 7's header", record7 + 3}}) {
    SCOPED_TRACE(c.what);
    const bool inHeader = c.at < record7 + 16;
    // The range ends before c.at + 1, so exactly one byte fails and the bytes after it can be
    // read.
    auto owned = std::make_unique<FailingSource>(bytes, c.at, c.at + 1, EIO);
    // The image takes ownership below. This pointer is for asking the count of failures, and is
    // good while the image keeps the source.
    FailingSource* source = owned.get();
    D88Image image;
    ASSERT_TRUE(image.openSource(std::move(owned)));
    ASSERT_TRUE(image.selectDisk(0));
    Bytes out(256);
    // Track 35 is cylinder 17, head 1. Its neighbours are read too, to show that the harm stays
    // within the track.
    for (int track : {34, 35, 36}) {
      for (int r = 1; r <= 16; ++r) {
        SCOPED_TRACE(testing::Message() << "track " << track << " R " << r);
        const d88::SectorLookup got =
            image.lookUpSector(track, track / 2, track % 2, r, 1, out.data(), 256);
        // The walk finds the next record through the header before it, so a bad header also hides
        // R 8 to R 16. Bad data costs R 7 alone.
        const bool harmed = track == 35 && (r == 7 || (inHeader && r > 7));
        EXPECT_EQ(got.fault.failed, harmed);
        if (!harmed) {
          ASSERT_EQ(got.end, WalkEnd::kFound);
          EXPECT_EQ(got.bytes, 256);
          EXPECT_EQ(out[255], d88build::patternByte(1, track, r, 255));
          continue;
        }
        EXPECT_EQ(got.fault.offset, c.at);
        if (inHeader) {
          EXPECT_EQ(got.end, WalkEnd::kReadError);
          // R 1 to R 6 were passed before the header that failed.
          EXPECT_EQ(got.position, 6);
        } else {
          EXPECT_EQ(got.end, WalkEnd::kFound);
          // The data is good up to the bad byte, which is byte 200 of the sector.
          EXPECT_EQ(got.bytes, 200);
        }
      }
    }
    EXPECT_GT(source->failures(), 0);
    d88::SectorRecord records[16];
    const d88::TrackWalk walk = image.walkTrack(35, records, 16);
    // A walk that lists records does not fail over sector data: with the bad byte there it still
    // counts all 16.
    EXPECT_EQ(walk.end, inHeader ? WalkEnd::kReadError : WalkEnd::kCountReached);
    EXPECT_EQ(walk.records, inHeader ? 6 : 16);
    EXPECT_EQ(image.walkTrack(34, records, 16).end, WalkEnd::kCountReached);
  }
}

// A file that ends before the size it had at open has lost bytes: a failure,
// unlike a file that was that short from the start.
TEST(ByteSource, AFileThatShrinksWhileOpenFailsItsReads) {
  ScopedTempDir dir;
  const std::string path = dir.file("image.d88");
  testing_support::writeBytes(path, Bytes(10000, 0x42));
  const auto file = d88::FileSource::open(path.c_str());
  ASSERT_NE(file, nullptr);
  Bytes out(20000);
  EXPECT_EQ(file->size(), 10000);
  // Asks for 5000 to 15000 of a file of 10000 bytes. Stopping at the size the file had at open is
  // an ordinary short read.
  d88::ReadResult read = file->readAt(5000, out.data(), 10000);
  EXPECT_EQ(read.count, 5000);
  EXPECT_FALSE(read.failed()) << "the end of the file as it was opened";
  std::filesystem::resize_file(path, 6000);
  EXPECT_EQ(file->size(), 10000) << "the size it had at open";
  // This range lies wholly within the 6000 bytes left, so the shrinking does not touch it.
  read = file->readAt(0, out.data(), 5000);
  EXPECT_EQ(read.count, 5000);
  EXPECT_FALSE(read.failed());
  // Of 5000 to 7000, the bytes up to 6000 are still there. The fault names 6000, the first byte
  // lost.
  read = file->readAt(5000, out.data(), 2000);
  EXPECT_EQ(read.count, 1000);
  EXPECT_TRUE(read.failed());
  EXPECT_EQ(read.fault.offset, 6000);
  EXPECT_EQ(read.fault.cause, d88::kErrorSourceShrank);
  EXPECT_STREQ(d88::readErrorText(read.fault.cause), "the file became shorter while it was read");
  read = file->readAt(10000, out.data(), 100);
  EXPECT_EQ(read.count, 0);
  EXPECT_FALSE(read.failed()) << "past the size at open nothing was lost";
  // Grown again: what is there is read.
  testing_support::writeBytes(path, Bytes(12000, 0x43));
  // The file now has 12000 bytes and the read returns 12000 - 5000 = 7000, so the size at open
  // decides what counts as lost but does not cap a read.
  read = file->readAt(5000, out.data(), 10000);
  EXPECT_EQ(read.count, 7000);
  EXPECT_FALSE(read.failed());
}

TEST(ByteSource, AReadErrorWhileOpeningFailsTheOpen) {
  const Bytes bytes =
      d88build::serialiseImage({d88build::standardDisk(1, 1), d88build::standardDisk(2, 1)});
  D88Image image;
  // The first disk takes 688 + 16 * 272 = 5040 bytes. A source that fails from 5000 on cannot give
  // the second disk's header, and the whole open fails: not even the first disk is kept.
  EXPECT_FALSE(image.openSource(std::make_unique<FailingSource>(bytes, 5000)));
  EXPECT_EQ(image.diskCount(), 0);
  EXPECT_FALSE(image.selectDisk(0));
  EXPECT_FALSE(image.openSource(nullptr));
}

// The fault of a failed open is what the caller reports: the open returns it.
TEST(ByteSource, AFailedOpenReturnsItsFault) {
  const Bytes bytes = d88build::serialiseImage({d88build::standardDisk(1, 1)});
  D88Image image;
  // One byte of the disk header fails, with a cause other than EIO, to show that the source's own
  // cause comes back unchanged.
  const d88::ReadOutcome failed =
      image.openSource(std::make_unique<FailingSource>(bytes, 100, 101, EACCES));
  EXPECT_FALSE(failed);
  EXPECT_TRUE(failed.fault.failed);
  EXPECT_EQ(failed.fault.offset, 100);
  EXPECT_EQ(failed.fault.cause, EACCES);
  // The same image object opens again after a failure, and the old fault must not come along.
  const d88::ReadOutcome opened = image.openSource(std::make_unique<d88::OwnedMemorySource>(bytes));
  EXPECT_TRUE(opened);
  EXPECT_FALSE(opened.fault.failed);
  // A false outcome does not by itself mean a read error; a caller has to look at fault.failed to
  // tell the two apart.
  const d88::ReadOutcome none = image.openSource(nullptr);
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.fault.failed) << "a null source is no failure to read";
}

// No operation returns the fault of the one before, also one refused before it
// reads.
TEST(ByteSource, NoOperationReportsTheFaultOfTheOneBefore) {
  const Bytes bytes = d88build::serialiseImage({d88build::standardDisk(3, 1)});
  const std::int64_t record5 = 688 + 5 * (16 + 256);
  Bytes out(256);
  d88::SectorRecord records[16];
  struct Case {
    const char* what;
    // True when the operation is refused; *fault is the fault it returns.
    bool (*refused)(D88Image& image, std::uint8_t* out, d88::SectorRecord* records,
                    d88::ReadFault* fault);
  };
  // Lambdas without captures convert to the plain function pointer in Case, which is why the image
  // and the buffers come in as arguments.
  const Case cases[] = {
      {"a select of a disk past the last",
       [](D88Image& image, std::uint8_t*, d88::SectorRecord*, d88::ReadFault* fault) {
         // The image holds one disk, so index 0 is the last.
         const d88::ReadOutcome selected = image.selectDisk(1);
         *fault = selected.fault;
         return !selected;
       }},
      {"a lookup on a track outside the table",
       [](D88Image& image, std::uint8_t* out, d88::SectorRecord*, d88::ReadFault* fault) {
         const d88::SectorLookup lookup = image.lookUpSector(200, 0, 0, 1, 1, out, 256);
         *fault = lookup.fault;
         return lookup.end == WalkEnd::kTrackIndex;
       }},
      {"a walk of an absent track",
       [](D88Image& image, std::uint8_t*, d88::SectorRecord* records, d88::ReadFault* fault) {
         // Just track 0 was built. Track 100 has a place in the table but no data, unlike track
         // 200 above, which is outside it.
         const d88::TrackWalk walk = image.walkTrack(100, records, 16);
         *fault = walk.fault;
         return walk.end == WalkEnd::kTrackAbsent;
       }},
      {"a listing of an absent track",
       [](D88Image& image, std::uint8_t*, d88::SectorRecord* records, d88::ReadFault* fault) {
         const d88::TrackWalk walk = image.listSectorRecords(100, records, 16);
         *fault = walk.fault;
         return walk.records == 0;
       }},
      {"a run of no bytes",
       [](D88Image& image, std::uint8_t* out, d88::SectorRecord*, d88::ReadFault* fault) {
         const d88::SectorRun run = image.readSectorRun(0, 0, 0, 1, 1, out, 0);
         *fault = run.lookup.fault;
         return run.bytes == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new image for each case, so that no case depends on what the one before left behind.
    D88Image image;
    ASSERT_TRUE(image.openSource(std::make_unique<FailingSource>(bytes, record5 + 8)));
    ASSERT_TRUE(image.selectDisk(0));
    // This walk must fail first, or there would be no earlier fault to carry over.
    const d88::TrackWalk failed = image.walkTrack(0, records, 16);
    ASSERT_EQ(failed.end, WalkEnd::kReadError);
    ASSERT_TRUE(failed.fault.failed);
    // Starts as the old fault, so an operation that hands back nothing new would fail the last
    // check.
    d88::ReadFault fault = failed.fault;
    EXPECT_TRUE(c.refused(image, out.data(), records, &fault));
    EXPECT_FALSE(fault.failed);
  }
}

TEST(ByteSource, AnImageInMemoryReadsAsTheSameImageInAFile) {
  d88build::Disk disk = d88build::standardDisk(5, 4);
  disk.name = "MEMORY";
  const Bytes bytes = d88build::serialiseImage({disk, disk});
  ScopedTempDir dir;
  testing_support::writeBytes(dir.file("image.d88"), bytes);
  D88Image fromFile, fromMemory;
  ASSERT_TRUE(testing_support::openFile(fromFile, dir.file("image.d88").c_str()));
  ASSERT_TRUE(fromMemory.openSource(std::make_unique<MemorySource>(bytes.data(), bytes.size())));
  ASSERT_EQ(fromMemory.diskCount(), 2);
  ASSERT_EQ(fromFile.diskCount(), 2);
  // The second of two equal disks is read, so both sources must also apply the offset at which
  // that disk starts.
  ASSERT_TRUE(fromFile.selectDisk(1));
  ASSERT_TRUE(fromMemory.selectDisk(1));
  EXPECT_STREQ(fromMemory.diskName(), "MEMORY");
  // The buffers start out different, so they can be equal just when both reads fill all 4096
  // bytes, 16 sectors of 256.
  Bytes a(4096, 0), b(4096, 1);
  EXPECT_EQ(fromFile.readSectors(0, 0, 0, 1, 1, a.data(), 4096), 4096);
  EXPECT_EQ(fromMemory.readSectors(0, 0, 0, 1, 1, b.data(), 4096), 4096);
  EXPECT_EQ(a, b);
}

// Every prefix of an image gives the same answers from a file and from memory.
TEST(ByteSource, EveryPrefixReadsTheSameFromAFileAndFromMemory) {
  d88build::Disk disk = d88build::standardDisk(4, 2);
  // Track 1 gets a record whose count field is 0 and another whose data is cut to 100 bytes, so
  // that the two sources are also compared on irregular records.
  disk.tracks[1][3].recordCount = 0;
  disk.tracks[1][5].data.resize(100);
  const Bytes whole = d88build::serialiseDisk(disk);
  ScopedTempDir dir;
  // The sizes run 680, 717, 754 and so on. The first ends 8 bytes short of the 688 before track 0,
  // and the step of 37 moves the cut to changing places within the 272-byte records.
  for (std::size_t size = 680; size <= whole.size(); size += 37) {
    SCOPED_TRACE(size);
    // MemorySource reads from the caller's bytes, so prefix must be declared before fromMemory and
    // outlive it.
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    testing_support::writeBytes(dir.file("prefix"), prefix);
    D88Image fromFile, fromMemory;
    ASSERT_TRUE(testing_support::openFile(fromFile, dir.file("prefix").c_str()));
    ASSERT_TRUE(
        fromMemory.openSource(std::make_unique<MemorySource>(prefix.data(), prefix.size())));
    ASSERT_EQ(fromFile.diskCount(), fromMemory.diskCount());
    // A prefix too short to hold a disk leaves nothing to select; that both sources agree on this
    // was checked above.
    if (fromFile.diskCount() == 0) continue;
    ASSERT_TRUE(fromFile.selectDisk(0));
    ASSERT_TRUE(fromMemory.selectDisk(0));
    for (int track = 0; track < 2; ++track) {
      // R 17 is not on the track, so its lookup has to go through all the records.
      for (int r = 1; r <= 17; ++r) {
        // The buffers are longer than a sector and filled alike, so the comparison also covers
        // bytes the lookup should leave alone.
        Bytes a(300, 0xEE), b(300, 0xEE);
        const d88::SectorLookup fa = fromFile.lookUpSector(track, 0, track, r, 1, a.data(), 300);
        const d88::SectorLookup fb = fromMemory.lookUpSector(track, 0, track, r, 1, b.data(), 300);
        ASSERT_EQ(fa.end, fb.end) << "track " << track << " R " << r;
        ASSERT_EQ(fa.position, fb.position);
        ASSERT_EQ(fa.bytes, fb.bytes);
        ASSERT_EQ(fa.dataCut, fb.dataCut);
        ASSERT_EQ(a, b);
      }
      d88::SectorRecord ra[20], rb[20];
      const d88::TrackWalk wa = fromFile.walkTrack(track, ra, 20);
      const d88::TrackWalk wb = fromMemory.walkTrack(track, rb, 20);
      ASSERT_EQ(wa.end, wb.end);
      ASSERT_EQ(wa.records, wb.records);
    }
  }
}

// Files kept past the number that stay open read as they did, each opened
// again by its path; one replaced under its name, or changed, then fails.
TEST(ReopenedFile, ReadsPastTheOpenOnesAndFailsForAFileReplaced) {
  ScopedTempDir dir;
  // More than twice the number that stay open, so going through the files in order keeps closing
  // earlier ones. Each file is filled with its own index, which must fit in a byte: the limit may
  // be at most 127 for the check on byte to hold.
  const int kept = d88::kMaxReopenedOpen * 2 + 1;
  std::vector<std::unique_ptr<ByteSource>> files;
  for (int i = 0; i < kept; ++i) {
    const std::string path = dir.file("f" + std::to_string(i));
    testing_support::writeBytes(path, Bytes(100, static_cast<std::uint8_t>(i)));
    files.push_back(d88::ReopenedFile::of(d88::FileSource::open(path.c_str()), path));
    // Makes sure that of() really wrapped the file, as a plain FileSource would pass the reads
    // below as well.
    ASSERT_NE(dynamic_cast<d88::ReopenedFile*>(files.back().get()), nullptr);
  }
  // The second round comes back to files that later ones have pushed out, so they must be opened
  // again by path.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kept; ++i) {
      std::uint8_t byte = 0xFF;
      const d88::ReadResult read = files[i]->readAt(50, &byte, 1);
      EXPECT_EQ(read.count, 1);
      EXPECT_FALSE(read.failed()) << i;
      EXPECT_EQ(byte, i);
    }
  }
  // The first has been closed since: a new file under its name is not it.
  std::filesystem::remove(dir.file("f0"));
  // The new f0 has the same size and the same zero bytes as the old one, so the content cannot
  // give the replacement away.
  testing_support::writeBytes(dir.file("f0"), Bytes(100, 0));
  // The second is changed where it lies.
  testing_support::writeBytes(dir.file("f1"), Bytes(101, 1));
  std::filesystem::remove(dir.file("f2"));
  for (int i = 0; i < 3; ++i) {
    std::uint8_t byte = 0;
    const d88::ReadResult read = files[i]->readAt(0, &byte, 1);
    EXPECT_TRUE(read.failed()) << i;
    EXPECT_EQ(read.count, 0);
    // f0 was replaced and f1 grew from 100 to 101 bytes, which share one cause. f2 is gone, so the
    // error from opening it comes through as it is.
    EXPECT_EQ(read.fault.cause, i < 2 ? d88::kErrorSourceReplaced : ENOENT) << i;
  }
  EXPECT_STREQ(d88::readErrorText(d88::kErrorSourceReplaced),
               "the file was replaced or changed while the run read it");
}

}  // namespace
