#include "testimages/d88_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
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
  std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), 0x1B), out.begin());
  out[0x1B] = disk.mediaType;
  for (const auto& [index, sectors] : disk.tracks) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(index),
            static_cast<std::uint32_t>(out.size()));
    for (const Sector& s : sectors) {
      const std::size_t at = out.size();
      out.resize(at + kRecordHeaderSize + s.data.size(), 0);
      out[at + 0] = s.c;
      out[at + 1] = s.h;
      out[at + 2] = s.r;
      out[at + 3] = s.n;
      putLe16(out, at + 4,
              s.recordCount ? *s.recordCount : static_cast<std::uint32_t>(sectors.size()));
      out[at + 6] = s.density;
      out[at + 7] = s.deleted;
      out[at + 8] = s.status;
      putLe16(out, at + 14, static_cast<std::uint32_t>(s.data.size()));
      std::copy(s.data.begin(), s.data.end(),
                out.begin() + static_cast<std::ptrdiff_t>(at + kRecordHeaderSize));
    }
  }
  for (const auto& [index, offset] : disk.trackOffsets) {
    putLe32(out, 0x20 + 4 * static_cast<std::size_t>(index), offset);
  }
  putLe32(out, 0x1C, disk.sizeField ? *disk.sizeField : static_cast<std::uint32_t>(out.size()));
  return out;
}

Bytes serialiseImage(const std::vector<Disk>& disks) {
  Bytes out;
  for (const Disk& disk : disks) {
    const Bytes one = serialiseDisk(disk);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::uint8_t patternByte(int seed, int track, int r, int i) {
  const unsigned mixed = static_cast<unsigned>(seed) * 97u + static_cast<unsigned>(track) * 31u +
                         static_cast<unsigned>(r) * 17u + static_cast<unsigned>(i) * 7u;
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
      for (int i = 0; i < 256; ++i)
        s.data[static_cast<std::size_t>(i)] = patternByte(seed, t, r, i);
      sectors.push_back(s);
    }
  }
  return disk;
}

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

Bytes slowImage(int disks, const char* label, SlowShape shape, bool seedSized) {
  constexpr int kTracks = 53;  // every track the catalogue reads lies below 53
  constexpr std::size_t kMostDisks = 64;
  // A lookup reads no record header 1 MiB or more past its track's first
  // record: the run is sized so that, even for the first of 64 disks, whose
  // walk passes the 63 headers after its own, the last real record stands
  // just inside that bound.
  constexpr std::size_t kWalkBytes = std::size_t{1} << 20;
  constexpr std::size_t kStandardRecord = kRecordHeaderSize + 256;
  const std::size_t real = static_cast<std::size_t>(kTracks) * 16;
  const std::size_t empty =
      seedSized ? 16
                : (kWalkBytes - (kMostDisks - 1) * kHeaderSize - real * kStandardRecord) /
                      kRecordHeaderSize;
  Disk disk;
  std::vector<Sector>& run = disk.tracks[0];
  Sector none;
  none.c = 0xFF;  // C of no sector the tool reads
  run.assign(empty, none);
  Disk standard = standardDisk(1, kTracks);
  putLabel(standard, label);
  for (const auto& [index, sectors] : standard.tracks) {
    run.insert(run.end(), sectors.begin(), sectors.end());
  }
  const bool countOne = shape == SlowShape::kCountOneAfterFirst;
  // After the real records, 1 MiB more of empty ones, so that no walk through
  // them reaches the end of the file before the bound.
  if (countOne) run.insert(run.end(), seedSized ? 16 : kWalkBytes / kRecordHeaderSize, none);
  for (Sector& s : run) s.recordCount = countOne ? 1 : 65535;
  Bytes runBytes = serialiseDisk(disk);
  runBytes.erase(runBytes.begin(), runBytes.begin() + kHeaderSize);

  Bytes out(kHeaderSize * static_cast<std::size_t>(disks), 0);
  for (int k = 0; k < disks; ++k) {
    const std::size_t at = kHeaderSize * static_cast<std::size_t>(k);
    // As a record: C of no real sector, 65,535 records, data up to the next header.
    out[at + 0] = 0xFE;
    putLe16(out, at + 4, 65535);
    putLe16(out, at + 14, kHeaderSize - kRecordHeaderSize);
    const bool last = k == disks - 1;
    putLe32(out, at + 0x1C,
            static_cast<std::uint32_t>(last ? kHeaderSize + runBytes.size() : kHeaderSize));
    for (int t = 0; t < kTracks; ++t) {
      putLe32(out, at + 0x20 + 4 * static_cast<std::size_t>(t), kHeaderSize);
    }
  }
  // The last disk's tracks start at the run; its first record must not claim
  // a count of 1, which would end every walk there.
  if (countOne) putLe16(runBytes, 4, 65535);
  out.insert(out.end(), runBytes.begin(), runBytes.end());
  return out;
}

}  // namespace d88build
