/*
 * Carries a cut from the image to the sink. cutImage opens the file and sets up a sink that knows
 * which file to keep; cutDisks selects each disk in turn, recognises it by its label and runs its
 * cut list; cutFile plans one file, reports on it and stores it. Label and file data pass through
 * the one transferBuffer, so each step overwrites the last and two cuts cannot run at once.
 */
#include "cutter/cutter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cutter/console.h"
#include "cutter/disk_plan.h"
#include "cutter/output_file.h"
#include "cutter/standard_output.h"

namespace cutter {

std::uint8_t transferBuffer[kTransferBufferSize];

bool Cutter::cutFile(const char* name, std::int32_t track, std::int32_t c,
                     std::int32_t h, std::int32_t r, std::int32_t n, std::int32_t skip,
                     std::int32_t length) {
  const FilePlan plan = planFile(image_, FileCut{name, track, c, h, r, n, skip, length},
                                 transferBuffer, kTransferBufferSize);
  // Decided before anything is printed, so a file that gives nothing is not announced.
  if (plan.outcome == FileOutcome::kUnfit || plan.outcome == FileOutcome::kSkipped) {
    return false;
  }
  std::printf("cutting ... %s\n", name);
  if (plan.outcome == FileOutcome::kZeroFilled) {
    const std::int32_t got = plan.run.bytes;
    const std::int32_t wanted = plan.wanted;
    // Standard output is flushed first so that the warning comes after the "cutting" line when
    // both streams go to the same place.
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
    // Only recorded: the remaining files are still cut, and cutDisks turns the flag into the exit
    // status at the end. The result stays true, as it tells whether the run could be read, not
    // whether the file was kept.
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
    if (!selectSetDisk(image, i)) continue;
    const DiskLabel* row = readLabel(image, transferBuffer).row;
    if (row == nullptr) continue;
    writeShiftJis(stdout, row->message);
    // A recognised disk may have no cut list; then its message is all it gives.
    if (row->cutList != nullptr) cutter.runCutList(*row->cutList);
  }
  return cutter.writeFailed() ? 1 : 0;
}

int cutImage(d88::D88Image& image, const char* path) {
  // The image's identity comes from the very file the reader reads, so that no
  // name leading to it is ever replaced.
  std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path);
  // Must come before the move below, which leaves `file` null. If the file did not open, `keep`
  // stays empty and the null source is passed on to openSource.
  ProtectedFile keep = file != nullptr ? ProtectedFile::of(*file, path) : ProtectedFile();
  if (!image.openSource(std::move(file))) {
    flushStandardOutput();
    writeShiftJis(stderr, kOpenFailedMessage);
    return 1;
  }
  WorkingFolderSink folder(std::move(keep));
  return cutDisks(image, folder);
}

}  // namespace cutter
