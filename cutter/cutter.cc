#include "cutter/cutter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cutter/console.h"
#include "cutter/output_file.h"
#include "cutter/standard_output.h"

namespace cutter {

std::uint8_t transferBuffer[kTransferBufferSize];

bool Cutter::cutFile(const char* name, std::int32_t track, std::int32_t c,
                     std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t skip,
                     std::int32_t length) {
  const std::int64_t wanted = std::int64_t{skip} + length;
  if (skip < 0 || length < 0 || wanted > kTransferBufferSize) return false;
  const std::int32_t got = image_.readSectors(track, c, h, r, n, transferBuffer,
                                              static_cast<std::int32_t>(wanted));
  if (got == 0) return false;
  std::printf("cutting ... %s\n", name);
  if (got < wanted) {
    // Whatever the buffer held past the run belongs to an earlier read.
    std::memset(transferBuffer + got, 0, static_cast<std::size_t>(wanted - got));
    flushStandardOutput();
    std::fprintf(stderr,
                 "d88cut: %s: only %d of %d bytes could be read; the rest is "
                 "zero-filled\n",
                 name, static_cast<int>(got), static_cast<int>(wanted));
  }
  std::string reason;
  const StoreResult result =
      sink_.store(name, transferBuffer + skip, static_cast<std::size_t>(length), &reason);
  if (result != StoreResult::kStored) {
    flushStandardOutput();
    if (result == StoreResult::kProtected) {
      std::fprintf(stderr, "d88cut: %s: is the image being read; not replaced\n", name);
    } else {
      std::fprintf(stderr, "d88cut: cannot write %s: %s\n", name, reason.c_str());
    }
    writeFailed_ = true;
  }
  return true;
}

void Cutter::runCutList(const CutList& list) {
  forEachCut(list, [this](const FileCut& cut) {
    cutFile(cut.name, cut.track, cut.c, cut.h, cut.r, cut.n, cut.skip, cut.length);
  });
}

int cutDisks(d88::D88Image& image, FileSink& sink) {
  Cutter cutter(image, sink);
  const std::int32_t diskCount = image.diskCount();
  for (std::int32_t i = 0; i < diskCount; ++i) {
    if (!image.selectDisk(i)) continue;
    image.setSectorRange(kFirstSector, kLastSector);
    const LabelSector& at = kLabelSector;
    const std::int32_t got =
        image.readSector(at.track, at.c, at.h, at.r, at.n, transferBuffer, at.maxBytes);
    // Only this disk's own label counts: a short read leaves earlier bytes behind.
    const DiskLabel* row = recogniseLabel(transferBuffer, got);
    if (row == nullptr) continue;
    writeShiftJis(stdout, row->message);
    if (row->cutList != nullptr) cutter.runCutList(*row->cutList);
  }
  return cutter.writeFailed() ? 1 : 0;
}

int cutImage(d88::D88Image& image, const char* path) {
  if (!image.open(path)) {
    flushStandardOutput();
    writeShiftJis(stderr, kOpenFailedMessage);
    return 1;
  }
  WorkingFolderSink folder(ProtectedFile::at(path));
  return cutDisks(image, folder);
}

}  // namespace cutter
