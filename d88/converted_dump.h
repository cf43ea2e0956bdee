// What a reader of another image format hands on: the dump's disk as a D88
// image built in memory, and what the reading found on the way.
#ifndef D88_CONVERTED_DUMP_H_
#define D88_CONVERTED_DUMP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_format.h"
#include "text/finding.h"

namespace d88 {

// The most one track of a converted disk holds, record headers included: what
// passes under the head in one revolution of the densest track a D88 disk
// describes (500 kbps MFM at 300 rpm: 62,500 bytes a second, 5 revolutions),
// and one largest record (its header, 8 KB of data) beyond it, for a sector
// that runs on past the index. No floppy's track holds more.
constexpr std::int64_t kDensestTrackBytes = 500000 / 8 / 5;
constexpr std::int64_t kMaxConvertedTrackSize = kDensestTrackBytes + kSectorHeaderSize + 8192;
// So a converted disk holds at most its header and that much in each track.
constexpr std::int64_t kMaxConvertedDiskSize =
    kDiskHeaderSize + std::int64_t{kTrackCount} * kMaxConvertedTrackSize;

// A sector that no reading of a capture gave right at once, rebuilt from its
// readings and proven by its data CRC: good in the disk built, its history here.
struct RebuiltSector {
  std::int32_t disk = 0;  // the disk's index in the image built
  std::int32_t track = 0;
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  // How, after the word "rebuilt": "from 5 readings (revolutions 1..5 of
  // capture track 62) by their vote (its CRC holds; 6 ways tried in all)".
  text::Finding how;
};

// One reading of a sector's data field whose CRC failed, from the byte after
// its mark: the data, then its two CRC bytes, and per byte how doubtful its
// cells were (0 when every transition fell on a cell's edge, 255 at half a
// cell off or where two decodings disagree).
struct SectorReading {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> doubt;
  bool deleted = false;
  std::int32_t revolution = 0;     // from 0
  std::int32_t physicalTrack = 0;  // the capture's track
};

// A sector a capture's decoding saw but could not give back: its readings
// and the second decodings whose CRC failed too, kept so that a merge can
// rebuild it from these and other captures' readings of the same sector.
struct UnreadSector {
  std::int32_t disk = 0;  // the disk's index in the image built
  std::int32_t track = 0;
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
  std::vector<SectorReading> readings;
  std::vector<SectorReading> secondDecodings;
};

// Whether `sector`, a RebuiltSector or an UnreadSector, is the one of track
// `track` whose ID is that of `id` (a SectorId or a record: any with C, H, R
// and N), on whichever disk.
template <typename Sector, typename Id>
bool isSector(const Sector& sector, std::int32_t track, const Id& id) {
  return sector.track == track && sector.c == id.c && sector.h == id.h && sector.r == id.r &&
         sector.n == id.n;
}

// The bytes the readings of `sector` hold in memory, doubt included.
inline std::int64_t readingBytes(const UnreadSector& sector) {
  std::int64_t bytes = 0;
  for (const auto* list : {&sector.readings, &sector.secondDecodings}) {
    for (const SectorReading& reading : *list) {
      bytes += static_cast<std::int64_t>(reading.bytes.size() + reading.doubt.size());
    }
  }
  return bytes;
}

// What a reading found in a dump.
struct DumpFindings {
  std::int32_t tracks = 0;             // track records read
  std::int32_t sectors = 0;            // sectors stored as D88 records
  std::int32_t deleted = 0;            // of those, with a deleted-data mark
  std::int32_t dataErrors = 0;         // of those, read by the dumper with a data error
  std::int32_t unavailable = 0;        // sectors the dump names without data: no record
  std::int32_t duplicates = 0;         // sectors the dump marks as duplicates
  std::string comment;                 // the dump's comment text, as stored
  std::vector<RebuiltSector> rebuilt;  // of those, the sectors rebuilt, in track order
  // The sectors a capture kept without a good copy, with their readings, in
  // track order; at most kMaxHandedReadingBytes of readings in all.
  std::vector<UnreadSector> unread;
  // Further lines on what the reading found, one finding a line, worded by
  // the report in its reader's language.
  std::vector<text::Finding> details;
};

// The readings a capture hands on for a merge hold at most this, doubt
// included: a worn disk's hold a few hundred KB, and a run holds several.
constexpr std::int64_t kMaxHandedReadingBytes = std::int64_t{4} << 20;

// How sure a format's reader is, from a source's first bytes or its size,
// that the source holds one of its dumps. The highest bid is read first.
constexpr int kBidNone = 0;               // not of the format
constexpr int kBidSize = 10;              // the format's size alone, which any file may have
constexpr int kBidDamagedSignature = 50;  // the signature, its own check failing
constexpr int kBidSignature = 100;        // the signature

struct ConvertedDump {
  const char* format = "";  // the format's name, as reports print it
  bool capture = false;     // a flux capture, decoded into sectors
  bool asStored = false;    // the dump is a D88 image as it stands: nothing is built
  // One D88 disk holding every sector read, in the dump's order; a disk with
  // no records when the reading stopped before the first sector.
  std::vector<std::uint8_t> image;
  DumpFindings found;
  // Why the reading stopped before the end of the dump; empty when it read it
  // all. What was read before the stop is in `image`.
  text::Finding stopped;
  // A part of the dump that failed to read, the reading going on past it (a
  // stream file of a set: its track is missing); empty when none did.
  text::Finding partFault;
};

}  // namespace d88

#endif  // D88_CONVERTED_DUMP_H_
