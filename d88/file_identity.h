// Which file a name or an open file leads to, whatever the name.
#ifndef D88_FILE_IDENTITY_H_
#define D88_FILE_IDENTITY_H_

#include <cstdint>

namespace d88 {

// Device and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

}  // namespace d88

#endif  // D88_FILE_IDENTITY_H_
