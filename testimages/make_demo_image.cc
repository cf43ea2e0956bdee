// Writes a synthetic image of the disk set's five disks, labelled and laid out as
// the real ones are, with a deterministic pattern in every sector; with
// --damaged, the copy a bad dump would give: sector R 3 of track 45 on disk A
// renumbered R 78 and marked with a read error, and one byte of disk D's label off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"

int main(int argc, char** argv) {
  const bool damaged = argc >= 2 && std::strcmp(argv[1], "--damaged") == 0;
  const int first = damaged ? 2 : 1;  // the output's argument
  const int disks = argc == first + 2 ? std::atoi(argv[first + 1]) : diskset::kDiskLabelCount;
  if ((argc != first + 1 && argc != first + 2) || disks < 1 || disks > 64) {
    std::fprintf(stderr,
                 "Usage: %s [--damaged] OUTPUT.d88 [DISKS]\n"
                 "Writes the five disks, or DISKS disks repeating them in turn.\n",
                 argc > 0 ? argv[0] : "make_demo_image");
    return 1;
  }
  std::vector<d88build::Disk> set;
  for (int i = 0; i < diskset::kDiskLabelCount; ++i) {
    d88build::Disk disk = d88build::standardDisk(i + 1);
    disk.name = "DEMO DISK " + std::string(1, static_cast<char>('A' + i));
    d88build::putLabel(disk, diskset::kDiskLabels[i].label);
    set.push_back(disk);
  }
  if (damaged) {
    d88build::Sector* renumbered = d88build::findSector(set[0], 45, 3);
    renumbered->r = 78;
    renumbered->status = 0xE0;  // the dumper's mark for a sector read with an error
    d88build::findSector(set[3], 0, 16)->data[3 + 20] = 'x';
  }
  std::vector<d88build::Disk> image;
  for (int k = 0; k < disks; ++k) image.push_back(set[static_cast<std::size_t>(k) % set.size()]);
  if (!d88build::writeFile(argv[first], d88build::serialiseImage(image))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[first]);
    return 1;
  }
  return 0;
}
