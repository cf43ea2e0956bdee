// The report d88info prints on an image: each disk the tool would visit, its
// tracks, why its label is or is not recognised, and how complete each of its
// files would be.
#ifndef REPORT_DISK_REPORT_H_
#define REPORT_DISK_REPORT_H_

#include <cstdio>
#include <memory>
#include <string>

#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "diskset/open_dump.h"
#include "messages/language.h"
#include "text/finding.h"
#include "text/names.h"

namespace report {

struct ReportOptions {
  bool sectors = false;  // list every track's sector records too
  // The report's words, each from the catalogue; in English the bytes are
  // plain ASCII, in Japanese UTF-8.
  messages::Language language = messages::Language::kEnglish;
  // Decodes a disk's name as it was written (text::writtenText); without one,
  // every byte beyond ASCII is written \xNN.
  text::ShiftJisDecoder decodeShiftJis = nullptr;
};

// `path` as the report prints it: printable ASCII as it stands (the backslash
// too), every other byte as \xNN.
std::string printablePath(const char* path);

// An image opened as the report reads it.
struct OpenedImage {
  d88::D88Image image;
  diskset::DumpOpening opening;
  // Which file it is, whatever name leads to it, when the system can tell.
  bool identified = false;
  d88::FileIdentity identity;
  // The bytes read when they are not the file's at the path: a KryoFlux stream
  // set's files' in all, or an archive entry's; -1 for one file.
  std::int64_t setBytes = -1;
  // The bytes of the source opened, as openImage found it, or -1 when it cannot tell.
  std::int64_t sourceSize = -1;
};

// Opens the image at `path` into *opened, a disk built from another format
// charged to *budget when one is given (opened->opening.overBudget then tells
// a disk the budget could not hold). False when it cannot be opened or read, or
// is no file but a folder, a device or a FIFO, with the reason in *error.
bool openImage(const char* path, OpenedImage* opened, text::Finding* error,
               diskset::BuildBudget* budget = nullptr);

// openImage on `file`, the file at `path` already open (or nullptr), which a
// KryoFlux stream set named by `path` leaves unread.
bool openImage(const char* path, std::unique_ptr<d88::FileSource> file, OpenedImage* opened,
               text::Finding* error, diskset::BuildBudget* budget = nullptr);

// Appends the report on the image opened from `path` to *out. True when a part
// of the image could not be read; the report says where and why.
bool reportOpenedImage(const char* path, OpenedImage& opened, const ReportOptions& options,
                       std::string* out);

// The same, written to `out` as it stands.
bool reportOpenedImage(const char* path, OpenedImage& opened, const ReportOptions& options,
                       std::FILE* out);

// openImage, then reportOpenedImage: writes the report on the image at `path` to `out`. False when
// the image cannot be opened or read, or is no file but a folder, a device or a FIFO, with the
// reason in *error. Once the report is written, *unreadable (when given) tells
// whether a part of the image could not be read; the report says where and why.
bool reportImage(const char* path, const ReportOptions& options, std::FILE* out,
                 text::Finding* error, bool* unreadable = nullptr);

}  // namespace report

#endif  // REPORT_DISK_REPORT_H_
