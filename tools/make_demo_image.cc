// Writes a synthetic image of the disk set's five disks, labelled and laid out as
// the real ones are, with a deterministic pattern in every sector.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cutter/catalogue.h"
#include "tools/d88_builder.h"

int main(int argc, char** argv) {
  const int disks = argc == 3 ? std::atoi(argv[2]) : cutter::kDiskLabelCount;
  if ((argc != 2 && argc != 3) || disks < 1 || disks > 64) {
    std::fprintf(stderr, "Usage: %s OUTPUT.d88 [DISKS]\n"
                 "Writes the five disks, or DISKS disks repeating them in turn.\n",
                 argc > 0 ? argv[0] : "make_demo_image");
    return 1;
  }
  std::vector<d88build::Disk> set;
  for (int i = 0; i < cutter::kDiskLabelCount; ++i) {
    d88build::Disk disk = d88build::standardDisk(i + 1);
    disk.name = "DEMO DISK " + std::string(1, static_cast<char>('A' + i));
    d88build::putLabel(disk, cutter::kDiskLabels[i].label);
    set.push_back(disk);
  }
  std::vector<d88build::Disk> image;
  for (int k = 0; k < disks; ++k) image.push_back(set[static_cast<std::size_t>(k) % set.size()]);
  if (!d88build::writeFile(argv[1], d88build::serialiseImage(image))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
