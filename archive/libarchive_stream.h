// libarchive's reading of one archive over a d88::ByteSource, in plain terms.
// libarchive's header declares a struct archive, which may not stand beside
// this namespace: libarchive_stream.cc alone includes it, inside a namespace of
// its own within this one.
#ifndef ARCHIVE_LIBARCHIVE_STREAM_H_
#define ARCHIVE_LIBARCHIVE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "d88/byte_source.h"

namespace archive {

// What libarchive bid for the file.
enum class StreamKind {
  kNone,        // no format read it
  kSingleFile,  // libarchive's raw format: one file, perhaps compressed
  kOldCpio,     // binary cpio, whose magic is two bytes long
  kArchive,     // any other format
};

struct Header {
  std::string path;  // as stored, its bytes unconverted where the format allows
  bool regularFile = false;
  bool link = false;  // a hard or symbolic link
  bool encrypted = false;
  bool sizeKnown = false;
  std::int64_t size = 0;  // what the header says, when sizeKnown
};

enum class Step {
  kHeader,  // a header was read, perhaps with a warning
  kEnd,     // the archive ended
  // A tar ended where an entry does, without the null blocks that mark its
  // end: perhaps cut there, entries after it lost.
  kEndUnmarked,
  kFatal,  // the archive cannot be read on
};

// A read of an entry's data: a count of bytes, 0 at the entry's end, or one
// of these.
constexpr std::int64_t kEntryUnreadable = -1;  // this entry only: read on with the next
constexpr std::int64_t kArchiveFatal = -2;     // the archive cannot be read on

class Stream {
 public:
  virtual ~Stream() = default;

  // The kind found, and its names: "zip", "lha", "7-Zip"...; the compression
  // filters found ("gzip", "bzip2, xz") or empty for none.
  virtual StreamKind kind() const = 0;
  virtual std::string formatName() const = 0;
  virtual std::string filterNames() const = 0;

  // What open() found reading the first header.
  virtual Step firstStep() const = 0;
  // The first header was read by open(); each call after reads the next.
  virtual Step nextHeader(Header* header) = 0;
  // Up to `count` bytes of the current entry's data into dest.
  virtual std::int64_t readData(void* dest, std::size_t count) = 0;
  // libarchive's words on the latest failure, or empty, and its kind.
  virtual std::string errorText() const = 0;
  virtual Failure failure() const = 0;
  // The failure to read the file that stopped the archive, if one did.
  virtual const d88::ReadFault& readFault() const = 0;
};

// libarchive over `file` (which outlives the stream), with the formats zip, lha,
// 7-Zip, tar, cab, ISO 9660, rar, cpio and raw, and the filters gzip, bzip2, xz,
// lzma and compress whose decoders are built in; its first header read. Never
// null; kind() says whether a format was found.
std::unique_ptr<Stream> openStream(d88::ByteSource& file);

}  // namespace archive

#endif  // ARCHIVE_LIBARCHIVE_STREAM_H_
