// Writes D88 images from a description, for the tests and the demo image.
#ifndef TOOLS_D88_BUILDER_H_
#define TOOLS_D88_BUILDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88build {

using Bytes = std::vector<std::uint8_t>;

struct Sector {
  std::uint8_t c = 0, h = 0, r = 0, n = 1;
  Bytes data;
  // The record count stored in this record; by default, the number of records
  // in its track.
  std::optional<std::uint16_t> recordCount;
  std::uint8_t density = 0;  // density, record byte 6
  std::uint8_t deleted = 0;  // deleted-data mark, record byte 7
  std::uint8_t status = 0;   // read status, record byte 8
};

struct Disk {
  // Written raw from header offset 0; more than 16 bytes runs into the bytes
  // after the name field.
  std::string name;
  std::uint8_t mediaType = 0;
  // Tracks by index, laid out in index order after the header.
  std::map<int, std::vector<Sector>> tracks;
  // Overrides of the stored disk-size field and of track-table entries.
  std::optional<std::uint32_t> sizeField;
  std::map<int, std::uint32_t> trackOffsets;
};

// The bytes of one disk.
Bytes serialiseDisk(const Disk& disk);
// The disks back to back.
Bytes serialiseImage(const std::vector<Disk>& disks);
bool writeFile(const std::string& path, const Bytes& bytes);

// A disk in the set's layout: tracks 0 .. trackCount-1 (track t = 2C + H), each
// with sectors R 1..16 of N 1 and 256 bytes, in R order, filled with a pattern
// that depends on the seed, the track, R and the byte's position and is never 0.
constexpr int kStandardTrackCount = 80;
Disk standardDisk(int seed, int trackCount = kStandardTrackCount);
std::uint8_t patternByte(int seed, int track, int r, int i);

// Writes `label` (44 bytes) at offset 3 of track 0, R 16.
void putLabel(Disk& disk, const char* label);

// The record for (track, r) on a disk, or nullptr.
Sector* findSector(Disk& disk, int track, int r);
const Sector* findSector(const Disk& disk, int track, int r);

// The two ways slowImage keeps walks long.
enum class SlowShape {
  // Every record claims 65,535 records: a failing lookup walks to the run's end.
  kCountEverywhere,
  // The first record of every walk claims 65,535 records and every later one
  // claims 1, which no later position can match, and the run goes on past the
  // walk bound: a failing lookup walks until the bound.
  kCountOneAfterFirst,
};

// An image built to make lookups slow: `disks` disks (1 to 64) whose every track
// is one shared run of records, about 48,000 empty ones that match nothing,
// then sectors R 1..16 of tracks 0..52 in the set's layout with `label` in track
// 0, R 16, the last of them just inside a walk's bound of 1 MiB. The disks'
// headers overlap: each is 688 bytes long by its size field and its tracks start
// where the next header does, which read as a record leads on to the one after,
// so that every disk leads into the same run. A seed-sized image has the same
// shape with only 16 empty records before and after the real ones.
Bytes slowImage(int disks, const char* label, SlowShape shape = SlowShape::kCountEverywhere,
                bool seedSized = false);

}  // namespace d88build

#endif  // TOOLS_D88_BUILDER_H_
