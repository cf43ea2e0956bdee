// A read-only FUSE view of a folder in which reads of one file that touch a
// chosen range of bytes fail with EIO, as a failing disk's would:
//   faulty_fs FOLDER MOUNTPOINT FILE FROM TO [shrunk]
// With "shrunk", such a read delivers the bytes before FROM and ends there, as
// a file cut short at FROM after it was opened would, though its size is still
// that of the whole file.
// Runs in the foreground until the mount point is unmounted. Reads bypass the
// page cache, so that each read the programs make reaches it as they made it.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string folder;
std::string faultyFile;  // as FUSE names it: "/FILE"
long long failFrom = 0;
long long failTo = 0;
bool shrunk = false;

std::string backing(const char* path) { return folder + path; }

int getAttributes(const char* path, struct stat* info, fuse_file_info*) {
  return lstat(backing(path).c_str(), info) == 0 ? 0 : -errno;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
  DIR* dir = opendir(backing(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = readdir(dir)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  closedir(dir);
  return 0;
}

int openFile(const char* path, fuse_file_info* file) {
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = open(backing(path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  file->fh = static_cast<std::uint64_t>(fd);
  file->direct_io = 1;
  return 0;
}

int readFile(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  if (faultyFile == path && offset < failTo && offset + static_cast<off_t>(size) > failFrom) {
    if (!shrunk) return -EIO;
    size = offset < failFrom ? static_cast<size_t>(failFrom - offset) : 0;
  }
  const ssize_t got = pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int releaseFile(const char*, fuse_file_info* file) {
  close(static_cast<int>(file->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && !(argc == 7 && std::strcmp(argv[6], "shrunk") == 0)) {
    std::fprintf(stderr, "usage: %s FOLDER MOUNTPOINT FILE FROM TO [shrunk]\n", argv[0]);
    return 2;
  }
  shrunk = argc == 7;
  // The file system may run from another folder than the one it started in.
  char* absolute = realpath(argv[1], nullptr);
  if (absolute == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  folder = absolute;
  std::free(absolute);
  faultyFile = std::string("/") + argv[3];
  failFrom = std::atoll(argv[4]);
  failTo = std::atoll(argv[5]);
  fuse_operations operations;
  std::memset(&operations, 0, sizeof operations);
  operations.getattr = getAttributes;
  operations.readdir = readFolder;
  operations.open = openFile;
  operations.read = readFile;
  operations.release = releaseFile;
  char name[] = "faulty_fs";
  char foreground[] = "-f";
  char single[] = "-s";
  char options[] = "-oro,default_permissions";
  char* fuseArgs[] = {name, foreground, single, options, argv[2], nullptr};
  return fuse_main(5, fuseArgs, &operations, nullptr);
}
