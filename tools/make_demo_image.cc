// Writes a synthetic image of the disk set's five disks, labelled and laid out as
// the real ones are, with a deterministic pattern in every sector.
#include <cstdio>
#include <vector>

#include "cutter/catalogue.h"
#include "tools/d88_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argc > 0 ? argv[0] : "make_demo_image");
    return 1;
  }
  std::vector<d88build::Disk> disks;
  for (int i = 0; i < cutter::kDiskLabelCount; ++i) {
    d88build::Disk disk = d88build::standardDisk(i + 1);
    disk.name = "DEMO DISK " + std::string(1, static_cast<char>('A' + i));
    d88build::putLabel(disk, cutter::kDiskLabels[i].label);
    disks.push_back(disk);
  }
  if (!d88build::writeFile(argv[1], d88build::serialiseImage(disks))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
