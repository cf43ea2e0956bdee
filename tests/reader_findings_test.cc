// What each reader hands on of a damaged or cut-short dump: findings as values,
// a catalogue pattern and its values, never words.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "flux/dump_conversion.h"
#include "flux/kryoflux_stream.h"
#include "formats/imagedisk.h"
#include "formats/raw_image.h"
#include "formats/teledisk.h"
#include "testimages/dump_writers.h"
#include "tests/finding_support.h"
#include "text/finding.h"

namespace {

using d88build::Bytes;
using text::Finding;
using text::Numbers;

// Every data byte equals the sector number, so the sectors of a track differ from one another.
d88build::ImdSector imdSector(std::uint8_t r) {
  d88build::ImdSector sector;
  sector.r = r;
  sector.data = Bytes(256, r);
  return sector;
}

// Sectors are numbered from 1 up to `sectors`. With 0 the loop adds none, which gives the empty
// track records that the case of cylinders past the table needs.
d88build::ImdTrack imdTrack(std::uint8_t cylinder, std::uint8_t head, int sectors) {
  d88build::ImdTrack track;
  track.cylinder = cylinder;
  track.head = head;
  for (int r = 1; r <= sectors; ++r)
    track.sectors.push_back(imdSector(static_cast<std::uint8_t>(r)));
  return track;
}

// A track of two sectors. With `wrongChecksum` only R 2 is damaged, so each such track adds
// exactly one to the count of failing sectors.
d88build::Td0Track td0Track(std::uint8_t cylinder, bool wrongChecksum) {
  d88build::Td0Track track;
  track.cylinder = cylinder;
  for (std::uint8_t r = 1; r <= 2; ++r) {
    d88build::Td0Sector sector;
    sector.c = cylinder;
    sector.r = r;
    sector.data = Bytes(256, static_cast<std::uint8_t>(cylinder + r));
    sector.wrongChecksum = wrongChecksum && r == 2;
    track.sectors.push_back(sector);
  }
  return track;
}

// Takes the dump by value, so the caller's bytes stay whole for other cases. `size` must not
// exceed the dump's length: resize would then pad with zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// One damaged dump and what its reader must report.
struct DumpCase {
  const char* what;
  // Run by the test inside its trace, so a failure while reading is reported under `what`.
  std::function<d88::ConvertedDump()> read;
  // The finding that ended the reading early; a default Finding where the reader got to the end.
  Finding stopped;
  // Findings that did not stop the reader, in the order it reports them. They can stand beside a
  // `stopped`, as in the cut TeleDisk case.
  std::vector<Finding> details;
};

d88::ConvertedDump imageDisk(const Bytes& bytes) {
  return formats::readImageDisk(bytes.data(), bytes.size());
}

d88::ConvertedDump teleDisk(const Bytes& bytes) {
  return formats::readTeleDisk(bytes.data(), bytes.size());
}

// The lambdas that use the dumps built here capture them by value, because they are called after
// this function has returned; a capture by reference would dangle.
std::vector<DumpCase> dumpCases() {
  // Behind the track header come a sector map of 3 bytes, one for each sector, and three sector
  // records of 257 bytes, a type byte and 256 of data. Taking both off the size gives `headerEnd`,
  // and a cut at `headerEnd + 1` leaves one byte of the map. Another sector count or size here
  // must change that sum too.
  const Bytes oneTrack = d88build::imageDisk({imdTrack(0, 0, 3)});
  // The IMD header line, the end mark, then the track header of 5 bytes.
  const std::size_t headerEnd = oneTrack.size() - 3 * 257 - 3;
  d88build::ImdTrack badMode = imdTrack(0, 0, 1);
  // The first value past the valid modes 0 to 5.
  badMode.mode = 6;
  const d88build::Td0Options td0;
  // Records 0 and 2 each hold one bad sector and record 1 none, so the whole dump gives a count of
  // 2 in records 0 and 2. Cut 100 bytes short, it loses the bad sector of record 2, which leaves a
  // count of 1 in record 0 and the singular wording.
  const Bytes checksums =
      d88build::teleDisk({td0Track(0, true), td0Track(1, false), td0Track(2, true)}, td0);
  return {
      {"a raw image cut short",
       [] {
         const Bytes bytes(5220, 0xE5);
         return formats::readRawImage(bytes.data(), bytes.size());
       },
       Finding("the file holds %lld bytes, not the %lld of a raw image", 5220LL, 327680LL),
       {}},
      {"an ImageDisk header without its end mark",
       [] {
         return imageDisk(Bytes{'I', 'M', 'D', ' ', '1', '.', '1', '8'});
       },
       Finding("the header has no end mark (0x1A)"),
       {}},
      {"an ImageDisk track of an unknown mode",
       [=] { return imageDisk(d88build::imageDisk({badMode})); },
       Finding("track record %d: %s", 0, Finding("mode %d is none of 0..5", std::uint8_t{6})),
       {}},
      {"an ImageDisk track of head 2",
       [] { return imageDisk(d88build::imageDisk({imdTrack(0, 2, 1)})); },
       Finding("track record %d: %s", 0,
               Finding("cylinder %d has head %d; a disk has heads 0 and 1", 0, 2)),
       {}},
      {"an ImageDisk cut inside its sector map",
       [=] { return imageDisk(cut(oneTrack, headerEnd + 1)); },
       Finding("the file ends inside %s of track record %d", Finding("the sector map"), 0),
       {}},
      // The empty cylinders past the table are told with their count first, then the table's.
      {"an ImageDisk with empty cylinders past the table",
       [] {
         // With two heads, cylinder 90 head 0 would be track 180, beyond the last of the 164
         // tracks, 163. These records hold no sectors, so they end up in the details and the
         // reading does not stop.
         return imageDisk(d88build::imageDisk(
             {imdTrack(0, 0, 1), imdTrack(90, 0, 0), imdTrack(91, 0, 0), imdTrack(95, 0, 0)}));
       },
       Finding(),
       {Finding(
           "%d empty track records past the %d tracks of a D88 disk passed over (cylinders %s)", 3,
           164, Numbers{{90, 91, 95}})}},
      {"a TeleDisk header cut short",
       [] {
         return teleDisk(Bytes{'T', 'D', 0, 0, 0});
       },
       Finding("the file ends inside the header"),
       {}},
      {"a TeleDisk dump whose sectors fail their checksums",
       [=] { return teleDisk(checksums); },
       Finding(),
       {Finding("%d sectors fail the data checksum, in track records %s; they are taken as read "
                "with a data error",
                2, Numbers{{0, 2}})}},
      {"a TeleDisk dump cut inside a data block",
       [=] { return teleDisk(cut(checksums, checksums.size() - 100)); },
       Finding("the file ends inside %s at track record %d", Finding("a data block"), 2),
       {Finding("%d sector fails the data checksum, in track record %s; it is taken as read with "
                "a data error",
                1, Numbers{{0}})}},
      {"an SCP capture cut inside its header",
       [] {
         d88::OwnedMemorySource source(Bytes{'S', 'C', 'P', 0x22, 0x80, 0, 79, 5});
         return flux::convertScp(source);
       },
       Finding("the header or the track table does not fit the file"),
       {}},
  };
}

// Both the finding that stopped the reader and the details are compared, so an extra, absent or
// reordered detail fails too.
TEST(ReaderFindings, EachDamagedOrCutShortDumpIsToldInValues) {
  for (const DumpCase& c : dumpCases()) {
    SCOPED_TRACE(c.what);
    const d88::ConvertedDump dump = c.read();
    EXPECT_EQ(dump.stopped, c.stopped);
    EXPECT_EQ(dump.found.details, c.details);
  }
}

// A raw stream and the findings of its faults, in the order the reader reports them.
struct StreamCase {
  const char* what;
  Bytes stream;
  std::vector<Finding> faults;
};

// Each stream opens with the single byte 0x40, so the block under test starts at byte 1, the
// offset the first two cases expect. None holds an index pulse, hence the closing fault of all
// three. Only the last has a StreamEnd block, so only there is the fault about its absence not
// expected.
TEST(ReaderFindings, EachFaultOfAKryoFluxStreamIsToldInValues) {
  const StreamCase cases[] = {
      {"a flux block cut",
       {0x40, 0x0C, 0x01},
       {Finding("the file ends inside a flux block at byte %llu", 1ull),
        Finding("no StreamEnd block"),
        Finding("%s: the stream read as one revolution", Finding("no index pulse"))}},
      {"an out-of-band block past the end",
       {0x40, 0x0D, 0x02, 0x20, 0x00, 0x01},
       {Finding("out-of-band block of type %d at byte %llu runs past the file's end",
                std::uint8_t{2}, 1ull),
        Finding("no StreamEnd block"),
        Finding("%s: the stream read as one revolution", Finding("no index pulse"))}},
      {"a stream that ended badly",
       {0x40, 0x0D, 0x03, 0x08, 0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x0D, 0x0D, 0x00, 0x00},
       {Finding("the stream ended with result %u%s", 2u, Finding(" (no index signal)")),
        Finding("%s: the stream read as one revolution", Finding("no index pulse"))}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    const flux::StreamTrack track = flux::readKryoFluxStream(c.stream.data(), c.stream.size());
    std::vector<Finding> faults;
    // Just the finding of each fault is kept, which lets the whole list be compared at once, order
    // included.
    for (const flux::StreamTrack::Fault& fault : track.faults) faults.push_back(fault.what);
    EXPECT_EQ(faults, c.faults);
  }
}

}  // namespace
