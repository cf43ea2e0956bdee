// Writing an output file so that a failure loses nothing and nothing standing in
// the folder (a link, a leftover file, the image itself) can be harmed.
#ifndef OUTPUT_OUTPUT_FILE_H_
#define OUTPUT_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/byte_source.h"
#include "d88/file_identity.h"
#include "text/finding.h"

namespace output {

enum class StoreResult {
  kStored,
  kProtected,  // the name leads to the image being read; nothing was written
  kExists,     // a file stands under the name, and it was not to be replaced
  // What stands under the name is no file, and is never replaced, whoever the
  // user is and whatever the options: nothing was written.
  kCharacterDevice,
  kBlockDevice,
  kFifo,
  kSocket,
  kFailed,  // the reason is in *reason
};

// True for the results that say the name leads to no file (a device, a FIFO, a
// socket).
bool isNoFile(StoreResult result);

// What stands under the name, for such a result: "a character device", "a
// FIFO" and the like; no finding for any other result.
text::Finding noFileKind(StoreResult result);

// The refusal a store would give for what stands under `name` itself (never
// followed) when it is a device, a FIFO or a socket; kStored for anything else,
// or nothing.
StoreResult noFileUnder(const char* name);

// How writeFileReplacing goes about it; the defaults are the programs' way.
struct WriteOptions {
  // False: a file (or a link) standing under the name is left as it is, even
  // one that comes in while the new file is written (kExists).
  bool replaceExisting = true;
  // For the tests. False: the new file is created under its temporary name even
  // where the system can create it without a name.
  bool unnamedFiles = true;
  // For the tests. Called with the temporary name once the new file is complete
  // under it and the output's name was found not to lead to the image, just
  // before the new file replaces the output.
  void (*beforeReplace)(const char* temporary) = nullptr;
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

// A file that no output may replace: the image being read. Others may be added
// to it: the images of a merge.
class ProtectedFile {
 public:
  // Protects nothing.
  ProtectedFile() = default;

  // The file open as `file`, reached by `path`. It is known by its identity, so
  // every name that leads to it is recognised, through links and other paths
  // alike; where the system cannot tell the identity, by
  // std::filesystem::equivalent with `path`. Also known as the image: a file
  // alike in volume, size and time of modification, and in the image's own
  // folder an existing entry whose name differs from the image's only in ASCII
  // case (on file systems that give each spelling an index number of its own).
  static ProtectedFile of(const d88::FileSource& file, const char* path);

  // The file or folder at `path` as it is now, as `of` knows it.
  static ProtectedFile at(const char* path);

  // Every file that `source` reads (the one file a FileSource is, each stream
  // file of a set), each as `of` knows it, by the path it was opened by or else
  // by `path`.
  static ProtectedFile ofEvery(const d88::ByteSource& source, const char* path);

  // Protects the files of `other` too.
  void add(const ProtectedFile& other) { others_.push_back(other); }

  // True when the entry `name`, or the file it leads to, is a protected file.
  bool isNamedBy(const char* name) const;

 private:
  std::string path_;
  bool identified_ = false;
  d88::FileIdentity identity_;
  std::vector<ProtectedFile> others_;
};

// True when something that a write would replace stands under `name`: a file,
// or a link of any kind, even one that leads nowhere. A folder is never replaced.
bool nameIsTaken(const char* name);

// Writes `size` bytes as the file `name`, raw. The bytes go to a new file beside
// `name` (on Linux without a name until it is complete, elsewhere under a
// temporary name no one else uses), and that file replaces `name` once it is
// complete. The new file has the permissions of any new file, or in place of a
// file on POSIX systems that file's permission bits. Whatever stood under
// `name` or any other name is never opened, written or followed, and on failure
// or an interruption by SIGINT, SIGTERM or SIGHUP an existing file of that name
// stays as it was and no partial file is left. A `name` that leads to `keep` is
// left alone (kProtected); so is a device, a FIFO or a socket under `name`,
// looked at again as the new file takes the name (isNoFile); so is an existing
// file that the user may not write,
// or that has no write permission bit at all (read-only on Windows), whoever
// the user is (kFailed, with the system's reason).
StoreResult writeFileReplacing(const char* name, const void* data, std::size_t size,
                               const ProtectedFile& keep, std::string* reason,
                               const WriteOptions& options = WriteOptions());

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

}  // namespace output

#endif  // OUTPUT_OUTPUT_FILE_H_
