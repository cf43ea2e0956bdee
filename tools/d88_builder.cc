/*
 * Builds disk images in memory from lists of sectors per track and writes them to a file.
 * serialiseDisk lays down a fixed header, appends each track's records while filling in the track
 * table, and applies the overrides for offsets and size last, so a caller can make an image whose
 * fields disagree with its contents. standardDisk and putLabel make a regular disk with
 * predictable data.
 */
#include "tools/d88_builder.h"

#include <cstring>
#include <fstream>

namespace d88build {

namespace {

constexpr std::size_t kHeaderSize = 0x2B0;
constexpr std::size_t kRecordHeaderSize = 16;

void putLe16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void putLe32(Bytes& out, std::size_t at, std::uint32_t value) {
  putLe16(out, at, value & 0xFFFF);
  putLe16(out, at + 2, value >> 16);
}

}  // namespace

Bytes serialiseDisk(const Disk& disk) {
  Bytes out(kHeaderSize, 0);
  // At most 27 bytes are copied, so a long name stops short of the media type at 0x1B.
  std::memcpy(out.data(), disk.name.data(), std::min<std::size_t>(disk.name.size(), 0x1B));
  out[0x1B] = disk.mediaType;
  for (const auto& [index, sectors] : disk.tracks) {
    // Counted from the start of this disk and taken before the records are appended: 0x2B0 for the
    // first track written, then 0x13B0 after 16 sectors of 256 bytes. The slot must lie inside the
    // header, so `index` is 0..163.
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(index),
            static_cast<std::uint32_t>(out.size()));
    for (const Sector& s : sectors) {
      const std::size_t at = out.size();
      out.resize(at + kRecordHeaderSize + s.data.size(), 0);
      out[at + 0] = s.c;
      out[at + 1] = s.h;
      out[at + 2] = s.r;
      out[at + 3] = s.n;
      putLe16(out, at + 4, s.recordCount ? *s.recordCount
                                          : static_cast<std::uint32_t>(sectors.size()));
      out[at + 7] = s.deleted;
      out[at + 8] = s.status;
      putLe16(out, at + 14, static_cast<std::uint32_t>(s.data.size()));
      std::memcpy(out.data() + at + kRecordHeaderSize, s.data.data(), s.data.size());
    }
  }
  for (const auto& [index, offset] : disk.trackOffsets) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(index), offset);
  }
  putLe32(out, 0x1C, disk.sizeField ? *disk.sizeField
                                    : static_cast<std::uint32_t>(out.size()));
  return out;
}

Bytes serialiseImage(const std::vector<Disk>& disks) {
  Bytes out;
  for (const Disk& disk : disks) {
    const Bytes one = serialiseDisk(disk);
    // Track offsets count from each disk's own start, so joining disks needs no adjustment.
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a write that fails late shows in the state tested
  // next.
  out.close();
  return !out.fail();
}

std::uint8_t patternByte(int seed, int track, int r, int i) {
  const unsigned mixed = static_cast<unsigned>(seed) * 97u +
                         static_cast<unsigned>(track) * 31u +
                         static_cast<unsigned>(r) * 17u + static_cast<unsigned>(i) * 7u;
  // The result is 1..255, never 0: seed 1, track 0, R 1, i 0 mixes to 97 + 17 = 114 and gives 115.
  return static_cast<std::uint8_t>(mixed % 255u + 1u);
}

Disk standardDisk(int seed, int trackCount) {
  Disk disk;
  for (int t = 0; t < trackCount; ++t) {
    std::vector<Sector>& sectors = disk.tracks[t];
    for (int r = 1; r <= 16; ++r) {
      Sector s;
      s.c = static_cast<std::uint8_t>(t / 2);
      s.h = static_cast<std::uint8_t>(t % 2);
      s.r = static_cast<std::uint8_t>(r);
      s.n = 1;
      s.data.resize(256);
      for (int i = 0; i < 256; ++i) s.data[static_cast<std::size_t>(i)] = patternByte(seed, t, r, i);
      sectors.push_back(s);
    }
  }
  return disk;
}

// The disk must hold R 16 on track 0 with at least 47 data bytes, and `label` must point to 44
// readable bytes.
void putLabel(Disk& disk, const char* label) {
  Sector* sector = findSector(disk, 0, 16);
  std::memcpy(sector->data.data() + 3, label, 44);
}

const Sector* findSector(const Disk& disk, int track, int r) {
  const auto found = disk.tracks.find(track);
  if (found == disk.tracks.end()) return nullptr;
  for (const Sector& s : found->second) {
    if (s.r == r) return &s;
  }
  return nullptr;
}

Sector* findSector(Disk& disk, int track, int r) {
  return const_cast<Sector*>(findSector(static_cast<const Disk&>(disk), track, r));
}

}  // namespace d88build
