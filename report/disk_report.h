// The report d88info prints on an image: each disk the tool would visit, its
// tracks, why its label is or is not recognised, and how complete each of its
// files would be.
#ifndef REPORT_DISK_REPORT_H_
#define REPORT_DISK_REPORT_H_

#include <cstdio>
#include <string>

namespace report {

struct ReportOptions {
  bool sectors = false;  // list every track's sector records too
};

// `path` as the report prints it: printable ASCII as it stands (the backslash
// too), every other byte as \xNN.
std::string printablePath(const char* path);

// Writes the report on the image at `path` to `out`. False when the image cannot
// be opened or read, or is no file but a folder, a device or a FIFO, with the
// reason in *error. Once the report is written, *unreadable (when given) tells
// whether a part of the image could not be read; the report says where and why.
bool reportImage(const char* path, const ReportOptions& options, std::FILE* out, std::string* error,
                 bool* unreadable = nullptr);

}  // namespace report

#endif  // REPORT_DISK_REPORT_H_
