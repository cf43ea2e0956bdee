// Folders listed with readdir(3), each entry's kind taken by lstat(2) so that a
// link is seen as a link.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "collection/folder_listing.h"

namespace collection {

const char kPathSeparator = '/';

namespace {

// A mode from lstat(2) can show a link. kindOf passes one from stat(2), which has already followed
// it, so there the link test never holds.
EntryKind kindOfMode(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISREG(mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

}  // namespace

bool listFolder(const std::string& path, std::vector<FolderEntry>* entries, std::string* error) {
  entries->clear();
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  // readdir returns null both at the end of the folder and on failure. Just errno tells the two
  // apart, so it has to be zero before the call.
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const std::string full = path + kPathSeparator + name;
    FolderEntry listed;
    listed.name = name;
    if (lstat(full.c_str(), &info) == 0) {
      listed.kind = kindOfMode(info.st_mode);
    } else {
      // The entry is kept with its reason instead of being dropped, so that the walk can report
      // it.
      listed.kind = EntryKind::kUnknown;
      listed.error = std::strerror(errno);
    }
    entries->push_back(std::move(listed));
    // A failed lstat leaves errno set, which would make a complete listing look like a failed one.
    errno = 0;
  }
  // Taken before closedir, which may change errno.
  const int failure = errno;
  closedir(folder);
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool kindOf(const std::string& path, EntryKind* kind, std::string* error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  *kind = kindOfMode(info.st_mode);
  return true;
}

}  // namespace collection
