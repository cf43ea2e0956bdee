#include "d88cut/help_text.h"

namespace d88cut {

const char kCutterHelp[] =
    "Usage: d88cut IMAGE\n"
    "       d88cut --help | -h | --version\n"
    "\n"
    "Cuts the data files of the five-disk set out of the disk image IMAGE: D88, raw,\n"
    "ImageDisk, TeleDisk, a SuperCard Pro or HFE (version 1 or 3) flux capture, or a\n"
    "KryoFlux stream set (its folder or any one of its files). For each disk of\n"
    "the set that it recognises by its label, it prints which disk it found\n"
    "and writes that disk's files (DRIVER, ADPCM, EFFECT, ADPCM2, NEWS and the\n"
    "MUSnnn files) into the current directory, replacing files of the same name.\n"
    "Other disks are passed over in silence; the image is never written.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Exit status: 0 when the image was read, whatever was recognised; 1 for a wrong\n"
    "command line, an image that cannot be opened or read in full, or a file that\n"
    "could not be written.\n";

}  // namespace d88cut
