// Output files on POSIX systems. On Linux the new file is created without a
// name (O_TMPFILE) and linked into the folder only once it is complete, and it
// replaces the output by an exchange of the two names (RENAME_EXCHANGE), so that
// what it swapped out can be looked at and swapped back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/output_file_platform.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/syscall.h>
#if defined(O_TMPFILE)
#define D88CUT_UNNAMED_FILES 1
#endif
#if defined(SYS_renameat2)
#define D88CUT_EXCHANGE 1
#endif
#endif

namespace output {

StoreResult noFileUnder(const char* name) {
  struct stat info;
  if (lstat(name, &info) != 0) return StoreResult::kStored;
  if (S_ISCHR(info.st_mode)) return StoreResult::kCharacterDevice;
  if (S_ISBLK(info.st_mode)) return StoreResult::kBlockDevice;
  if (S_ISFIFO(info.st_mode)) return StoreResult::kFifo;
  if (S_ISSOCK(info.st_mode)) return StoreResult::kSocket;
  return StoreResult::kStored;
}

namespace {

// Clashes come from another run picking the same name at once, or from a file
// planted under it; either way a few fresh names get past them.
constexpr int kTemporaryNameAttempts = 100;

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// The temporary file that an interruption removes: set only while the buffer
// holds a whole path.
char pendingPath[4096];
volatile sig_atomic_t pendingSet = 0;

void setPending(const std::string& path) {
  pendingSet = 0;
  if (path.size() >= sizeof pendingPath) return;
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  pendingSet = 1;
}

void clearPending() { pendingSet = 0; }

// Removes the temporary file, then ends the process as the signal would have
// (the action was reset to the default on entry).
void onInterrupt(int signal) {
  if (pendingSet) unlink(pendingPath);
  raise(signal);
}

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Catches the interrupting signals that would end the process as they stand;
// an ignored one stays ignored.
void catchInterrupts() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal : kInterrupts) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// Holds the interrupting signals back while the names are exchanged and looked
// at: the temporary name then leads to what stood under the output, which may be
// the image, and no interruption may remove it.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kInterrupts) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};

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

// Writes the bytes and closes fd. The system's error, or 0.
int writeAndClose(int fd, const void* data, std::size_t size) {
  int error = 0;
  if (!writeAll(fd, static_cast<const unsigned char*>(data), size)) error = errno;
  // Closing can be where a full disk first shows.
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The permission bits a new file is given in place of an existing one; none
// (kNewFileMode) where nothing stands under the name.
constexpr int kNewFileMode = -1;

// An existing file under `name` that the user may not write is not replaced,
// as the system would refuse to open it for writing; nor is one without any
// write permission bit, which the system lets the privileged write. The
// system's error, or 0, with the file's permission bits in *mode.
int refusalToWrite(const char* name, int* mode) {
  *mode = kNewFileMode;
  struct stat info;
  if (lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    return errno;
  }
  *mode = static_cast<int>(info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
  return 0;
}

// Gives the new file open as fd the mode of the file it replaces. A file
// system that keeps no modes refuses, and the file keeps what it has.
void giveMode(int fd, int mode) {
  if (mode != kNewFileMode) (void)fchmod(fd, static_cast<mode_t>(mode));
}

enum class Created { kDone, kNameTaken, kFailed };

// Creates `path` exclusively as a new file with the permissions of any new file,
// or `mode`, and writes the bytes. Nothing standing under `path` is ever opened.
// kFailed, with the system's error in *error, leaves no file under `path`.
Created writeNamedFile(const std::string& path, const void* data, std::size_t size, int mode,
                       int* error) {
  setPending(path);
  // 0666: the umask decides, as for any new file, unless `mode` is given.
  // O_EXCL refuses whatever stands under the name, a link included, even one
  // that leads nowhere.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    clearPending();
    if (errno == EEXIST) return Created::kNameTaken;
    *error = errno;
    return Created::kFailed;
  }
  giveMode(fd, mode);
  *error = writeAndClose(fd, data, size);
  if (*error != 0) {
    unlink(path.c_str());
    clearPending();
    return Created::kFailed;
  }
  return Created::kDone;
}

#if defined(D88CUT_UNNAMED_FILES)
std::string folderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, slash);
}

// Gives the unnamed file open as fd the name `path`, never replacing anything.
// False with errno set.
bool linkUnnamed(int fd, const char* path) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc: allowed to the privileged only.
  return linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0;
}

