// Writes an image built to make d88cut slow (see d88build::slowImage), for
// timing it against the worst: one disk A, or 64 overlapping disks A.
#include <cstdio>
#include <cstdlib>

#include "cutter/catalogue.h"
#include "tools/d88_builder.h"

int main(int argc, char** argv) {
  const int disks = argc == 3 ? std::atoi(argv[1]) : 0;
  if (disks < 1 || disks > 64) {
    std::fprintf(stderr, "Usage: %s DISKS(1..64) OUTPUT.d88\n",
                 argc > 0 ? argv[0] : "make_hostile_image");
    return 1;
  }
  const char* label = cutter::kDiskLabels[0].label;
  if (!d88build::writeFile(argv[2], d88build::slowImage(disks, label))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
