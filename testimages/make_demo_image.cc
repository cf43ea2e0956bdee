// Writes a synthetic image of the disk set's five disks, labelled and laid out as
// the real ones are, with a deterministic pattern in every sector; with
// --damaged, the copy a bad dump would give: sector R 3 of track 45 on disk A
// renumbered R 78 and marked with a read error, and one byte of disk D's label off.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/tool_command_line.h"

namespace {

const toolcli::Tool kTool = {
    "make_demo_image", "[--damaged] OUTPUT.d88 [DISKS]",
    "Writes a made-up D88 image of the set's five disks, labelled and laid out as\n"
    "the real ones are, with a pattern in every sector: d88cut cuts its files.\n"
    "With DISKS (1 to 64), that many disks, repeating the five in turn.\n"
    "\n"
    "  --damaged   the copy a bad dump would give: disk A's sector R 3 of track 45\n"
    "              renumbered R 78 and marked with a read error, one byte of disk\n"
    "              D's label off\n"
    "  -h, --help  print this help\n"
    "  --          end of the options: an OUTPUT may then begin with -\n"};

}  // namespace

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  bool damaged = false;
  std::vector<std::string> operands;
  const int parsed = toolcli::parse(kTool, argc, argv, {{"--damaged", &damaged}}, &operands);
  if (parsed >= 0) return parsed;
  int disks = diskset::kDiskLabelCount;
  if (operands.empty() || operands.size() > 2) {
    return toolcli::refuse(kTool, "give the OUTPUT file, and the number of DISKS if wanted");
  }
  if (operands.size() == 2 && !toolcli::parseCount(operands[1], 1, 64, &disks)) {
    return toolcli::refuse(kTool, "DISKS is a number from 1 to 64, not " + operands[1]);
  }
  std::vector<d88build::Disk> set;
  for (int i = 0; i < diskset::kDiskLabelCount; ++i) {
    d88build::Disk disk = d88build::standardDisk(i + 1);
    disk.name = "DEMO DISK " + std::string(1, static_cast<char>('A' + i));
    d88build::putLabel(disk, diskset::kDiskLabels[i].label);
    set.push_back(disk);
  }
  if (damaged) {
    d88build::Sector* renumbered = d88build::findSector(set[0], 45, 3);
    renumbered->r = 78;
    renumbered->status = 0xE0;  // the dumper's mark for a sector read with an error
    d88build::findSector(set[3], 0, 16)->data[3 + 20] = 'x';
  }
  std::vector<d88build::Disk> image;
  for (int k = 0; k < disks; ++k) image.push_back(set[static_cast<std::size_t>(k) % set.size()]);
  if (!d88build::writeFile(operands[0], d88build::serialiseImage(image))) {
    std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, operands[0].c_str());
    return toolcli::kWriteFailed;
  }
  return toolcli::kDone;
}
