// What decoding a flux capture found, as the lines of a report: the
// capture and the drive, then each track that needed more than one revolution
// or kept a sector without a good copy. Nothing here prints.
#ifndef FLUX_CAPTURE_TEXT_H_
#define FLUX_CAPTURE_TEXT_H_

#include <string>
#include <vector>

#include "flux/capture_report.h"
#include "text/finding.h"

namespace flux {

// The lines, without line ends, one finding a line, to be worded by the report
// in its reader's language.
std::vector<text::Finding> describeCapture(const CaptureReport& report);

// How a sector was rebuilt, from the word "rebuilt" on: "rebuilt from 5
// readings (revolutions 1..5 of capture track 62) by their vote (its CRC
// holds; 6 ways tried in all)". Readings of several dumps name each by
// `dumps` (a reading's `dump` counting from 1).
text::Finding rebuiltHow(const Rebuilt& rebuilt, const std::vector<std::string>& dumps = {});

}  // namespace flux

#endif  // FLUX_CAPTURE_TEXT_H_
