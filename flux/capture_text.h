// What decoding a flux capture found, as lines of text for a report: the
// capture and the drive, then each track that needed more than one revolution
// or kept a sector without a good copy. Nothing here prints.
#ifndef FLUX_CAPTURE_TEXT_H_
#define FLUX_CAPTURE_TEXT_H_

#include <string>
#include <vector>

#include "flux/capture_report.h"

namespace flux {

// The lines, without line ends, each to be printed as it stands.
std::vector<std::string> describeCapture(const CaptureReport& report);

}  // namespace flux

#endif  // FLUX_CAPTURE_TEXT_H_
