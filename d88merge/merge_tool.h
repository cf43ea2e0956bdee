// d88merge's whole job: reading the inputs, merging, reporting and writing.
#ifndef D88MERGE_MERGE_TOOL_H_
#define D88MERGE_MERGE_TOOL_H_

#include <string>
#include <vector>

namespace d88merge {

// Merges the disks of the images at `inputs` into one image written to
// `output`, printing the report on stdout and every failure on stderr. Nothing
// is written when an input cannot be read, when `output` names an input (by
// whatever name), or when no disk of the set is found; no partial file is ever
// left. A part of an input that cannot be read is said; the image is still
// written from what was read. Returns the exit status: 0 when the image was
// written from inputs read without a fault, 1 otherwise.
int mergeFiles(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace d88merge

#endif  // D88MERGE_MERGE_TOOL_H_
