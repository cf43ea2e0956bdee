// The verdicts on the files of a merged disk: each file judged as the cutter
// would read it from the merged image, in the words of every other verdict,
// with what the merge knows besides (where its sectors came from, which good
// copies disagree).
#ifndef VERDICT_MERGED_VERDICT_H_
#define VERDICT_MERGED_VERDICT_H_

#include <string>
#include <vector>

#include "merge/disk_merge.h"
#include "merge/file_verdict.h"
#include "verdict/file_verdict.h"

namespace verdict {

struct MergedFile {
  FileVerdict verdict;        // what the cutter makes of it in the merged image
  merge::FileVerdict merged;  // the merge's account of its run
};

// The files of the disk's list, in cutting order; none for a disk without files.
// Their words in `language`.
std::vector<MergedFile> judgeMergedFiles(
    const merge::MergedDisk& disk, messages::Language language = messages::Language::kEnglish);

// "; the good copies of 2 sectors disagree", or empty.
std::string disagreementWords(const merge::FileVerdict& merged,
                              messages::Language language = messages::Language::kEnglish);

}  // namespace verdict

#endif  // VERDICT_MERGED_VERDICT_H_
