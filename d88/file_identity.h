// Which file a name or an open file leads to, whatever the name.
#ifndef D88_FILE_IDENTITY_H_
#define D88_FILE_IDENTITY_H_

#include <cstdint>

namespace d88 {

// Device and inode on POSIX, volume serial number and file index on Windows,
// with the file's size and time of last modification as they were when asked.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // in the system's finest unit
};

// The same file, as its volume and index say.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index;
}

// Alike in volume, size and time of modification: the one sign of the same file
// that holds on file systems whose index numbers differ by the spelling of a
// name (case-insensitive ones without stable inode numbers).
inline bool sameStamp(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.size == b.size && a.modified == b.modified;
}

// The identity of the file open as `handle` (a descriptor, or a Windows HANDLE).
// False when the system cannot tell.
bool identifyOpenFile(std::intptr_t handle, FileIdentity* identity);

// The identity of the entry `path` itself, or with `followLinks` of the file it
// leads to. False when there is none or the system cannot tell.
bool identifyPath(const char* path, bool followLinks, FileIdentity* identity);

}  // namespace d88

#endif  // D88_FILE_IDENTITY_H_