enum class Unnamed { kNamedAsOutput, kNamedTemporary, kUnsupported, kFailed };

// Writes the bytes to a new file without a name in the folder of `name`, gives
// it `mode` (kNewFileMode: the permissions of any new file), then names it:
// `name` itself when nothing stands there, else a temporary name, in
// *temporary. kUnsupported when the system or the file system offers no such
// file, or cannot name one.
Unnamed writeUnnamedFile(const char* name, const void* data, std::size_t size, int mode,
                         std::string* temporary, int* error) {
  const int fd = open(folderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Unnamed::kUnsupported;
    *error = errno;
    return Unnamed::kFailed;
  }
  if (!writeAll(fd, static_cast<const unsigned char*>(data), size)) {
    *error = errno;
    close(fd);
    return Unnamed::kFailed;
  }
  giveMode(fd, mode);
  Unnamed named = Unnamed::kUnsupported;
  struct stat info;
  if (lstat(name, &info) != 0 && errno == ENOENT && linkUnnamed(fd, name)) {
    named = Unnamed::kNamedAsOutput;
    *temporary = name;
  }
  for (int attempt = 0; named == Unnamed::kUnsupported && attempt < kTemporaryNameAttempts;
       ++attempt) {
    *temporary = temporaryName(name);
    setPending(*temporary);
    if (linkUnnamed(fd, temporary->c_str())) {
      named = Unnamed::kNamedTemporary;
    } else if (errno != EEXIST) {
      clearPending();
      break;
    }
  }
  if (named == Unnamed::kUnsupported) {
    close(fd);
    return Unnamed::kUnsupported;
  }
  if (close(fd) != 0) {
    *error = errno;
    unlink(temporary->c_str());
    clearPending();
    return Unnamed::kFailed;
  }
  return named;
}
#endif

#if defined(D88CUT_EXCHANGE)
constexpr unsigned kRenameNoReplace = 1;  // RENAME_NOREPLACE
constexpr unsigned kRenameExchange = 2;   // RENAME_EXCHANGE

int renameWith(const char* from, const char* to, unsigned flags) {
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
}

enum class Exchange { kReplaced, kKept, kNoFile, kUnsupported, kFailed, kStranded };

// Replaces `to` by `from` in one exchange of the names, then looks at what was
// swapped out: the image, a folder, or what is no file (*noFile) is swapped back.
Exchange exchangeNames(const char* from, const char* to, const ProtectedFile& keep, int* error,
                       StoreResult* noFile) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    if (renameWith(from, to, kRenameExchange) == 0) {
      struct stat info;
      const bool folder = lstat(from, &info) == 0 && S_ISDIR(info.st_mode);
      *noFile = noFileUnder(from);
      if (!folder && *noFile == StoreResult::kStored && !keep.isNamedBy(from)) {
        unlink(from);  // what stood under the output
        return Exchange::kReplaced;
      }
      if (renameWith(from, to, kRenameExchange) != 0 && rename(from, to) != 0) {
        // What stood under the output cannot be given its name back: it stays
        // under the temporary name, which is then the one left behind.
        *error = errno;
        return Exchange::kStranded;
      }
      if (folder) {
        *error = EISDIR;
        return Exchange::kFailed;
      }
      return *noFile != StoreResult::kStored ? Exchange::kNoFile : Exchange::kKept;
    }
    if (errno != ENOENT) {
      if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM) {
        return Exchange::kUnsupported;
      }
      *error = errno;
      return Exchange::kFailed;
    }
    // Nothing stands under `to`: the new file takes the name unless something
    // came in the meantime, which is then exchanged.
    if (renameWith(from, to, kRenameNoReplace) == 0) return Exchange::kReplaced;
    if (errno != EEXIST) {
      if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return Exchange::kUnsupported;
      *error = errno;
      return Exchange::kFailed;
    }
  }
  *error = EBUSY;
  return Exchange::kFailed;
}
#endif

