// Cutting the files of the recognised disks out of an image.
#ifndef CUTTING_CUTTER_H_
#define CUTTING_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cutting/cut_events.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "output/output_file.h"
#include "text/finding.h"

namespace cutting {

// d88cut's message for an image that cannot be opened (a kUnopenable event),
// in Shift_JIS.
extern const char kOpenFailedMessage[];

// The entry of an archive an image was read from.
struct EntryOrigin {
  const char* archive;  // the archive's name as given
  const char* entry;    // the entry's name, printable
};

class Cutter {
 public:
  // `imageName` names the image in findings; `events` takes what the cut meets;
  // `origin`, when given, names the entry of an archive the image came from, in
  // a note for each disk recognised.
  Cutter(d88::D88Image& image, const char* imageName, output::FileSink& sink, CutEvents events,
         const EntryOrigin* origin = nullptr)
      : image_(image),
        imageName_(imageName),
        sink_(sink),
        events_(std::move(events)),
        origin_(origin) {}

  // Reads cut.skip + cut.length bytes of sectors from the run of `cut` and
  // writes the `length` bytes after the first `skip` as the file cut.name,
  // announced by a kCutting event. A run that stops early after a whole sector
  // still gives a file of `length` bytes, zero-filled past what was read, with a
  // note. Nothing is told or written when the run's first sector is missing. A
  // failure to read the image within the run writes no file: it is told as a
  // fault and recorded for failed(). The file goes to the sink; one it cannot
  // keep, or whose name leads to the image, is told as a fault and recorded.
  void cutFile(const diskset::FileCut& cut);

  // Cuts the list's fixed files in order, then its music rows in table order.
  void runCutList(const diskset::CutList& list);

  // Recognises disk `index` (a kRecognised event) and cuts its files. A disk
  // whose header or label cannot be read is told as a fault and recorded.
  void cutDisk(std::int32_t index);

  // True when a part of the image could not be read or a file could not be kept.
  bool failed() const { return failed_; }

 private:
  void tell(CutEvent::Kind kind, text::Finding finding, const char* line = nullptr);
  // Tells `finding` as a fault, recorded for failed().
  void fail(text::Finding finding);

  d88::D88Image& image_;
  const char* imageName_;
  output::FileSink& sink_;
  CutEvents events_;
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
// file could not be kept, 0 otherwise. `imageName` names the image in findings,
// `events` takes what the cut meets, and `origin`, when given, names the
// archive's entry the image came from.
int cutDisks(d88::D88Image& image, const char* imageName, output::FileSink& sink,
             const CutEvents& events, const EntryOrigin* origin = nullptr);

// The whole job: opens the image at `path` (a D88 image, or a dump that
// diskset::openDump converts) and cuts its disks into the working folder; an
// archive (archive::ArchiveReader) is cut entry by entry (cutArchive). A
// device is refused unopened. Returns the exit status: 1 when the image is a
// device, cannot be opened or read, the archive is damaged, or a file could not
// be written, 0 otherwise. The image or archive itself is never written, under
// whatever name it is reached. What the cut meets goes to `events`, in order.
int cutImage(d88::D88Image& image, const char* path, const CutEvents& events);

// The same for a loose image or dump alone: an archive is read as any other
// file, never opened as one. It links no libarchive, which the page's first
// module leaves to a second one.
int cutLooseImage(d88::D88Image& image, const char* path, const CutEvents& events);

// What cutImage takes before reading a file as an image: when `file` holds an
// archive, cuts it (the archive kept from being written through `keep`), sets
// *status and returns true; returns false when it holds none.
using ArchiveStep = bool (*)(d88::FileSource& file, const char* path, output::ProtectedFile& keep,
                             const CutEvents& events, int* status);
// cutImage and cutLooseImage: `archiveStep` is null for a loose image alone.
int cutImageFile(d88::D88Image& image, const char* path, const CutEvents& events,
                 ArchiveStep archiveStep);

}  // namespace cutting

#endif  // CUTTING_CUTTER_H_
