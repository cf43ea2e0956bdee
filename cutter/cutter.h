// Cutting the files of the recognised disks out of an image.
#ifndef CUTTER_CUTTER_H_
#define CUTTER_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "cutter/output_file.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"

namespace cutter {

// Holds the label sector while a disk is recognised and each file's data while
// it is cut. All zero at start.
extern std::uint8_t transferBuffer[diskset::kTransferBufferSize];

// d88cut's message for an image that cannot be opened, in Shift_JIS.
extern const char kOpenFailedMessage[];

class Cutter {
 public:
  Cutter(d88::D88Image& image, FileSink& sink) : image_(image), sink_(sink) {}

  // Reads skip + length bytes of sectors from (track, c, h, r, n) and writes the
  // `length` bytes after the first `skip` as the file `name` in the working
  // directory, announced by "cutting ... NAME" on stdout. A run that stops early
  // after a whole sector still gives a file of `length` bytes, zero-filled past
  // what was read, with a warning on stderr. False, with nothing printed or
  // written, when the run's first sector cannot be read. The file goes to the
  // sink; one it cannot keep, or whose name leads to the image, is reported on
  // stderr and recorded for writeFailed().
  bool cutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
               std::int32_t n, std::int32_t skip, std::int32_t length);

  // Cuts the list's fixed files in order, then its music rows in table order.
  void runCutList(const diskset::CutList& list);

  bool writeFailed() const { return writeFailed_; }

 private:
  d88::D88Image& image_;
  FileSink& sink_;
  bool writeFailed_ = false;
};

// Recognises each disk of the open image in turn and cuts the files of each
// recognised one into `sink`. A disk that cannot be selected is passed over.
// Returns the exit status: 1 when a file could not be kept, 0 otherwise.
int cutDisks(d88::D88Image& image, FileSink& sink);

// The whole job: opens the image at `path` (a D88 image, or a dump that
// diskset::openDump converts) and cuts its disks into the working folder. Returns the exit status:
// 1 when the image cannot be opened or a file could not be written, 0 otherwise. The image itself
// is never written, under whatever name it is reached.
int cutImage(d88::D88Image& image, const char* path);

}  // namespace cutter

#endif  // CUTTER_CUTTER_H_
