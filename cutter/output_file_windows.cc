// Output files on Windows.
#include <windows.h>

#include "cutter/output_file_platform.h"

namespace cutter {
namespace platform {

namespace {

// The system's text for an error code, without its closing period and line end.
std::string systemReason(DWORD error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

// Opens `path` only to ask what it is; `flags` decides whether a link is followed.
bool identifyEntry(const char* path, DWORD flags, d88::FileIdentity* identity) {
  const HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

bool sameFile(const d88::FileIdentity& a, const d88::FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index;
}

}  // namespace

bool nameLeadsTo(const char* name, const d88::FileIdentity& identity) {
  d88::FileIdentity found;
  if (identifyEntry(name, FILE_FLAG_OPEN_REPARSE_POINT, &found) && sameFile(found, identity)) {
    return true;
  }
  return identifyEntry(name, 0, &found) && sameFile(found, identity);
}

NewFileResult writeNewFile(const std::string& path, const void* data, std::size_t size,
                           std::string* reason) {
  // CREATE_NEW refuses whatever stands under the name, a link included.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return NewFileResult::kNameTaken;
    }
    *reason = systemReason(error);
    return NewFileResult::kFailed;
  }
  DWORD error = 0;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0 && error == 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD wrote = 0;
    if (WriteFile(file, bytes, chunk, &wrote, nullptr) == 0 || wrote == 0) {
      error = GetLastError();
      if (error == 0) error = ERROR_WRITE_FAULT;
    }
    bytes += wrote;
    size -= wrote;
  }
  // Closing can be where a full disk first shows.
  if (CloseHandle(file) == 0 && error == 0) error = GetLastError();
  if (error != 0) {
    *reason = systemReason(error);
    DeleteFileA(path.c_str());
    return NewFileResult::kFailed;
  }
  return NewFileResult::kWritten;
}

bool replaceFile(const std::string& from, const char* to, std::string* reason) {
  // Another process replacing the same name at the same moment holds it for that
  // moment, and the system says "access denied" then: such a refusal passes.
  constexpr int kAttempts = 200;
  DWORD error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExA(from.c_str(), to, MOVEFILE_REPLACE_EXISTING) != 0) return true;
    error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    // A folder or a read-only file under the name refuses for good.
    const DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      break;
    }
    Sleep(1 + attempt % 4);
  }
  *reason = systemReason(error);
  return false;
}

std::uint64_t processNumber() { return GetCurrentProcessId(); }

}  // namespace platform
}  // namespace cutter
