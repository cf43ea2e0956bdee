// Writes an image built to make d88cut slow (see d88build::slowImage), for
// timing it against the worst: one disk A, or up to 64 overlapping disks A, in
// either shape of record counts.
#include <cstdio>
#include <string>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/tool_command_line.h"

namespace {

// The range 1 to 64 in this text is also written in main, in the call of parseCount and in its
// refusal, so the three must change together.
const toolcli::Tool kTool = {
    "make_hostile_image", "[--count-one] DISKS OUTPUT.d88",
    "Writes a D88 image built to make lookups slow, for timing d88cut, d88info and\n"
    "the page against the worst: DISKS (1 to 64) overlapping disks A, each track one\n"
    "shared run of about 48,000 empty records before the disk's sectors, the last\n"
    "just inside a walk's bound of 1 MiB.\n"
    "\n"
    "  --count-one  every record after a walk's first claims 1 record, and the run\n"
    "               goes on past the bound (by default each claims 65,535)\n"
    "  -h, --help   print this help\n"
    "  --           end of the options: an OUTPUT may then begin with -\n"};

}  // namespace

int main(int argc, char** argv) {
  bool countOne = false;
  std::vector<std::string> operands;
  const int parsed = toolcli::parse(kTool, argc, argv, {{"--count-one", &countOne}}, &operands);
  // A result of zero or more is the exit status to end with at once; a negative one means the
  // operands are ready to use.
  if (parsed >= 0) return parsed;
  int disks = 0;
  // The count is checked first because the lines below index operands[0] and operands[1] directly.
  if (operands.size() != 2)
    return toolcli::refuse(kTool, "give the number of DISKS and the OUTPUT");
  if (!toolcli::parseCount(operands[0], 1, 64, &disks)) {
    return toolcli::refuse(kTool, "DISKS is a number from 1 to 64, not " + operands[0]);
  }
  const d88build::SlowShape shape =
      countOne ? d88build::SlowShape::kCountOneAfterFirst : d88build::SlowShape::kCountEverywhere;
  // All the disks get the label of the catalogue's first row, the disk A of the help text.
  const char* label = diskset::kDiskLabels[0].label;
  // The whole image is built in memory before it is written, and a failed write ends with a status
  // of its own.
  if (!d88build::writeFile(operands[1], d88build::slowImage(disks, label, shape))) {
    std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, operands[1].c_str());
    return toolcli::kWriteFailed;
  }
  return toolcli::kDone;
}
