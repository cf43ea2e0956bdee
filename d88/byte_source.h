// Random access to the bytes of an image, wherever they are kept.
#ifndef D88_BYTE_SOURCE_H_
#define D88_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "d88/file_identity.h"

namespace d88 {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Copies up to `count` bytes from `offset` into dest and returns how many
  // arrived. Fewer than `count` arrive at the end of the source, and on a failure
  // to read, which also sets *failed; the end alone is no failure. A negative
  // offset or count reads nothing.
  virtual std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count,
                              bool* failed) = 0;
};

// A run of bytes in memory, which the caller keeps alive and unchanged while the
// source is in use.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A run of bytes in memory that the source owns: an image built in memory
// lives as long as the reader that reads it.
class OwnedMemorySource final : public ByteSource {
 public:
  explicit OwnedMemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) override {
    return MemorySource(bytes_.data(), bytes_.size()).readAt(offset, dest, count, failed);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A file opened for reading by path. Every read is one positioned read of the
// operating system; nothing is cached.
class FileSource final : public ByteSource {
 public:
  // The file at `path`, or nullptr when it cannot be opened, with errno telling
  // why.
  static std::unique_ptr<FileSource> open(const char* path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) override;

  // Which file this is, whatever name leads to it. False when the system cannot
  // tell.
  bool identify(FileIdentity* identity) const;

 private:
  explicit FileSource(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a descriptor, or a Windows HANDLE
};

}  // namespace d88

#endif  // D88_BYTE_SOURCE_H_
