// The verdicts on the files of a merged disk: each file judged as the cutter
// would read it from the merged image, in the words of every other verdict,
// with what the merge knows besides (where its sectors came from, which good
// copies disagree).
#ifndef VERDICT_MERGED_FILES_H_
#define VERDICT_MERGED_FILES_H_

#include <vector>

#include "merge/disk_merge.h"
#include "text/finding.h"
#include "verdict/file_verdict.h"
#include "verdict/merged_sources.h"

namespace verdict {

struct MergedFile {
  FileVerdict verdict;  // what the cutter makes of it in the merged image
  FileSources sources;  // the merge's account of its run
};

// The sectors of the merged disk that no dump read right at once, each rebuilt
// by a capture's decoding, in track order.
std::vector<d88::RebuiltSector> rebuiltSectors(const merge::MergedDisk& disk);

// The files of the disk's list, in cutting order; none for a disk without files.
std::vector<MergedFile> judgeMergedFiles(const merge::MergedDisk& disk);

// "; the good copies of 2 sectors disagree", or no finding.
text::Finding disagreementFinding(const FileSources& sources);

}  // namespace verdict

#endif  // VERDICT_MERGED_FILES_H_
