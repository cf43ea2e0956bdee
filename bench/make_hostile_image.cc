// Writes an image built to make d88cut slow (see d88build::slowImage), for
// timing it against the worst: one disk A, or up to 64 overlapping disks A, in
// either shape of record counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"

int main(int argc, char** argv) {
  const bool countOne = argc == 4 && std::strcmp(argv[1], "--count-one") == 0;
  const int first = countOne ? 2 : 1;
  const int disks = argc == first + 2 ? std::atoi(argv[first]) : 0;
  if (disks < 1 || disks > 64) {
    std::fprintf(stderr, "Usage: %s [--count-one] DISKS(1..64) OUTPUT.d88\n",
                 argc > 0 ? argv[0] : "make_hostile_image");
    return 1;
  }
  const d88build::SlowShape shape =
      countOne ? d88build::SlowShape::kCountOneAfterFirst : d88build::SlowShape::kCountEverywhere;
  const char* label = diskset::kDiskLabels[0].label;
  if (!d88build::writeFile(argv[first + 1], d88build::slowImage(disks, label, shape))) {
    std::fprintf(stderr, "cannot write %s\n", argv[first + 1]);
    return 1;
  }
  return 0;
}
