#include "d88cut/help_text.h"

namespace d88cut {

const char kCutterHelp[] =
    "Usage: d88cut IMAGE\n"
    "       d88cut --help | -h | --version\n"
    "\n"
    "Cuts the data files of the five-disk set out of the D88 image IMAGE. For each\n"
    "disk of the set that it recognises by its label, it prints which disk it found\n"
    "and writes that disk's files (DRIVER, ADPCM, EFFECT, ADPCM2, NEWS and the\n"
    "MUSnnn files) into the current directory, replacing files of the same name.\n"
    "Other disks are passed over in silence; the image is never written.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Exit status: 0 when the image was read, whatever was recognised; 1 for a wrong\n"
    "command line, an image that cannot be opened, or a file that could not be\n"
    "written.\n";

}  // namespace d88cut
