// The extension footer some SuperCard Pro files end with.
//
//   end - 0x30  6 x le32 offsets from the file's start of texts, 0 for none:
//               the drive's manufacturer, model and serial number, the
//               creator, the application and comments; each text a le16
//               length, then that many bytes
//   end - 0x18  le64 creation time, le64 modification time (seconds since 1970)
//   end - 0x08  application version, SuperCard Pro hardware version, its
//               firmware version, the format's revision (nibbles: major, minor)
//   end - 0x04  "FPCS"
#ifndef FLUX_SCP_FOOTER_H_
#define FLUX_SCP_FOOTER_H_

#include <cstdint>

#include "d88/byte_source.h"
#include "flux/capture_report.h"

namespace flux {

constexpr std::int64_t kScpFooterSize = 6 * 4 + 2 * 8 + 4 + 4;

// Reads the footer of a file of `fileSize` bytes whose first `headerEnd` bytes
// are its header and track table. *footer stays as it was (not present) when
// the file ends without one; a text whose offset or length does not fit before
// the footer stays empty. False when a read fails.
bool readScpFooter(d88::ByteSource& source, std::int64_t fileSize, std::int64_t headerEnd,
                   CaptureFooter* footer);

}  // namespace flux

#endif  // FLUX_SCP_FOOTER_H_
