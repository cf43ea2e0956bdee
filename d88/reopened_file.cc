/*
 * Lets many files be read while few stay open. One process-wide list, guarded by a mutex, points
 * to the files now open. ReopenedFile::of enters a file there, and readAt goes through the list,
 * which reopens a closed file by its path and stamps it with a running count. When the list is
 * full, the file with the lowest stamp is closed.
 */
#include "d88/reopened_file.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace d88 {

// The files of the kind open now, and the order they were read in.
class ReopenedFiles {
 public:
  static ReopenedFiles& process() {
    static ReopenedFiles files;
    return files;
  }

  ReadResult readAt(ReopenedFile& file, std::int64_t offset, void* dest, std::int64_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (file.file_ == nullptr) {
      const int error = reopen(file);
      if (error != 0) return failedRead(offset, 0, error);
    }
    file.lastRead_ = ++reads_;
    return file.file_->readAt(offset, dest, count);
  }

  void opened(ReopenedFile& file) {
    std::lock_guard<std::mutex> hold(mutex_);
    makeRoom();
    file.lastRead_ = ++reads_;
    open_.push_back(&file);
  }

  // Runs from the destructor, while file_ is still alive: a pointer left in open_ would dangle
  // when makeRoom next compares stamps. A file already closed is not in the list, and nothing is
  // removed.
  void gone(ReopenedFile& file) {
    std::lock_guard<std::mutex> hold(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), &file), open_.end());
  }

 private:
  // Closes the file read longest ago while as many as may be are open.
  void makeRoom() {
    // The caller holds mutex_. With 16 files open and stamped 5 to 20, the one stamped 5 is
    // closed, and its next read reopens it.
    if (open_.size() < static_cast<std::size_t>(kMaxReopenedOpen)) return;
    const auto oldest = std::min_element(
        open_.begin(), open_.end(),
        [](const ReopenedFile* a, const ReopenedFile* b) { return a->lastRead_ < b->lastRead_; });
    (*oldest)->file_.reset();
    open_.erase(oldest);
  }

  // 0, with `file` open again and the same as it was, or why not.
  int reopen(ReopenedFile& file) {
    makeRoom();
    int error = 0;
    std::unique_ptr<FileSource> again = FileSource::open(file.path_.c_str(), &error);
    if (again == nullptr) return error != 0 ? error : kErrorSourceReplaced;
    FileIdentity now;
    // The path may lead to another file by now. On a mismatch file_ stays null, so a later read
    // tries again.
    if (!again->identify(&now) || !sameFile(now, file.identity_) ||
        !sameStamp(now, file.identity_) || again->size() != file.size_) {
      return kErrorSourceReplaced;
    }
    file.file_ = std::move(again);
    open_.push_back(&file);
    return 0;
  }

  std::mutex mutex_;
  std::vector<ReopenedFile*> open_;
  std::uint64_t reads_ = 0;
};

std::unique_ptr<ByteSource> ReopenedFile::of(std::unique_ptr<FileSource> file,
                                             const std::string& path) {
  FileIdentity identity;
  if (file == nullptr || !file->identify(&identity)) return file;
  std::unique_ptr<ReopenedFile> kept(new ReopenedFile(std::move(file), path, identity));
  ReopenedFiles::process().opened(*kept);
  return kept;
}

// Members are initialised in the order of their declaration, so file_ already holds the file when
// size_ asks for its size.
ReopenedFile::ReopenedFile(std::unique_ptr<FileSource> file, std::string path,
                           const FileIdentity& identity)
    : file_(std::move(file)), path_(std::move(path)), identity_(identity), size_(file_->size()) {}

ReopenedFile::~ReopenedFile() { ReopenedFiles::process().gone(*this); }

ReadResult ReopenedFile::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  if (offset < 0 || count <= 0) return ReadResult();
  return ReopenedFiles::process().readAt(*this, offset, dest, count);
}

void ReopenedFile::listFilesRead(std::vector<FileRead>* files) const {
  if (file_ != nullptr) files->push_back(FileRead{file_.get(), path_});
}

}  // namespace d88
