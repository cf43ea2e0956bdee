// File identities from stat(2).
#include <sys/stat.h>

#include "d88/file_identity.h"

namespace d88 {

namespace {

void fill(const struct stat& info, FileIdentity* identity) {
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  identity->size = static_cast<std::int64_t>(info.st_size);
#if defined(__APPLE__)
  const struct timespec& modified = info.st_mtimespec;
#else
  const struct timespec& modified = info.st_mtim;
#endif
  // Folds seconds and nanoseconds into one comparable number: 2 s and 5 ns give 2000000005. The
  // cast comes first so that the product is 64 bits wide even where time_t is narrower.
  identity->modified = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
}

}  // namespace

bool identifyOpenFile(std::intptr_t handle, FileIdentity* identity) {
  struct stat info;
  if (fstat(static_cast<int>(handle), &info) != 0) return false;
  fill(info, identity);
  return true;
}

bool identifyPath(const char* path, bool followLinks, FileIdentity* identity) {
  struct stat info;
  // lstat describes a symbolic link itself, so a link whose target is gone fails only when links
  // are followed.
  if ((followLinks ? stat(path, &info) : lstat(path, &info)) != 0) return false;
  fill(info, identity);
  return true;
}

}  // namespace d88
