// A set of KryoFlux stream files (one file a physical track, named
// "<prefix>CC.H.raw" for cylinder CC and head H) as one source, so that the set
// opens as any other dump:
//
//   0x00  "KryoFlux set" and four zeros
//   0x10  le32 count of files
//   0x14  per file 16 bytes: cylinder, head, six zeros, le64 size
//   then the files' bytes, one after another in that order.
#ifndef FLUX_STREAM_SET_H_
#define FLUX_STREAM_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"

namespace flux {

constexpr std::int64_t kStreamSetHeaderSize = 0x14;
constexpr std::int64_t kStreamSetEntrySize = 16;
// Cylinders 0..99, two heads: what the names can say.
constexpr std::int32_t kMaxStreamSetFiles = 200;

bool startsAsStreamSet(const std::uint8_t* bytes, std::size_t size);

struct StreamFile {
  std::int32_t cylinder = 0;
  std::int32_t head = 0;
  std::unique_ptr<d88::ByteSource> source;
  std::int64_t size = 0;
};

// The header followed by the files' bytes. A file that ends before its size
// fails the read with d88::kErrorSourceShrank; a fault's offset is the set's.
class StreamSetSource final : public d88::ByteSource {
 public:
  // `paths`, when given, names each of `files` by the path it was opened by.
  explicit StreamSetSource(std::vector<StreamFile> files, std::vector<std::string> paths = {});
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override;
  // The header's bytes and the files'.
  std::int64_t size() const override {
    return starts_.empty() ? static_cast<std::int64_t>(header_.size())
                           : starts_.back() + files_.back().size;
  }
  // The files' bytes alone.
  std::int64_t filesSize() const { return size() - static_cast<std::int64_t>(header_.size()); }
  // Each stream file's, with its path.
  void listFilesRead(std::vector<d88::FileRead>* files) const override;

 private:
  std::vector<std::uint8_t> header_;
  std::vector<StreamFile> files_;
  std::vector<std::string> paths_;
  std::vector<std::int64_t> starts_;  // each file's offset in the set
};

// The files' bytes alone of a set's bytes in memory (as StreamSetSource reads
// them), or -1 when `bytes` are no set's.
std::int64_t streamSetFilesSize(const std::uint8_t* bytes, std::size_t size);

// Stream files met as an archive's entries, held in memory: those of one
// folder and prefix ("kf/track") form a set, given as the bytes a
// StreamSetSource of them reads, named by its first file. What the files hold
// in all stays within a bound: a file past it is left to be read alone.
class StreamSetGathering {
 public:
  explicit StreamSetGathering(std::int64_t bound) : bound_(bound) {}
  // Takes `bytes` (leaving them empty) when `name` is a stream file's and they
  // begin as a stream does: false, leaving them, otherwise.
  bool take(const std::string& name, std::vector<std::uint8_t>* bytes);
  // The next set formed, its name and its bytes; false when none is left.
  bool nextSet(std::string* name, std::vector<std::uint8_t>* bytes);

 private:
  struct File {
    std::int32_t cylinder;
    std::int32_t head;
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  struct Group {
    std::string prefix;
    std::vector<File> files;
  };
  std::vector<Group> groups_;
  std::int64_t bound_;
  std::int64_t held_ = 0;
};

// The cylinder and head a file name gives when it ends as a stream file's does,
// with the prefix before them; false for any other name.
bool parseStreamFileName(const std::string& name, std::string* prefix, std::int32_t* cylinder,
                         std::int32_t* head);

// The set `path` names: the stream file's siblings of its prefix in its folder,
// or the stream files in the folder it names (of the first prefix, when they
// have several). nullptr when it names no stream file, or when the file named
// does not begin with an out-of-band block as stream files do.
std::unique_ptr<StreamSetSource> openStreamSet(const char* path);

}  // namespace flux

#endif  // FLUX_STREAM_SET_H_
