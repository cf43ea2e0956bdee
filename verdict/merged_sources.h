// Where the sectors of each file of a merged disk were taken from: whether every
// sector of the file's run has a good copy, which source gave each, and which
// good copies disagree; and the same of the whole disk.
#ifndef VERDICT_MERGED_SOURCES_H_
#define VERDICT_MERGED_SOURCES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "merge/disk_merge.h"

namespace verdict {

// One sector of a file's run.
struct RunSector {
  d88::RunPosition at = {0, 0, 0, 0};
  std::int32_t n = 0;
  const merge::SectorChoice* choice = nullptr;  // nullptr when no source holds it
};

struct FileSources {
  std::string name;
  std::int32_t length = 0;  // the bytes of the file
  // Every sector of the run has a good copy.
  bool complete = false;
  // For each source of the disk, the sectors of the run kept from it.
  std::vector<std::int32_t> sectorsFrom;
  // For each source of the disk, true when it alone holds the whole run with
  // the data kept: good copies that agree with the merge in every sector.
  std::vector<bool> wholeAlone;
  // The sectors of the run without a good copy, in run order.
  std::vector<RunSector> faults;
  // The sectors of the run whose good copies differ.
  std::vector<RunSector> disagreements;
};

// The sources of each file of the disk's list, in cutting order; none for a
// disk without files.
std::vector<FileSources> fileSources(const merge::MergedDisk& disk);

// The sectors of a whole disk that have no good copy, and those whose good
// copies differ, in track and record order.
struct DiskFaults {
  struct Entry {
    std::int32_t track;
    std::size_t record;  // index into the track's records
  };
  std::vector<Entry> notGood;
  std::vector<Entry> disagreeing;
};
DiskFaults findFaults(const merge::MergedDisk& disk);

}  // namespace verdict

#endif  // VERDICT_MERGED_SOURCES_H_
