#include "cutter/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace cutter {

namespace {

std::string systemReason(int error) {
  return error != 0 ? std::strerror(error) : "unknown error";
}

}  // namespace

bool writeFileReplacing(const char* name, const void* data, std::size_t size,
                        std::string* reason) {
  const std::string temporary = std::string(name) + ".d88cut-tmp";
  errno = 0;
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    *reason = systemReason(errno);
    return false;
  }
  errno = 0;
  const bool written = std::fwrite(data, 1, size, out) == size && std::fflush(out) == 0;
  int error = errno;
  // Closing can be where a full disk first shows.
  errno = 0;
  const bool closed = std::fclose(out) == 0;
  if (error == 0) error = errno;
  if (!written || !closed) {
    *reason = systemReason(error);
    std::remove(temporary.c_str());
    return false;
  }
  // filesystem::rename replaces an existing file, on Windows too.
  std::error_code renameError;
  std::filesystem::rename(temporary, name, renameError);
  if (renameError) {
    *reason = renameError.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace cutter
