/*
 * Asks the system what a path leads to and words the reason why a folder, device, FIFO or socket
 * cannot be an image.
 */
#include "diskset/file_kind.h"

#include <filesystem>
#include <system_error>

namespace diskset {

FileKind fileKindAt(const char* path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(fs::u8path(path), error);
  // A failed query is not reported here; the kind stays undecided and opening the path is left to
  // give the reason.
  if (error) return FileKind::kFileOrUnknown;
  switch (status.type()) {
    case fs::file_type::directory: return FileKind::kFolder;
    case fs::file_type::character: return FileKind::kCharacterDevice;
    case fs::file_type::block: return FileKind::kBlockDevice;
    case fs::file_type::fifo: return FileKind::kFifo;
    case fs::file_type::socket: return FileKind::kSocket;
    // Regular files and missing paths both end here.
    default: return FileKind::kFileOrUnknown;
  }
}

text::Finding notAnImageReason(FileKind kind) {
  using text::Finding;
  switch (kind) {
    // Leaves the switch for the empty finding below, which means there is no objection to opening
    // the path.
    case FileKind::kFileOrUnknown: break;
    case FileKind::kFolder:
      return text::systemFinding(std::make_error_code(std::errc::is_a_directory).message(),
                                 Finding("it is a folder, not an image file"));
    case FileKind::kCharacterDevice: return Finding("it is a character device, not an image file");
    case FileKind::kBlockDevice: return Finding("it is a block device, not an image file");
    case FileKind::kFifo: return Finding("it is a FIFO, not an image file");
    case FileKind::kSocket: return Finding("it is a socket, not an image file");
  }
  return Finding();
}

}  // namespace diskset
