// Positioned reads with ReadFile and an OVERLAPPED offset; the file named in
// UTF-8, opened by its UTF-16 name.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "d88/byte_source.h"
#include "text/utf16.h"

namespace d88 {

namespace {

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    default: return EIO;
  }
}

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const char* path, int* error) {
  // Others may read, write or rename the file while it is read, as with a
  // stream opened for reading.
  const HANDLE file = CreateFileW(text::wideOf(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = errnoOf(GetLastError());
    if (error != nullptr) *error = errno;
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  std::int64_t size = -1;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0) {
    size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                     info.nFileSizeLow);
  }
  return std::unique_ptr<FileSource>(new FileSource(reinterpret_cast<std::intptr_t>(file), size));
}

FileSource::~FileSource() { CloseHandle(handleOf(handle_)); }

ReadResult FileSource::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  if (offset < 0 || count <= 0) return ReadResult();
  // What one call is asked for: a larger read takes several.
  constexpr std::int64_t kMaxReadSize = std::int64_t{1} << 30;
  auto* out = static_cast<char*>(dest);
  std::int64_t done = 0;
  // A file returns less than asked at its end, and before a failure that the
  // next read reports; reading at or past the end is no failure.
  while (done < count) {
    const std::uint64_t at64 = static_cast<std::uint64_t>(offset + done);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(at64 & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(at64 >> 32);
    DWORD got = 0;
    if (!ReadFile(handleOf(handle_), out + done,
                  static_cast<DWORD>((std::min)(count - done, kMaxReadSize)), &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return failedRead(offset, done, errnoOf(error));
    }
    done += got;
    if (got == 0 || sizeAtOpen_ < 0 || offset + done >= sizeAtOpen_) break;
  }
  if (done < count && offset + done < sizeAtOpen_) {
    return failedRead(offset, done, kErrorSourceShrank);
  }
  return ReadResult{done, ReadFault()};
}

}  // namespace d88
