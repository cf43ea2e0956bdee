#include "archive/libarchive_stream.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "archive/header_locale.h"

// libarchive's struct archive may not stand beside namespace archive: its
// header is declared inside a namespace of its own, its functions keeping their
// C names. What it includes is included above, at the top.
namespace archive {
namespace libarchive {
#include <archive.h>
#include <archive_entry.h>
}  // namespace libarchive
}  // namespace archive

namespace archive {

namespace {

using Archive = libarchive::archive;
using ArchiveEntry = libarchive::archive_entry;
using libarchive::la_int64_t;
using libarchive::la_ssize_t;
using namespace libarchive;  // libarchive's functions, by their C names

constexpr std::int64_t kReadChunk = 64 * 1024;
// The smallest part of a file a disk fails to read.
constexpr std::int64_t kFaultPiece = 512;
// A tar's unit: a header, and each null block of its end mark.
constexpr la_int64_t kTarBlock = 512;

// The filters whose decoder libarchive has built in. A filter without its
// library would run an outside program, which a reader of untrusted files never
// starts: each is tried once on an archive object of its own, and one that only
// warns is left out.
using SupportFunction = int (*)(Archive*);
const SupportFunction kFilters[] = {
    archive_read_support_filter_gzip,     archive_read_support_filter_bzip2,
    archive_read_support_filter_xz,       archive_read_support_filter_lzma,
    archive_read_support_filter_compress,
};
constexpr std::size_t kFilterCount = sizeof kFilters / sizeof kFilters[0];

const bool* builtInFilters() {
  static const struct Probe {
    bool builtIn[kFilterCount];
    Probe() : builtIn() {
      for (std::size_t i = 0; i < kFilterCount; ++i) {
        Archive* probe = archive_read_new();
        builtIn[i] = probe != nullptr && kFilters[i](probe) == ARCHIVE_OK;
        if (probe != nullptr) archive_read_free(probe);
      }
    }
  } probe;
  return probe.builtIn;
}

// The filter whose magic `bytes` begin with, of those built in, or empty. For
// a file whose reading failed while libarchive bid: a filter that bid then
// asks its data for the formats' bids, and a failure there leaves none chosen.
std::string filterOfMagic(const std::uint8_t* bytes, std::int64_t count) {
  struct Magic {
    std::size_t filter;  // in kFilters
    const char* name;
    const char* magic;
    std::size_t length;
  };
  static const Magic kMagics[] = {
      {0, "gzip", "\x1F\x8B\x08", 3},
      {1, "bzip2", "BZh", 3},
      {2, "xz",
       "\xFD"
       "7zXZ\0",
       6},
      {4, "compress", "\x1F\x9D", 2},
  };
  const bool* builtIn = builtInFilters();
  for (const Magic& each : kMagics) {
    if (builtIn[each.filter] && count >= static_cast<std::int64_t>(each.length) &&
        std::memcmp(bytes, each.magic, each.length) == 0) {
      return each.name;
    }
  }
  return std::string();
}

void supportFormats(Archive* reader) {
  archive_read_support_format_zip(reader);
  archive_read_support_format_lha(reader);
  archive_read_support_format_7zip(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_cab(reader);
  archive_read_support_format_iso9660(reader);
  archive_read_support_format_rar(reader);
  archive_read_support_format_rar5(reader);
  archive_read_support_format_cpio(reader);
  archive_read_support_format_raw(reader);
  const bool* builtIn = builtInFilters();
  for (std::size_t i = 0; i < kFilterCount; ++i) {
    if (builtIn[i]) kFilters[i](reader);
  }
}

std::string filterName(int code) {
  switch (code) {
    case ARCHIVE_FILTER_GZIP: return "gzip";
    case ARCHIVE_FILTER_BZIP2: return "bzip2";
    case ARCHIVE_FILTER_XZ: return "xz";
    case ARCHIVE_FILTER_LZMA: return "lzma";
    case ARCHIVE_FILTER_COMPRESS: return "compress";
    default: return "filter " + std::to_string(code);
  }
}

const char* nameOfFormat(int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP: return "zip";
    case ARCHIVE_FORMAT_LHA: return "lha";
    case ARCHIVE_FORMAT_7ZIP: return "7-Zip";
    case ARCHIVE_FORMAT_TAR: return "tar";
    case ARCHIVE_FORMAT_CAB: return "cab";
    case ARCHIVE_FORMAT_ISO9660: return "ISO 9660";
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5: return "rar";
    case ARCHIVE_FORMAT_CPIO: return "cpio";
    case ARCHIVE_FORMAT_RAW: return "raw";
    default: return "";
  }
}

bool says(const std::string& lowered, const char* words) {
  return lowered.find(words) != std::string::npos;
}

// The kind of a failure libarchive reports, from its words where they tell
// one; else a failure it gave words or its error number for a bad format
// (EILSEQ) is damaged data.
Failure failureOf(int error, const std::string& said) {
  std::string lowered = said;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (says(lowered, "wrong size") || says(lowered, "size mismatch")) return Failure::kWrongSize;
  // zlib's Z_BUF_ERROR (-5) and liblzma's LZMA_BUF_ERROR: the compressed data ran out.
  if (says(lowered, "truncated") || says(lowered, "premature end") ||
      says(lowered, "unexpected end") || says(lowered, "decompression failed (-5)") ||
      says(lowered, "no progress is possible")) {
    return Failure::kCutShort;
  }
  if (says(lowered, "unsupported") || says(lowered, "not supported")) return Failure::kUnsupported;
  if (error == EILSEQ || !said.empty()) {
    return Failure::kDamagedData;
  }
  return Failure::kNone;
}

class LibArchiveStream final : public Stream {
 public:
  explicit LibArchiveStream(d88::ByteSource& file) : file_(file), chunk_(kReadChunk) {}
  ~LibArchiveStream() override {
    if (reader_ != nullptr) archive_read_free(reader_);
  }
  LibArchiveStream(const LibArchiveStream&) = delete;
  LibArchiveStream& operator=(const LibArchiveStream&) = delete;

