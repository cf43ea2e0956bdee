#include "d88info/help_text.h"

namespace d88info {

const char kInfoHelp[] =
    "Usage: d88info [--sectors] IMAGE\n"
    "       d88info [--sectors] IMAGE IMAGE...\n"
    "       d88info --help | -h | --version\n"
    "\n"
    "Reports on standard output, in plain ASCII, what d88cut finds in the disk image\n"
    "IMAGE (D88, raw, ImageDisk, TeleDisk, a SuperCard Pro or HFE version 1 or 3\n"
    "flux capture, or a KryoFlux stream set, by its folder or any one of its files):\n"
    "each disk's header and track layout, which disk of the set its label\n"
    "names or why none, and for a recognised disk whether each of its files would\n"
    "be cut complete, skipped, or stopped early and zero-filled. It writes no file.\n"
    "Given several images, it reports on each in turn, then says for each disk of\n"
    "the set found more than once whether each of its files would be complete in\n"
    "the image d88merge builds from them.\n"
    "\n"
    "  --sectors    also list every track's sector records in file order\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --           end the options: 'd88info -- -x' reports on a file named -x\n"
    "\n"
    "Options may stand before or after the images, and a long option may be\n"
    "shortened to any prefix that names no other. --help and --version answer\n"
    "whatever else the command line holds, --help first.\n"
    "\n"
    "Exit status: 0 after a report; 1 for an image that cannot be opened or read in\n"
    "full, or a standard output that cannot be written; 2 for a wrong command line.\n";

}  // namespace d88info
