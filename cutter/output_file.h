// Writing an output file so that a failure loses nothing and nothing standing in
// the folder (a link, a leftover file, the image itself) can be harmed.
#ifndef CUTTER_OUTPUT_FILE_H_
#define CUTTER_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "d88/file_identity.h"

namespace cutter {

enum class StoreResult {
  kStored,
  kProtected,  // the name leads to the image being read; nothing was written
  kFailed,     // the reason is in *reason
};

// Where cut files go: the working folder, or anything else that keeps named
// runs of bytes.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // Keeps `size` bytes as the file `name`, in place of any earlier file of that
  // name.
  virtual StoreResult store(const char* name, const void* data, std::size_t size,
                            std::string* reason) = 0;
};

// A file that no output may replace: the image being read. It may hold several
// files, each known as `of` or `at` knows it: the images of a merge.
class ProtectedFile {
 public:
  // Protects nothing.
  ProtectedFile() = default;

  // The file open as `file`, reached by `path`. It is known by its identity, so
  // every name that leads to it is recognised, through links and other paths
  // alike; where the system cannot tell the identity, by
  // std::filesystem::equivalent with `path`.
  static ProtectedFile of(const d88::FileSource& file, const char* path);

  // The file at `path` as it is now, as `of` knows it.
  static ProtectedFile at(const char* path);

  // Protects the files of `other` too.
  void add(const ProtectedFile& other);

  // True when the entry `name`, or the file it leads to, is a protected file.
  bool isNamedBy(const char* name) const;

 private:
  struct Entry {
    std::string path;
    bool identified = false;
    d88::FileIdentity identity;
  };
  std::vector<Entry> entries_;
};

// Writes `size` bytes as the file `name`, raw. The bytes go to a new temporary
// file of a name no one else uses, created beside `name` with the permissions of
// any new file, and that file replaces `name` once it is complete. Whatever stood
// under `name` or any other name is never opened, written or followed, and on
// failure an existing file of that name stays as it was and no partial file is
// left. A `name` that leads to `keep` is left alone (kProtected).
StoreResult writeFileReplacing(const char* name, const void* data, std::size_t size,
                               const ProtectedFile& keep, std::string* reason);

// Keeps each file in the working folder, by writeFileReplacing, never replacing
// `keep`.
class WorkingFolderSink final : public FileSink {
 public:
  explicit WorkingFolderSink(ProtectedFile keep) : keep_(std::move(keep)) {}
  StoreResult store(const char* name, const void* data, std::size_t size,
                    std::string* reason) override {
    return writeFileReplacing(name, data, size, keep_, reason);
  }

 private:
  ProtectedFile keep_;
};

}  // namespace cutter

#endif  // CUTTER_OUTPUT_FILE_H_
