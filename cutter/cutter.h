// Cutting the files of the recognised disks out of an image.
#ifndef CUTTER_CUTTER_H_
#define CUTTER_CUTTER_H_

#include <cstdint>

#include "cutter/catalogue.h"
#include "cutter/output_file.h"
#include "d88/d88_image.h"

namespace cutter {

// Holds the label sector while a disk is recognised and each file's data while
// it is cut. All zero at start.
extern std::uint8_t transferBuffer[kTransferBufferSize];

class Cutter {
 public:
  // No output replaces `imageFile`, the image being read.
  Cutter(d88::D88Image& image, const ProtectedFile& imageFile)
      : image_(image), imageFile_(imageFile) {}

  // Reads skip + length bytes of sectors from (track, c, h, r, n) and writes the
  // `length` bytes after the first `skip` as the file `name` in the working
  // directory, announced by "cutting ... NAME" on stdout. A run that stops early
  // after a whole sector still gives a file of `length` bytes, zero-filled past
  // what was read, with a warning on stderr. False, with nothing printed or
  // written, when the run's first sector cannot be read. A file that cannot be
  // written, or whose name leads to the image, is reported on stderr and
  // recorded for writeFailed().
  bool cutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
               std::int32_t r, std::int32_t n, std::int32_t skip, std::int32_t length);

  // Cuts the list's fixed files in order, then its music rows in table order.
  void runCutList(const CutList& list);

  bool writeFailed() const { return writeFailed_; }

 private:
  d88::D88Image& image_;
  ProtectedFile imageFile_;
  bool writeFailed_ = false;
};

// The whole job: opens the image at `path`, recognises each of its disks in turn
// and cuts the files of each recognised one. Returns the exit status: 1 when the
// image cannot be opened or a file could not be written, 0 otherwise. The image
// itself is never written, under whatever name it is reached.
int cutImage(d88::D88Image& image, const char* path);

}  // namespace cutter

#endif  // CUTTER_CUTTER_H_
