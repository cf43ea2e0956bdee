// A file kept for later reading without holding a descriptor for it: a run that
// keeps many images for a merge holds few open files, whatever their number.
#ifndef D88_REOPENED_FILE_H_
#define D88_REOPENED_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/file_identity.h"

namespace d88 {

// At most this many files of the kind stay open in the process at once: a
// merge reads each of its files a track at a time, so that more would save
// little, and far fewer than any system lets a process open.
constexpr int kMaxReopenedOpen = 16;

// The file open as `file`, read from `path`: it stays open while it is among
// the kMaxReopenedOpen last read, and is opened again by `path` when it is read
// after that. A file opened again must be the one first read, unchanged in size
// and time of modification, or the read fails with kErrorSourceReplaced; a file
// that cannot be opened again fails with the system's error. Reads of these
// files are made one at a time in the process.
class ReopenedFile final : public ByteSource {
 public:
  // `file` kept so, or `file` itself when the system cannot tell which file it
  // is: it could then never be known again by its path.
  static std::unique_ptr<ByteSource> of(std::unique_ptr<FileSource> file, const std::string& path);
  ~ReopenedFile() override;
  ReopenedFile(const ReopenedFile&) = delete;
  ReopenedFile& operator=(const ReopenedFile&) = delete;

  ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override;
  std::int64_t size() const override { return size_; }
  // The file, while it is open; ask before the first other read.
  void listFilesRead(std::vector<FileRead>* files) const override;

 private:
  ReopenedFile(std::unique_ptr<FileSource> file, std::string path, const FileIdentity& identity);
  friend class ReopenedFiles;

  std::unique_ptr<FileSource> file_;  // null while closed
  std::string path_;
  FileIdentity identity_;
  std::int64_t size_;
  std::uint64_t lastRead_ = 0;  // when it was last read, in reads of the process
};

}  // namespace d88

#endif  // D88_REOPENED_FILE_H_
