// File identities from GetFileInformationByHandle; a name in UTF-8 is opened by
// its UTF-16 form.
#include <windows.h>

#include "d88/file_identity.h"
#include "text/utf16.h"

namespace d88 {

namespace {

bool identifyHandle(HANDLE file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) == 0) return false;
  identity->volume = info.dwVolumeSerialNumber;
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined: high 1 and low 2 give
  // 0x100000002.
  identity->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity->size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                             info.nFileSizeLow);
  // Counts units of 100 ns, unlike the POSIX nanoseconds, so compare it only with times taken on
  // the same system.
  identity->modified = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
      info.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace

bool identifyOpenFile(std::intptr_t handle, FileIdentity* identity) {
  // The handle stays the caller's and is not closed here.
  return identifyHandle(reinterpret_cast<HANDLE>(handle), identity);
}

bool identifyPath(const char* path, bool followLinks, FileIdentity* identity) {
  // Opened only to ask what it is; a link itself is opened as a reparse point.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE file = CreateFileW(text::wideOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = identifyHandle(file, identity);
  CloseHandle(file);
  return known;
}

}  // namespace d88
