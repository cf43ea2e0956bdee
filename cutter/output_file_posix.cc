// Output files on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cutter/output_file_platform.h"

namespace cutter {
namespace platform {

namespace {

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

bool sameFile(const struct stat& info, const d88::FileIdentity& identity) {
  return static_cast<std::uint64_t>(info.st_dev) == identity.volume &&
         static_cast<std::uint64_t>(info.st_ino) == identity.index;
}

// Writes all the bytes, however the system splits them. False with errno set.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

bool nameLeadsTo(const char* name, const d88::FileIdentity& identity) {
  struct stat info;
  if (lstat(name, &info) != 0) return false;
  if (sameFile(info, identity)) return true;
  return S_ISLNK(info.st_mode) && stat(name, &info) == 0 && sameFile(info, identity);
}

NewFileResult writeNewFile(const std::string& path, const void* data, std::size_t size,
                           std::string* reason) {
  // 0666: the umask alone decides, as for any new file. O_EXCL refuses whatever
  // stands under the name, a link included, even one that leads nowhere.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return NewFileResult::kNameTaken;
    *reason = systemReason(errno);
    return NewFileResult::kFailed;
  }
  int error = 0;
  if (!writeAll(fd, static_cast<const unsigned char*>(data), size)) error = errno;
  // Closing can be where a full disk first shows.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    *reason = systemReason(error);
    unlink(path.c_str());
    return NewFileResult::kFailed;
  }
  return NewFileResult::kWritten;
}

bool replaceFile(const std::string& from, const char* to, std::string* reason) {
  if (rename(from.c_str(), to) == 0) return true;
  *reason = systemReason(errno);
  return false;
}

std::uint64_t processNumber() { return static_cast<std::uint64_t>(getpid()); }

}  // namespace platform
}  // namespace cutter