  void start();

  StreamKind kind() const override { return kind_; }
  std::string formatName() const override { return nameOfFormat(format_); }
  std::string filterNames() const override { return filters_; }
  Step firstStep() const override { return firstStep_; }
  Step nextHeader(Header* header) override;
  std::int64_t readData(void* dest, std::size_t count) override;
  std::string errorText() const override {
    const char* said = reader_ != nullptr ? archive_error_string(reader_) : nullptr;
    std::string text = said != nullptr ? said : "";
    // Some of libarchive's messages end in a line feed.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  Failure failure() const override {
    return failureOf(reader_ != nullptr ? archive_errno(reader_) : 0, errorText());
  }
  const d88::ReadFault& readFault() const override { return fault_; }

 private:
  static la_ssize_t readCallback(Archive* reader, void* self, const void** buffer);
  static la_int64_t skipCallback(Archive* reader, void* self, la_int64_t request);
  static la_int64_t seekCallback(Archive* reader, void* self, la_int64_t offset, int whence);

  Step readHeader(Header* header);
  d88::ReadResult readChunk();

  d88::ByteSource& file_;
  Archive* reader_ = nullptr;
  std::vector<std::uint8_t> chunk_;
  std::int64_t position_ = 0;
  d88::ReadFault fault_;
  StreamKind kind_ = StreamKind::kNone;
  int format_ = 0;
  std::string filters_;
  bool headerRead_ = false;
  bool firstPending_ = false;
  Step firstStep_ = Step::kEnd;
  Header first_;
};

la_ssize_t LibArchiveStream::readCallback(Archive* reader, void* self, const void** buffer) {
  auto* me = static_cast<LibArchiveStream*>(self);
  *buffer = me->chunk_.data();
  const d88::ReadResult got = me->readChunk();
  me->position_ += got.count;
  // The bytes before a failure are handed over: the next read starts at the
  // failure and meets it again.
  if (!got.failed() || got.count > 0) return static_cast<la_ssize_t>(got.count);
  me->fault_ = got.fault;
  // libarchive's own printf knows few conversions: the text is made here.
  const std::string said = "cannot read the file at offset " + std::to_string(got.fault.offset) +
                           ": " + d88::readErrorText(got.fault.cause);
  archive_set_error(reader, got.fault.cause > 0 ? got.fault.cause : EIO, "%s", said.c_str());
  return -1;
}

// A read that fails as a whole is read again in small pieces, so that the
// bytes before the failure arrive: they may tell the archive's format.
d88::ReadResult LibArchiveStream::readChunk() {
  const d88::ReadResult whole = file_.readAt(position_, chunk_.data(), kReadChunk);
  if (!whole.failed() || whole.count > 0) return whole;
  d88::ReadResult got;
  while (got.count < kReadChunk) {
    const d88::ReadResult piece =
        file_.readAt(position_ + got.count, chunk_.data() + got.count, kFaultPiece);
    got.count += piece.count;
    if (piece.failed()) {
      got.fault = piece.fault;
      return got;
    }
    if (piece.count < kFaultPiece) break;
  }
  return got.count > 0 ? got : whole;
}

la_int64_t LibArchiveStream::skipCallback(Archive*, void* self, la_int64_t request) {
  auto* me = static_cast<LibArchiveStream*>(self);
  const std::int64_t size = me->file_.size();
  if (size < 0 || request <= 0) return 0;
  const std::int64_t skipped = std::min<std::int64_t>(request, size - me->position_);
  if (skipped <= 0) return 0;
  me->position_ += skipped;
  return skipped;
}

la_int64_t LibArchiveStream::seekCallback(Archive*, void* self, la_int64_t offset, int whence) {
  auto* me = static_cast<LibArchiveStream*>(self);
  const std::int64_t size = me->file_.size();
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = me->position_;
  if (whence == SEEK_END) base = size;
  if (size < 0 || offset < -base || offset > size - base) return ARCHIVE_FATAL;
  me->position_ = base + offset;
  return me->position_;
}

void LibArchiveStream::start() {
  // Before the reader is made: libarchive keeps the character set it first sees.
  const Utf8Headers inUtf8;
  reader_ = archive_read_new();
  if (reader_ == nullptr) return;
  supportFormats(reader_);
  archive_read_set_read_callback(reader_, readCallback);
  archive_read_set_skip_callback(reader_, skipCallback);
  // Zip's central directory and 7-Zip's header lie at the end: they need seeks.
  if (file_.size() >= 0) archive_read_set_seek_callback(reader_, seekCallback);
  archive_read_set_callback_data(reader_, this);
  if (lhaNamesInCp932()) archive_read_set_format_option(reader_, "lha", "hdrcharset", "CP932");
  if (archive_read_open1(reader_) != ARCHIVE_OK) return;
  firstStep_ = readHeader(&first_);
  firstPending_ = true;
  format_ = archive_format(reader_);
  for (int i = 0; i < archive_filter_count(reader_); ++i) {
    const int code = archive_filter_code(reader_, i);
    if (code == ARCHIVE_FILTER_NONE) continue;
    filters_ += (filters_.empty() ? "" : ", ") + filterName(code);
  }
  const int base = format_ & ARCHIVE_FORMAT_BASE_MASK;
  if (base == ARCHIVE_FORMAT_RAW) {
    kind_ = StreamKind::kSingleFile;
  } else if (format_ == ARCHIVE_FORMAT_CPIO_BIN_LE || format_ == ARCHIVE_FORMAT_CPIO_BIN_BE) {
    kind_ = StreamKind::kOldCpio;
  } else if (*nameOfFormat(format_) != '\0') {
    kind_ = StreamKind::kArchive;
  }
}

Step LibArchiveStream::readHeader(Header* header) {
  *header = Header();
  ArchiveEntry* entry = nullptr;
  const Utf8Headers inUtf8;
  // Where the entry before ends, its data and padding passed: a tar's end
  // mark, a null block or two, lies after it.
  if (headerRead_) archive_read_data_skip(reader_);
  const la_int64_t entryEnd = archive_filter_bytes(reader_, 0);
  const int code = archive_read_next_header(reader_, &entry);
  // libarchive stops at a failed read for good, but some formats then take
  // the missing header for the archive's end.
  if (code == ARCHIVE_EOF) {
    if (fault_.failed) return Step::kFatal;
    const bool tar = (archive_format(reader_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    if (tar && headerRead_ && archive_filter_bytes(reader_, 0) - entryEnd < kTarBlock) {
      return Step::kEndUnmarked;
    }
    return Step::kEnd;
  }
  if (code < ARCHIVE_WARN || entry == nullptr) return Step::kFatal;
  headerRead_ = true;
  header->path = entryName(entry);
  header->regularFile = archive_entry_filetype(entry) == AE_IFREG;
  header->link =
      archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr;
  header->encrypted = archive_entry_is_encrypted(entry) != 0;
  header->sizeKnown = archive_entry_size_is_set(entry) != 0;
  header->size = header->sizeKnown ? archive_entry_size(entry) : 0;
  return Step::kHeader;
}

Step LibArchiveStream::nextHeader(Header* header) {
  if (reader_ == nullptr) return Step::kFatal;
  if (firstPending_) {
    firstPending_ = false;
    *header = first_;
    return firstStep_;
  }
  return readHeader(header);
}

std::int64_t LibArchiveStream::readData(void* dest, std::size_t count) {
  const la_ssize_t got = archive_read_data(reader_, dest, count);
  if (got >= 0) return got;
  return got == ARCHIVE_FATAL ? kArchiveFatal : kEntryUnreadable;
}

// The bytes of a file before the point its reading failed, ending there.
class SourceBefore final : public d88::ByteSource {
 public:
  SourceBefore(d88::ByteSource& source, std::int64_t end) : source_(source), end_(end) {}
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    if (offset < 0 || count <= 0 || offset >= end_) return d88::ReadResult();
    return source_.readAt(offset, dest, std::min(count, end_ - offset));
  }
  std::int64_t size() const override { return end_; }

 private:
  d88::ByteSource& source_;
  std::int64_t end_;
};

// An archive whose file failed before its first header: known by the bytes that
// came before the failure, it reads no further.
class FailedStream final : public Stream {
 public:
  FailedStream(const Stream& failed, const Stream& known)
      : FailedStream(failed, known.kind(), known.formatName(), known.filterNames()) {}
  FailedStream(const Stream& failed, StreamKind kind, std::string format, std::string filters)
      : kind_(kind),
        format_(std::move(format)),
        filters_(std::move(filters)),
        error_(failed.errorText()),
        failure_(failed.failure()),
        fault_(failed.readFault()) {}
  StreamKind kind() const override { return kind_; }
  std::string formatName() const override { return format_; }
  std::string filterNames() const override { return filters_; }
  Step firstStep() const override { return Step::kFatal; }
  Step nextHeader(Header*) override { return Step::kFatal; }
  std::int64_t readData(void*, std::size_t) override { return kArchiveFatal; }
  std::string errorText() const override { return error_; }
  Failure failure() const override { return failure_; }
  const d88::ReadFault& readFault() const override { return fault_; }

 private:
  StreamKind kind_;
  std::string format_;
  std::string filters_;
  std::string error_;
  Failure failure_;
  d88::ReadFault fault_;
};

}  // namespace

std::unique_ptr<Stream> openStream(d88::ByteSource& file) {
  auto stream = std::make_unique<LibArchiveStream>(file);
  stream->start();
  // A failure to read while libarchive bid leaves no format found: the bytes
  // before it tell whether the file is an archive all the same.
  if (stream->kind() != StreamKind::kNone || !stream->readFault().failed) return stream;
  SourceBefore before(file, stream->readFault().offset);
  LibArchiveStream known(before);
  known.start();
  if (known.kind() != StreamKind::kNone) return std::make_unique<FailedStream>(*stream, known);
  // Compressed data cut before its first header: a single file, of what kind
  // unknown.
  std::uint8_t magic[8] = {};
  const d88::ReadResult head = before.readAt(0, magic, sizeof magic);
  const std::string filter = filterOfMagic(magic, head.count);
  if (filter.empty()) return stream;
  return std::make_unique<FailedStream>(*stream, StreamKind::kSingleFile, std::string(), filter);
}

}  // namespace archive
