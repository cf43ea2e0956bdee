// Random access to the bytes of an image, wherever they are kept.
#ifndef D88_BYTE_SOURCE_H_
#define D88_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88/file_identity.h"
#include "text/finding.h"

namespace d88 {

// The error a source reports for a file that has become shorter than it was
// when it was opened: its bytes are gone, not merely absent.
constexpr int kErrorSourceShrank = -1;
// The error a source reports for a file opened again by its path that is no
// longer the file first read, or has changed since.
constexpr int kErrorSourceReplaced = -2;

// The text for a source's error code: the system's text for an errno value.
const char* readErrorText(int error);
// The same as a finding: ours for kErrorSourceShrank and kErrorSourceReplaced, else the
// system's text.
text::Finding readErrorFinding(int error);

// Where and why a read of a source failed.
struct ReadFault {
  bool failed = false;
  std::int64_t offset = 0;  // where the bytes stopped arriving
  // An errno value, kErrorSourceShrank, kErrorSourceReplaced, or 0 when the source cannot tell.
  int cause = 0;
};

// What one read delivered: how many bytes arrived, and the failure that
// stopped it, if one did.
struct ReadResult {
  std::int64_t count = 0;
  ReadFault fault;

  bool failed() const { return fault.failed; }
};

// A read that delivered `count` bytes from `offset` and then failed for `cause`.
inline ReadResult failedRead(std::int64_t offset, std::int64_t count, int cause) {
  return ReadResult{count, ReadFault{true, offset + count, cause}};
}

class FileSource;

// A file a source reads from: the file open, and the path it was opened by where
// the source knows it (else empty).
struct FileRead {
  const FileSource* file = nullptr;
  std::string path;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Copies up to `count` bytes from `offset` into dest. Fewer than `count`
  // arrive at the end of the source, and on a failure to read, which the result
  // then holds; the end alone is no failure. A negative offset or count reads
  // nothing.
  virtual ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) = 0;

  // The bytes the source holds, or -1 when it cannot tell (a pipe, a device).
  // A file answers with the size it had when it was opened.
  virtual std::int64_t size() const = 0;

  // Appends the files this source reads from to *files: none for bytes in
  // memory, the file itself for a file, each of its files for a set of them.
  virtual void listFilesRead(std::vector<FileRead>* files) const { (void)files; }
};

// A run of bytes in memory, which the caller keeps alive and unchanged while the
// source is in use.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override;
  std::int64_t size() const override { return static_cast<std::int64_t>(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A run of bytes in memory that the source owns: an image built in memory
// lives as long as the reader that reads it.
class OwnedMemorySource final : public ByteSource {
 public:
  explicit OwnedMemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    return MemorySource(bytes_.data(), bytes_.size()).readAt(offset, dest, count);
  }
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A file opened for reading by path. Every read goes to the operating system;
// nothing is cached.
class FileSource final : public ByteSource {
 public:
  // The file at `path`, or nullptr when it cannot be opened, with an errno
  // value in *error (when given) telling why.
  static std::unique_ptr<FileSource> open(const char* path, int* error = nullptr);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Reads until `count` bytes have arrived, the file ends or a read fails. A file
  // that ends before the size it had when it was opened fails with
  // kErrorSourceShrank.
  ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override;
  std::int64_t size() const override { return sizeAtOpen_; }
  void listFilesRead(std::vector<FileRead>* files) const override {
    files->push_back(FileRead{this, std::string()});
  }

  // Which file this is, whatever name leads to it. False when the system cannot
  // tell.
  bool identify(FileIdentity* identity) const { return identifyOpenFile(handle_, identity); }

 private:
  FileSource(std::intptr_t handle, std::int64_t sizeAtOpen)
      : handle_(handle), sizeAtOpen_(sizeAtOpen) {}
  std::intptr_t handle_;     // a descriptor, or a Windows HANDLE
  std::int64_t sizeAtOpen_;  // -1 for what is no regular file
};

}  // namespace d88

#endif  // D88_BYTE_SOURCE_H_
