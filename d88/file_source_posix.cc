// Positioned reads with pread(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "d88/byte_source.h"

namespace d88 {

namespace {

// Far more than any caller asks for at once.
constexpr std::int64_t kMaxReadSize = std::int64_t{1} << 30;

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const char* path) {
  // Non-blocking, so that a FIFO named as the image never waits for a writer
  // (its first positioned read then fails); reads of a file are unaffected.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileSource>(new FileSource(fd));
}

FileSource::~FileSource() { ::close(static_cast<int>(handle_)); }

bool FileSource::identify(FileIdentity* identity) const {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

std::int64_t FileSource::readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) {
  if (offset < 0 || count <= 0) return 0;
  if (count > kMaxReadSize) count = kMaxReadSize;
  if (offset > std::numeric_limits<off_t>::max() - count) return 0;
  // A regular file returns less than asked only at its end, so one call is the
  // whole answer.
  ssize_t got;
  do {
    got = ::pread(static_cast<int>(handle_), dest, static_cast<std::size_t>(count),
                  static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *failed = true;
    return 0;
  }
  return got;
}

}  // namespace d88
