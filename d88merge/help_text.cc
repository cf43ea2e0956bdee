#include "d88merge/help_text.h"

namespace d88merge {

const char kMergeHelp[] =
    "Usage: d88merge -o OUTPUT IMAGE...\n"
    "       d88merge -f -o OUTPUT IMAGE...\n"
    "       d88merge --help | -h | --version\n"
    "\n"
    "Builds the most complete copy of each disk of the five-disk set from several\n"
    "dumps of it, each in any format d88cut reads (D88, raw, ImageDisk, TeleDisk,\n"
    "SuperCard Pro, HFE version 1 or 3, a KryoFlux stream set by its folder or any\n"
    "one of its files). The disks are recognised by their labels; each sector is\n"
    "taken from a good copy (whole and without a read error mark), the one most dumps\n"
    "agree on, else the earliest. OUTPUT becomes one D88 image holding one disk for\n"
    "each disk of the set found, in set order. The report says, for each disk, the\n"
    "dumps it came from, whether each of its files is complete now and from which\n"
    "dumps, and what could not be made whole. No IMAGE is ever written, and an\n"
    "existing OUTPUT is replaced only when -f is given.\n"
    "\n"
    "  -o, --output=OUTPUT  write the merged image to OUTPUT\n"
    "  -f, --force          replace OUTPUT if it exists (never an IMAGE, nor a\n"
    "                       file without any write permission)\n"
    "  -h, --help           print this help and exit\n"
    "  --version            print the version and exit\n"
    "  --                   end the options: every argument after it is an IMAGE\n"
    "\n"
    "Options may stand anywhere among the images, and a long option may be\n"
    "shortened to any prefix that names no other. --help and --version answer\n"
    "whatever else the command line holds, --help first.\n"
    "\n"
    "Exit status: 0 when the image was written from images read in full; 1 when an\n"
    "IMAGE cannot be read in full, no disk of the set was found, OUTPUT exists and\n"
    "no -f was given, or OUTPUT could not be written; 2 for a wrong command line.\n";

}  // namespace d88merge
