// d88info's report on one image in the user's language, in the text the
// console reads.
#ifndef D88INFO_PRINTED_REPORT_H_
#define D88INFO_PRINTED_REPORT_H_

#include <cstdio>
#include "report/disk_report.h"
#include "text/finding.h"

namespace d88info {

// Writes the report on the image opened from `path` to `out` as
// cli::writeMessage writes: in Japanese when the user reads it and `out` can
// show it, else in English. True when a part of the image could not be read.
bool printOpenedImage(const char* path, report::OpenedImage& opened,
                      const report::ReportOptions& options, std::FILE* out);

// Opens the image at `path`, then printOpenedImage. False when it cannot be
// opened, with the reason in *error; *unreadable then as printOpenedImage says.
bool printImage(const char* path, const report::ReportOptions& options, std::FILE* out,
                text::Finding* error, bool* unreadable);

}  // namespace d88info

#endif  // D88INFO_PRINTED_REPORT_H_
