// Writes one disk of the synthetic set (as make_demo_image lays it out) as a dump
// in another format: a raw sector image, ImageDisk, or TeleDisk with or without
// advanced compression.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "testimages/tool_command_line.h"

namespace {

// Checks the whole command line first, then builds one disk in memory, has the writer for the
// chosen format turn it into bytes, and writes them in one call, so a refused command line leaves
// no file behind. A format's name appears in the help, in isFormat and in the branches of main,
// and the three must agree.
const toolcli::Tool kTool = {
    "make_dump", "2d|imd|td0|td0-advanced OUTPUT [A-E]",
    "Writes disk A, or the disk named, of make_demo_image's made-up set as a dump\n"
    "in another format, which d88cut reads as it reads the disk's D88 image:\n"
    "\n"
    "  2d            a raw sector image (327,680 bytes)\n"
    "  imd           ImageDisk\n"
    "  td0           TeleDisk\n"
    "  td0-advanced  TeleDisk with advanced compression\n"
    "\n"
    "  -h, --help    print this help\n"
    "  --            end of the options: an OUTPUT may then begin with -\n"};

bool isFormat(const std::string& format) {
  return format == "2d" || format == "imd" || format == "td0" || format == "td0-advanced";
}

}  // namespace

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  std::vector<std::string> operands;
  const int parsed = toolcli::parse(kTool, argc, argv, {}, &operands);
  if (parsed >= 0) return parsed;
  if (operands.size() < 2 || operands.size() > 3) {
    return toolcli::refuse(kTool, "give the FORMAT, the OUTPUT file, and the disk if wanted");
  }
  const std::string& format = operands[0];
  // Must come before the branches below: their last one takes every name left over, so an unknown
  // format would be written as TeleDisk.
  if (!isFormat(format)) return toolcli::refuse(kTool, "unknown format " + format);
  const std::string disk = operands.size() == 3 ? operands[2] : "A";
  // "C" gives row 2; an empty or longer operand gives -1, and a lower-case "a" gives 32, so the
  // range check refuses both.
  const int row = disk.size() == 1 ? disk[0] - 'A' : -1;
  if (row < 0 || row >= diskset::kDiskLabelCount) {
    return toolcli::refuse(kTool, "the disk is one of A to E, not " + disk);
  }
  // Disks are numbered from 1 here but labels from 0: for "B", row 1, this is standardDisk(2) with
  // kDiskLabels[1].
  d88build::Disk image = d88build::standardDisk(row + 1);
  d88build::putLabel(image, diskset::kDiskLabels[row].label);
  d88build::Bytes bytes;
  if (format == "2d") {
    bytes = d88build::rawImage(image);
  } else if (format == "imd") {
    bytes = d88build::imageDisk(d88build::imdTracksOf(image), "demo disk");
  } else {
    d88build::Td0Options options;
    // Plain td0 and td0-advanced differ only in this flag.
    options.advanced = format == "td0-advanced";
    options.comment = "demo disk";
    bytes = d88build::teleDisk(d88build::td0TracksOf(image), options);
  }
  if (!d88build::writeFile(operands[1], bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, operands[1].c_str());
    return toolcli::kWriteFailed;
  }
  return toolcli::kDone;
}
