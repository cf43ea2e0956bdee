// What decoding a flux capture found, as lines of text for a report: the
// capture and the drive, then each track that needed more than one revolution
// or kept a sector without a good copy. Nothing here prints.
#ifndef FLUX_CAPTURE_TEXT_H_
#define FLUX_CAPTURE_TEXT_H_

#include <string>
#include <vector>

#include "flux/capture_report.h"
#include "messages/language.h"

namespace flux {

// The lines, without line ends, each to be printed as it stands, in `language`
// (English unless told).
std::vector<std::string> describeCapture(
    const CaptureReport& report, messages::Language language = messages::Language::kEnglish);

}  // namespace flux

#endif  // FLUX_CAPTURE_TEXT_H_
