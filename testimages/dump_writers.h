// Writes dumps in the formats besides D88 that the tool reads: raw sector
// images, ImageDisk and TeleDisk (with and without advanced compression), for
// the tests, the fuzzers' seeds and the benchmarks.
#ifndef TOOLS_DUMP_WRITERS_H_
#define TOOLS_DUMP_WRITERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"

namespace d88build {

// The disk's tracks 0..79 in index order, each track's sectors R 1..16 in
// R order, 256 bytes each; a sector the disk lacks is written as zeros.
Bytes rawImage(const Disk& disk);

struct ImdSector {
  std::uint8_t c = 0, h = 0, r = 1;
  std::uint8_t type = 1;  // the record type, 0..8 (or any byte, to break a file)
  Bytes data;             // the bytes after the type byte, as written
};

struct ImdTrack {
  std::uint8_t mode = 5;
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;  // with the map flags, as written
  std::uint8_t sizeCode = 1;
  bool cylinderMap = false;  // write each sector's C in a cylinder map
  bool headMap = false;      // and its H in a head map
  std::vector<ImdSector> sectors;
};

// "IMD 1.18: ..." and the comment, the end mark, then the tracks.
Bytes imageDisk(const std::vector<ImdTrack>& tracks, const std::string& comment = "");

// An ImageDisk dump of no disk of the set whose every track is as full as a
// floppy's can be: 164 tracks of ten 2 KiB sectors, each one byte in the file.
// It builds a disk of some 3.4 MB from 6 KB, so that twenty pass the 64 MiB
// one run may build.
Bytes fullImageDisk();

// The disk's tracks in index order, as ImageDisk tracks of MFM at 250 kbps:
// each record with its type from its deleted mark and status, compressed when
// its bytes are all one value, and the sector's data.
std::vector<ImdTrack> imdTracksOf(const Disk& disk);

struct Td0Sector {
  std::uint8_t c = 0, h = 0, r = 1, n = 1;
  std::uint8_t flags = 0;
  bool wrongChecksum = false;  // write a data checksum the bytes do not have
  // The sector's bytes, written in `encoding` where they allow it (else raw);
  // nothing is written when the flags say the sector has no data.
  Bytes data;
  std::uint8_t encoding = 0;
};

struct Td0Track {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;  // with the FM flag, as written
  std::vector<Td0Sector> sectors;
};

struct Td0Options {
  bool advanced = false;  // "td": everything after the header compressed
  bool fm = false;        // the header's FM flag
  std::string comment;    // a comment block, when not empty
  bool endMark = true;    // the 0xFF that ends the tracks
};

Bytes teleDisk(const std::vector<Td0Track>& tracks, const Td0Options& options);

// The disk's tracks in index order as TeleDisk tracks: the flags from each
// record's deleted mark and status, and the encodings taken in turn (raw, a
// repeated pattern where the bytes are one, run-length blocks).
std::vector<Td0Track> td0TracksOf(const Disk& disk);

// TeleDisk's advanced compression of `data`: literals and matches back into
// the last 4 KB, found greedily.
Bytes compressAdvanced(const Bytes& data);

}  // namespace d88build

#endif  // TOOLS_DUMP_WRITERS_H_
