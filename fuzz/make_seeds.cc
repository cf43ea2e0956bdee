// Writes the fuzzers' seed images into a folder.
#include <cstdio>
#include <string>
#include <vector>

#include "cutter/catalogue.h"
#include "tools/d88_builder.h"

using d88build::Disk;

namespace {

// Only the tracks the catalogue reads, to keep the seed small.
Disk labelledDisk(int row, int seed) {
  Disk disk = d88build::standardDisk(seed, 53);
  for (int t = 8; t < 26; ++t) disk.tracks.erase(t);
  d88build::putLabel(disk, cutter::kDiskLabels[row].label);
  return disk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argc > 0 ? argv[0] : "make_seeds");
    return 1;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, std::vector<Disk>>> seeds;

  std::vector<Disk> five;
  for (int row = 0; row < 5; ++row) five.push_back(labelledDisk(row, row + 1));
  seeds.push_back({"five-labels.d88", five});

  Disk repeated = labelledDisk(3, 6);
  repeated.sizeField = 0;
  seeds.push_back({"size-zero.d88", {repeated}});

  Disk odd = d88build::standardDisk(7, 2);
  d88build::putLabel(odd, cutter::kDiskLabels[4].label);
  odd.tracks[0][0].recordCount = 0;
  odd.tracks[0][3].recordCount = 2;
  odd.tracks[1][5].recordCount = 65535;
  odd.tracks[1][6].data.resize(1024, 0x5A);
  odd.tracks[1][7].data.clear();
  odd.tracks[1][8].n = 3;
  seeds.push_back({"odd-records.d88", {odd}});

  Disk small;
  small.name = "SMALL";
  small.tracks[0] = d88build::standardDisk(8, 1).tracks[0];
  d88build::putLabel(small, cutter::kDiskLabels[3].label);
  small.tracks[4] = d88build::standardDisk(8, 5).tracks[4];
  seeds.push_back({"small-disk-d.d88", {small, small}});

  for (const auto& [name, disks] : seeds) {
    if (!d88build::writeFile(dir + "/" + name, d88build::serialiseImage(disks))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
