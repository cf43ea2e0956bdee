// The least I/O the job needs: cuts the same files as d88cut from an image in
// the set's standard layout (every track 16 records of 16 + 256 bytes in R
// order) by reading each sector with one positioned read at its computed
// offset. A yardstick for timing d88cut, not a tool: it trusts the layout.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/d88_format.h"
#include "diskset/catalogue.h"
#include "output/output_file.h"

namespace {

constexpr std::int64_t kRecordSize = d88::kSectorHeaderSize + 256;

struct Disk {
  std::int64_t base;
  std::uint8_t header[d88::kDiskHeaderSize];
};

std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);

bool readAt(int fd, std::int64_t pos, void* dest, std::size_t count) {
  return pread(fd, dest, count, static_cast<off_t>(pos)) == static_cast<ssize_t>(count);
}

std::int64_t sectorData(const Disk& disk, int track, int r) {
  const std::uint32_t offset = d88::decodeLe32(disk.header + d88::kTrackTableOffset + 4 * track);
  return disk.base + offset + (r - 1) * kRecordSize + d88::kSectorHeaderSize;
}

void cut(int fd, const Disk& disk, const char* name, int track, int r, int length) {
  for (int done = 0; done < length; done += 256) {
    if (!readAt(fd, sectorData(disk, track, r), buffer.data() + done, 256)) return;
    if (++r > 16) {
      r = 1;
      ++track;
    }
  }
  std::printf("cutting ... %s\n", name);
  std::string reason;
  if (output::writeFileReplacing(name, buffer.data(), static_cast<std::size_t>(length),
                                 output::ProtectedFile(),
                                 &reason) != output::StoreResult::kStored) {
    std::fprintf(stderr, "cannot write %s: %s\n", name, reason.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s IMAGE\n", argc > 0 ? argv[0] : "baseline_cut");
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  Disk disk{0, {}};
  for (int k = 0; k < d88::kMaxDisks && readAt(fd, disk.base, disk.header, sizeof disk.header);
       ++k) {
    if (!readAt(fd, sectorData(disk, 0, 16), buffer.data(), 256)) break;
    const diskset::DiskLabel* row = diskset::recogniseLabel(buffer.data(), 256);
    if (row != nullptr) {
      std::fputs(row->message, stdout);
      if (row->cutList != nullptr) {
        diskset::forEachCut(*row->cutList, [&](const diskset::FileCut& f) {
          cut(fd, disk, f.name, f.track, f.r, f.length);
        });
      }
    }
    disk.base += d88::decodeLe32(disk.header + d88::kDiskSizeOffset);
  }
  close(fd);
  return 0;
}
