// The report d88merge prints on a merge: for each merged disk, the inputs it came
// from, each file's verdict, the sectors whose good copies disagree, the
// records left out, the failures to read, and what could not be made whole;
// then the inputs that hold no disk of the set.
#ifndef D88MERGE_MERGE_REPORT_H_
#define D88MERGE_MERGE_REPORT_H_

#include <cstdio>
#include <string>
#include <vector>

#include "merge/disk_merge.h"
#include "messages/language.h"

namespace d88merge {

// `name` as the report prints it: printable ASCII as it stands, every other byte
// as \xNN.
std::string printableName(const std::string& name);

// The report on `disks`, merged from `inputs`; an input of which a disk could
// not be read (in `unread`) is not said to hold no disk of the set. In Japanese
// it is written as cli::writeMessage writes, in English when `out` cannot show
// it.
void printMergeReport(const std::vector<merge::Input>& inputs,
                      const std::vector<merge::MergedDisk>& disks,
                      const std::vector<merge::InputFault>& unread, messages::Language language,
                      std::FILE* out);

}  // namespace d88merge

#endif  // D88MERGE_MERGE_REPORT_H_
