// Positioned reads with pread(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "d88/byte_source.h"

namespace d88 {

namespace {

// What one system call is asked for: a larger read takes several.
constexpr std::int64_t kMaxReadSize = std::int64_t{1} << 30;

}  // namespace

std::unique_ptr<FileSource> FileSource::open(const char* path, int* error) {
  // Non-blocking, so that a FIFO named as the image never waits for a writer
  // (its first positioned read then fails); reads of a file are unaffected.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return nullptr;
  }
  struct stat info;
  const std::int64_t size =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
  return std::unique_ptr<FileSource>(new FileSource(fd, size));
}

FileSource::~FileSource() { ::close(static_cast<int>(handle_)); }

ReadResult FileSource::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  if (offset < 0 || count <= 0) return ReadResult();
  // No file reaches past the largest offset: the read ends there.
  if (offset > std::numeric_limits<off_t>::max() - count) {
    count = std::numeric_limits<off_t>::max() - offset;
  }
  auto* out = static_cast<char*>(dest);
  std::int64_t done = 0;
  // A regular file returns less than asked at its end, and before a failure that
  // the next read reports; only a file that is no regular one answers in one read.
  while (done < count) {
    ssize_t got;
    do {
      got = ::pread(static_cast<int>(handle_), out + done,
                    static_cast<std::size_t>(std::min(count - done, kMaxReadSize)),
                    static_cast<off_t>(offset + done));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      return failedRead(offset, done, errno);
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
