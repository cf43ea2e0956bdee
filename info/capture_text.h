// What decoding a flux capture found, as the lines d88info prints under the
// capture's name: the capture and the drive, then each track that needed more
// than one revolution or kept a sector without a good copy.
#ifndef INFO_CAPTURE_TEXT_H_
#define INFO_CAPTURE_TEXT_H_

#include <string>
#include <vector>

#include "flux/capture_report.h"

namespace info {

// The lines, without line ends, each to be printed as it stands.
std::vector<std::string> describeCapture(const flux::CaptureReport& report);

}  // namespace info

#endif  // INFO_CAPTURE_TEXT_H_
