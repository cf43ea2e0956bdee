// Positioned reads with ReadFile and an OVERLAPPED offset.
#include <windows.h>

#include <cerrno>

#include "d88/byte_source.h"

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

std::unique_ptr<FileSource> FileSource::open(const char* path) {
  // Others may read, write or rename the file while it is read, as with a
  // stream opened for reading.
  const HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = errnoOf(GetLastError());
    return nullptr;
  }
  return std::unique_ptr<FileSource>(new FileSource(reinterpret_cast<std::intptr_t>(file)));
}

FileSource::~FileSource() { CloseHandle(handleOf(handle_)); }

bool FileSource::identify(FileIdentity* identity) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handleOf(handle_), &info) == 0) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

std::int64_t FileSource::readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) {
  if (offset < 0 || count <= 0) return 0;
  // Far more than any caller asks for at once.
  constexpr std::int64_t kMaxReadSize = std::int64_t{1} << 30;
  if (count > kMaxReadSize) count = kMaxReadSize;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  // A file returns less than asked only at its end, so one call is the whole
  // answer; reading at or past the end is no failure.
  if (!ReadFile(handleOf(handle_), dest, static_cast<DWORD>(count), &got, &at)) {
    if (GetLastError() != ERROR_HANDLE_EOF) *failed = true;
    return 0;
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace d88
