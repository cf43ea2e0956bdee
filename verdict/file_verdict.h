// What each file of a disk of the set becomes, judged once from the reader's
// lookups and each record's read status, and the words that say it. d88info,
// d88merge and the page all take their account of a file from here.
#ifndef VERDICT_FILE_VERDICT_H_
#define VERDICT_FILE_VERDICT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "messages/language.h"
#include "text/finding.h"

namespace verdict {

enum class Outcome {
  kComplete,    // every byte read, from sectors without a read-error mark
  kMarked,      // every byte read, but some sectors carry a read-error mark:
                // no good copy of them was read
  kZeroFilled,  // the run stopped after `read` of `wanted` bytes: the rest is zeros
  kNotWritten,  // reading the image failed within the run: no file
  kSkipped,     // the run's first sector gives nothing (or the run cannot be
                // read at all): no file
};

struct FileVerdict {
  Outcome outcome = Outcome::kSkipped;
  std::int32_t read = 0;    // bytes of the run read
  std::int32_t wanted = 0;  // skip + length
  // The sectors read whose records carry a read-error mark, as (track, R), in
  // run order.
  std::vector<std::pair<std::int32_t, std::int32_t>> marked;
  // The sectors read that a capture's decoding rebuilt from their readings
  // (good, their CRC holding), as (track, R), in run order.
  std::vector<std::pair<std::int32_t, std::int32_t>> rebuilt;
  // Why the run stopped, for kZeroFilled, kNotWritten and kSkipped: what it
  // means first, then the walk's detail.
  text::Finding why;
};

// Judges the file `cut` of the selected disk of `image`, whose source holds
// `sourceSize` bytes, reading its run into `buffer` (bufferSize bytes) as the
// cutter does. `rebuilt` are the sectors of the selected disk a capture's
// decoding rebuilt (their `disk` is not looked at).
FileVerdict judgeFile(d88::D88Image& image, const diskset::FileCut& cut, std::uint8_t* buffer,
                      std::int32_t bufferSize, std::int64_t sourceSize,
                      const std::vector<d88::RebuiltSector>& rebuilt = {});

// A verdict of the outcome the plan gives, with the marks of the sectors read,
// those of them rebuilt and why its run stopped, for a caller that planned the
// file.
FileVerdict verdictOf(d88::D88Image& image, const diskset::FileCut& cut,
                      const diskset::FilePlan& plan, std::int64_t sourceSize,
                      const std::vector<d88::RebuiltSector>& rebuilt = {});

// The sectors of `rebuilt` that disk `disk` of the image holds.
std::vector<d88::RebuiltSector> rebuiltOnDisk(const std::vector<d88::RebuiltSector>& rebuilt,
                                              std::int32_t disk);

// The verdict's words in `language`, as every report and the page give them:
//   complete
//   complete; 2 sectors rebuilt (track 31 R 7, track 40 R 2)
//   complete, but 4 sectors have no good copy (a read-error mark): track 31 R 7..10
//   zero-filled after 1024 of 4096 bytes: WHY
//   not written: WHY (a read error)
//   skipped: WHY (its first sector is not found, or short)
std::string verdictWords(const FileVerdict& verdict,
                         messages::Language language = messages::Language::kEnglish);

// Sectors by track and R, in the order given, as `language` lists them:
// "track 31 R 7..10, track 32 R 1"; 「トラック 31 R 7〜10、トラック 32 R 1」.
std::string sectorListWords(const std::vector<std::pair<std::int32_t, std::int32_t>>& trackAndR,
                            messages::Language language = messages::Language::kEnglish);

// The outcome's name in the page's JSON: "complete", "marked", "zero-filled",
// "not-written", "skipped".
const char* outcomeName(Outcome outcome);

// The file's state in the page's JSON: its outcome's name, or "rebuilt" for a
// complete file some of whose sectors were rebuilt.
const char* stateName(const FileVerdict& verdict);

}  // namespace verdict

#endif  // VERDICT_FILE_VERDICT_H_
