// Cutting the files of the recognised disks out of an image.
#ifndef CUTTING_CUTTER_H_
#define CUTTING_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "output/output_file.h"

namespace cutting {

// d88cut's message for an image that cannot be opened, in Shift_JIS.
extern const char kOpenFailedMessage[];

// The entry of an archive an image was read from.
struct EntryOrigin {
  const char* archive;  // the archive's name as given
  const char* entry;    // the entry's name, printable
};

class Cutter {
 public:
  // `imageName` names the image in messages; `origin`, when given, the entry of
  // an archive it came from, named on stderr for each disk recognised.
  Cutter(d88::D88Image& image, const char* imageName, output::FileSink& sink,
         const EntryOrigin* origin = nullptr)
      : image_(image), imageName_(imageName), sink_(sink), origin_(origin) {}

  // Reads cut.skip + cut.length bytes of sectors from the run of `cut` and
  // writes the `length` bytes after the first `skip` as the file cut.name,
  // announced by "cutting ... NAME" on stdout. A run that stops early after a
  // whole sector still gives a file of `length` bytes, zero-filled past what was
  // read, with a warning on stderr. Nothing is printed or written when the run's
  // first sector is missing. A failure to read the image within the run writes
  // no file: it is reported on stderr and recorded for failed(). The file goes
  // to the sink; one it cannot keep, or whose name leads to the image, is
  // reported on stderr and recorded for failed().
  void cutFile(const diskset::FileCut& cut);

  // Cuts the list's fixed files in order, then its music rows in table order.
  void runCutList(const diskset::CutList& list);

  // Recognises disk `index` and cuts its files. A disk whose header or label
  // cannot be read is reported on stderr and recorded for failed().
  void cutDisk(std::int32_t index);

  // True when a part of the image could not be read or a file could not be kept.
  bool failed() const { return failed_; }

 private:
  // Reports the failure to read `fault` on stderr, with what it cost.
  void reportReadFault(const char* where, const d88::ReadFault& fault, const std::string& cost);

  d88::D88Image& image_;
  const char* imageName_;
  output::FileSink& sink_;
  const EntryOrigin* origin_;
  bool failed_ = false;
  // Holds the label sector while a disk is recognised and each file's data
  // while it is cut; on the heap, for its size.
  std::vector<std::uint8_t> transferBuffer_ =
      std::vector<std::uint8_t>(diskset::kTransferBufferSize);
};

// Recognises each disk of the open image in turn and cuts the files of each
// recognised one into `sink`. A disk that cannot be selected is passed over.
// Returns the exit status: 1 when a part of the image could not be read or a
// file could not be kept, 0 otherwise. `imageName` names the image in messages,
// and `origin`, when given, the archive's entry it came from.
int cutDisks(d88::D88Image& image, const char* imageName, output::FileSink& sink,
             const EntryOrigin* origin = nullptr);

// The whole job: opens the image at `path` (a D88 image, or a dump that
// diskset::openDump converts) and cuts its disks into the working folder; an
// archive (archive::ArchiveReader) is cut entry by entry (cutArchive). A
// device is refused unopened. Returns the exit status: 1 when the image is a
// device, cannot be opened or read, the archive is damaged, or a file could not
// be written, 0 otherwise. The image or archive itself is never written, under
// whatever name it is reached.
int cutImage(d88::D88Image& image, const char* path);

// The same for a loose image or dump alone: an archive is read as any other
// file, never opened as one. It links no libarchive, which the page's first
// module leaves to a second one.
int cutLooseImage(d88::D88Image& image, const char* path);

// What cutImage takes before reading a file as an image: when `file` holds an
// archive, cuts it (the archive kept from being written through `keep`), sets
// *status and returns true; returns false when it holds none.
using ArchiveStep = bool (*)(d88::FileSource& file, const char* path, output::ProtectedFile& keep,
                             int* status);
// cutImage and cutLooseImage: `archiveStep` is null for a loose image alone.
int cutImageFile(d88::D88Image& image, const char* path, ArchiveStep archiveStep);

}  // namespace cutting

#endif  // CUTTING_CUTTER_H_