// Gives `from` the name `to` unless something stands there. The system's
// error, or 0: EEXIST when something does.
int renameWithoutReplacing(const char* from, const char* to) {
#if defined(D88CUT_EXCHANGE)
  if (renameWith(from, to, kRenameNoReplace) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  // A second name, which the system never gives over an existing entry.
  if (link(from, to) == 0) {
    unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // A file system without links: looked at just before the rename.
  struct stat info;
  if (lstat(to, &info) == 0) return EEXIST;
  return rename(from, to) == 0 ? 0 : errno;
}

// Gives the complete file `temporary` the name `name` where nothing stands
// there. kExists, removing `temporary`, where something does.
StoreResult takeFreeName(const std::string& temporary, const char* name, std::string* reason) {
  const InterruptsHeld held;
  int error = renameWithoutReplacing(temporary.c_str(), name);
  struct stat info;
  // A folder is never replaced, asked or not.
  if (error == EEXIST && lstat(name, &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (error != 0) unlink(temporary.c_str());
  clearPending();
  if (error == 0) return StoreResult::kStored;
  if (error == EEXIST) {
    const StoreResult noFile = noFileUnder(name);
    return noFile != StoreResult::kStored ? noFile : StoreResult::kExists;
  }
  *reason = systemReason(error);
  return StoreResult::kFailed;
}

// Gives the complete file `temporary` the name `name`, in place of what stands
// there unless that is `keep` (or, by `options`, anything).
StoreResult replaceName(const std::string& temporary, const char* name, const ProtectedFile& keep,
                        const WriteOptions& options, std::string* reason) {
  // Checked as late as possible: the name is looked at just before it is
  // replaced, and on Linux what the exchange swapped out is looked at again.
  if (keep.isNamedBy(name)) {
    unlink(temporary.c_str());
    clearPending();
    return StoreResult::kProtected;
  }
  if (options.beforeReplace != nullptr) options.beforeReplace(temporary.c_str());
  if (!options.replaceExisting) return takeFreeName(temporary, name, reason);
  const InterruptsHeld held;
  // What is no file is looked at again just before the rename, and on Linux in
  // what the exchange swapped out.
  StoreResult result = noFileUnder(name);
  if (result != StoreResult::kStored) {
    unlink(temporary.c_str());
    clearPending();
    return result;
  }
  int error = 0;
  result = StoreResult::kFailed;
#if defined(D88CUT_EXCHANGE)
  StoreResult noFile = StoreResult::kStored;
  switch (exchangeNames(temporary.c_str(), name, keep, &error, &noFile)) {
    case Exchange::kReplaced: result = StoreResult::kStored; break;
    case Exchange::kKept: result = StoreResult::kProtected; break;
    case Exchange::kNoFile: result = noFile; break;
    case Exchange::kFailed: break;
    case Exchange::kStranded:
      clearPending();
      *reason = systemReason(error) + "; what stood under the name is now " + temporary;
      return StoreResult::kFailed;
    case Exchange::kUnsupported:
#endif
      if (rename(temporary.c_str(), name) == 0) {
        result = StoreResult::kStored;
      } else {
        error = errno;
      }
#if defined(D88CUT_EXCHANGE)
      break;
  }
#endif
  if (result != StoreResult::kStored) unlink(temporary.c_str());
  clearPending();
  if (result == StoreResult::kFailed) *reason = systemReason(error);
  return result;
}

}  // namespace

StoreResult storeFileOnPlatform(const char* name, const void* data, std::size_t size,
                                const ProtectedFile& keep, const WriteOptions& options,
                                std::string* reason) {
  catchInterrupts();
  int mode = kNewFileMode;
  int error = refusalToWrite(name, &mode);
  if (error != 0) {
    *reason = systemReason(error);
    return StoreResult::kFailed;
  }
  std::string temporary;
#if defined(D88CUT_UNNAMED_FILES)
  if (options.unnamedFiles) {
    switch (writeUnnamedFile(name, data, size, mode, &temporary, &error)) {
      case Unnamed::kNamedAsOutput: clearPending(); return StoreResult::kStored;
      case Unnamed::kNamedTemporary: return replaceName(temporary, name, keep, options, reason);
      case Unnamed::kFailed: *reason = systemReason(error); return StoreResult::kFailed;
      case Unnamed::kUnsupported: break;
    }
  }
#endif
  Created created = Created::kNameTaken;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && created == Created::kNameTaken;
       ++attempt) {
    temporary = temporaryName(name);
    created = writeNamedFile(temporary, data, size, mode, &error);
  }
  if (created == Created::kNameTaken) {
    *reason = "every temporary name tried beside it was taken";
    return StoreResult::kFailed;
  }
  if (created == Created::kFailed) {
    *reason = systemReason(error);
    return StoreResult::kFailed;
  }
  return replaceName(temporary, name, keep, options, reason);
}

std::uint64_t processNumber() { return static_cast<std::uint64_t>(getpid()); }

}  // namespace output
