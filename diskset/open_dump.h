// Opening a dump of the set, whatever the format it was saved in: as D88 first,
// and only when that finds no disk of the set, through the reader of another
// format the file is recognised as.
#ifndef DISKSET_OPEN_DUMP_H_
#define DISKSET_OPEN_DUMP_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "d88/disk_writer.h"

namespace diskset {

// A format besides D88 that a dump may come in.
struct DumpFormat {
  // True when the file's bytes (the whole file) are of this format. For a
  // signature it is also asked of the file's first 16 bytes alone, when the
  // whole cannot be read.
  bool (*recognises)(const std::uint8_t* data, std::size_t size);
  // The reader of a format read from the file's bytes in memory, or nullptr ...
  d88::ConvertedDump (*read)(const std::uint8_t* data, std::size_t size);
  // ... of one read through the file itself, piece by piece, recognised by
  // its first bytes alone.
  d88::ConvertedDump (*readSource)(d88::ByteSource& source);
  // True when recognition rests on a signature, so that the dump is read
  // through this format even when it holds no disk of the set. False when it
  // rests on the size alone, which any file may have: then the dump is read
  // through this format only when that finds a disk of the set.
  bool bySignature;
};

// The formats in the order they are tried.
extern const DumpFormat kDumpFormats[];
extern const std::int32_t kDumpFormatCount;

// Files larger than this are taken as D88 only: no dump of another format
// comes near it.
constexpr std::int64_t kMaxDumpFileSize = d88::kMaxBuiltDiskSize;

// How a dump was opened.
struct DumpOpening {
  // The format the image was converted from, or nullptr for a D88 image read
  // as it stands.
  const char* format = nullptr;
  d88::DumpFindings found;     // what the conversion found
  std::string stopped;         // why it stopped early, or empty
  std::int64_t imageSize = 0;  // a conversion's D88 bytes
  // A failure to read the whole of a file that begins with the signature of
  // another format, or has the size of a raw image, which it takes to read it
  // so: the file is then read as D88 alone.
  d88::ReadFault readFault;
};

// True when some disk of the open image carries a label of the set.
bool holdsSetDisk(d88::D88Image& image);

// Opens `file` in `image` as D88; when no disk of the set is found so, and the
// file is recognised as a format of kDumpFormats, opens the D88 image that
// format's reader builds in its place. A file whose D88 disks fill it exactly
// is taken as another format only when that finds a disk of the set. *opening
// says which, and whether reading the whole file for the other formats failed.
// False, with the reader closed, when the file cannot be read as D88 (as
// D88Image::openSource).
bool openDump(d88::D88Image& image, std::unique_ptr<d88::ByteSource> file, DumpOpening* opening);

}  // namespace diskset

#endif  // DISKSET_OPEN_DUMP_H_
