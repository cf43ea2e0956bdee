// What the tool makes of a disk of the set: whether its label names a row of the
// recognition table, and what each file of its list becomes. Decided here once;
// the cutter acts on these decisions and d88info reports them.
#ifndef DISKSET_DISK_PLAN_H_
#define DISKSET_DISK_PLAN_H_

#include <cstdint>
#include <vector>

#include "d88/d88_image.h"
#include "diskset/catalogue.h"

namespace diskset {

// Selects disk `index` of the open image and sets the set's sector range for its
// runs. Not done when the disk cannot be selected (as D88Image::selectDisk).
d88::ReadOutcome selectSetDisk(d88::D88Image& image, std::int32_t index);

// The label sector's data must reach this far to hold the whole label.
constexpr std::int32_t kLabelEnd = kLabelOffset + kLabelLength;

enum class LabelFinding {
  kRecognised,  // the label is that of `row`
  kNotFound,    // the lookup found no label sector (lookup.end says why)
  kTooShort,    // the sector was found with fewer than kLabelEnd bytes
  kUnknown,     // the whole label was read and matches no row
  kUnreadable,  // reading the label sector failed (lookup.fault says where and why)
};

// What the selected disk's label sector says.
struct LabelReading {
  LabelFinding finding = LabelFinding::kNotFound;
  const DiskLabel* row = nullptr;  // the row recognised, or nullptr
  d88::SectorLookup lookup;        // the label sector's lookup
  // The kLabelLength label bytes inside the caller's buffer, when the sector held
  // them all (kRecognised and kUnknown); nullptr otherwise.
  const std::uint8_t* label = nullptr;
};

// Reads the label sector of the selected disk into buffer, which holds at least
// kLabelSector.maxBytes bytes, and judges it. Only this disk's bytes count: a
// short sector matches no row, whatever the buffer held before.
LabelReading readLabel(d88::D88Image& image, std::uint8_t* buffer);

// A disk of an image whose label misses a row's by a byte or two.
struct DiskNearMiss {
  std::int32_t disk = 0;
  LabelNearMiss miss;
};

// The disks of the open image whose labels are near misses, in disk order. The
// selection is left on the last disk read.
std::vector<DiskNearMiss> labelNearMisses(d88::D88Image& image);

enum class FileOutcome {
  kComplete,    // the whole run was read
  kSkipped,     // the run's first sector yields less than a piece: no file
  kZeroFilled,  // the run stopped after run.bytes of `wanted` bytes: the file is
                // written in full, zero past what was read
  kUnfit,       // skip or length negative, or the run larger than the buffer:
                // nothing is read and no file written
  kReadError,   // reading the image failed within the run (run.lookup.fault says
                // where and why): no file is written
};

// What one file of a list becomes.
struct FilePlan {
  FileOutcome outcome = FileOutcome::kUnfit;
  std::int32_t wanted = 0;  // skip + length: the bytes of the run
  d88::SectorRun run;       // what the run delivered, and where and why it stopped
};

// Reads the run of `cut` from the selected disk into buffer (bufferSize bytes)
// and decides what its file becomes. For kComplete and kZeroFilled the file's
// bytes then stand at buffer + cut.skip, the bytes past the run set to zero.
FilePlan planFile(d88::D88Image& image, const FileCut& cut, std::uint8_t* buffer,
                  std::int32_t bufferSize);

// Where the sectors of the first `bytes` bytes of the run of `cut` are sought,
// as d88cut reads it: pieces of 128 << N bytes over the set's sector range.
// None when the cut's numbers are no cut's (a negative skip or length, N past
// 9) or `bytes` is more than the transfer buffer holds.
std::vector<d88::RunPosition> runPositions(const FileCut& cut, std::int64_t bytes);

}  // namespace diskset

#endif  // DISKSET_DISK_PLAN_H_
