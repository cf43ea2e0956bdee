#include "cli/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/console.h"

namespace cli {

namespace {

// The error of the first flush that failed, or 0.
int firstFlushError = 0;

}  // namespace

void flushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0 && firstFlushError == 0) firstFlushError = errno;
}

bool finishStandardOutput(const char* program) {
  flushStandardOutput();
  if (firstFlushError == 0 && !std::ferror(stdout)) return true;
  // A write that failed while the buffer filled leaves the stream's error mark;
  // its cause shows again when the rest is flushed, or is no longer known.
  printMessage(stderr, "%s: cannot write standard output: %s\n", program,
               firstFlushError != 0 ? std::strerror(firstFlushError) : "write error");
  return false;
}

void treatFileSizeLimitAsWriteError() {
  // Only POSIX systems signal an over-large file; elsewhere the write fails.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void returnLargeBuffersWhenFreed() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace cli
