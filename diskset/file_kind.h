// What stands under a name given as an image, told before it is opened: a
// device or a FIFO is never read as one.
#ifndef DISKSET_FILE_KIND_H_
#define DISKSET_FILE_KIND_H_

#include "text/finding.h"

namespace diskset {

enum class FileKind {
  kFileOrUnknown,  // a regular file, or nothing the system can tell (opening it says why)
  kFolder,
  kCharacterDevice,
  kBlockDevice,
  kFifo,
  kSocket,
};

// What `path` leads to, links followed.
FileKind fileKindAt(const char* path);

// Why a file of that kind is no image: "it is a character device, not an image
// file"; for a folder the system's own text, glossed in other languages; none
// for kFileOrUnknown.
text::Finding notAnImageReason(FileKind kind);

}  // namespace diskset

#endif  // DISKSET_FILE_KIND_H_
