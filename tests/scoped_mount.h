// A FUSE file system mounted for the length of a test, on POSIX systems that
// have FUSE: the tests that need a real file system with a fault of its own.
#ifndef TESTS_SCOPED_MOUNT_H_
#define TESTS_SCOPED_MOUNT_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// True when `program` is found on the PATH.
inline bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Why FUSE file systems cannot be mounted here, and what would let them, or ""
// when they can.
inline std::string fuseUnusable() {
  const int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return std::string("the tests on FUSE file systems need /dev/fuse, which cannot be opened (") +
           std::strerror(errno) +
           "): install the Debian package fuse3 and run ctest as root, or in a container "
           "started with the device /dev/fuse";
  }
  close(fd);
  if (!onPath("fusermount3") && !onPath("fusermount")) {
    return "the tests on FUSE file systems need fusermount3: install the Debian package fuse3";
  }
  return "";
}

// Why a test skips when its FUSE file system did not mount.
inline std::string cannotMount(const std::string& why) {
  return "the tests on FUSE file systems could not mount one (" + why +
         "): run ctest as root, or in a container allowed to mount (the capability SYS_ADMIN)";
}

class ScopedMount {
 public:
  // Runs `command`, a FUSE file system that stays in the foreground, and waits up
  // to 5 seconds for it to appear at `mountPoint`.
  ScopedMount(const std::vector<std::string>& command, std::filesystem::path mountPoint)
      : mountPoint_(std::move(mountPoint)) {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> args;
      for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (isMounted()) {
        mounted_ = true;
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = command[0] + " ended without mounting (status " + std::to_string(status) + ")";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why_ = command[0] + " did not mount within 5 seconds";
  }

  ~ScopedMount() {
    if (mounted_) {
      const std::string unmount = onPath("fusermount3") ? "fusermount3" : "fusermount";
      // A mount that is still busy goes when its file system, told to end,
      // unmounts itself.
      const int status =
          std::system((unmount + " -u '" + mountPoint_.string() + "' >/dev/null 2>&1").c_str());
      if (status != 0 && pid_ > 0) kill(pid_, SIGTERM);
    }
    if (pid_ <= 0) return;
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  bool isMounted() const {
    struct stat at, parent;
    return stat(mountPoint_.c_str(), &at) == 0 &&
           stat(mountPoint_.parent_path().c_str(), &parent) == 0 && at.st_dev != parent.st_dev;
  }

  std::filesystem::path mountPoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace testing_support

#endif  // TESTS_SCOPED_MOUNT_H_
