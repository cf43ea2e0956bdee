// Writes one disk of the synthetic set (as make_demo_image lays it out) as a dump
// in another format: a raw sector image, ImageDisk, or TeleDisk with or without
// advanced compression.
#include <cstdio>
#include <cstring>
#include <string>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"

int main(int argc, char** argv) {
  const char* format = argc >= 3 ? argv[1] : "";
  const int row = argc == 4 && std::strlen(argv[3]) == 1 ? argv[3][0] - 'A' : argc == 3 ? 0 : -1;
  const bool known = std::strcmp(format, "2d") == 0 || std::strcmp(format, "imd") == 0 ||
                     std::strcmp(format, "td0") == 0 || std::strcmp(format, "td0-advanced") == 0;
  if (!known || row < 0 || row >= diskset::kDiskLabelCount) {
    std::fprintf(stderr,
                 "Usage: %s 2d|imd|td0|td0-advanced OUTPUT [A-E]\n"
                 "Writes disk A, or the disk named, of the demo set in that format.\n",
                 argc > 0 ? argv[0] : "make_dump");
    return 1;
  }
  d88build::Disk disk = d88build::standardDisk(row + 1);
  d88build::putLabel(disk, diskset::kDiskLabels[row].label);
  d88build::Bytes bytes;
  if (std::strcmp(format, "2d") == 0) {
    bytes = d88build::rawImage(disk);
  } else if (std::strcmp(format, "imd") == 0) {
    bytes = d88build::imageDisk(d88build::imdTracksOf(disk), "demo disk");
  } else {
    d88build::Td0Options options;
    options.advanced = std::strcmp(format, "td0-advanced") == 0;
    options.comment = "demo disk";
    bytes = d88build::teleDisk(d88build::td0TracksOf(disk), options);
  }
  if (!d88build::writeFile(argv[2], bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
