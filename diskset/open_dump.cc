#include "diskset/open_dump.h"

#include <utility>
#include <vector>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "flux/capture_reader.h"
#include "flux/dump_conversion.h"
#include "formats/imagedisk.h"
#include "formats/raw_image.h"
#include "formats/teledisk.h"

namespace diskset {

// clang-format off
const DumpFormat kDumpFormats[] = {
  // recognises                  read                     bySignature
    {formats::looksLikeImageDisk, formats::readImageDisk, true},
    {flux::startsAsScp,           flux::convertScp,       true},
    {flux::startsAsHfe,           flux::convertHfe,       true},
    {formats::looksLikeTeleDisk,  formats::readTeleDisk,  true},
    {formats::looksLikeRawImage,  formats::readRawImage,  false},
};
// clang-format on
const std::int32_t kDumpFormatCount = sizeof kDumpFormats / sizeof kDumpFormats[0];

namespace {

// The bytes that hold every format's signature.
constexpr std::size_t kSignatureBytes = 16;

// One source read both by the D88 reader and, after it, by the fallback.
class SharedSource final : public d88::ByteSource {
 public:
  explicit SharedSource(std::shared_ptr<d88::ByteSource> source) : source_(std::move(source)) {}
  std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) override {
    return source_->readAt(offset, dest, count, failed);
  }
  int failureCode() const override { return source_->failureCode(); }

 private:
  std::shared_ptr<d88::ByteSource> source_;
};

// All of the source's bytes into *bytes; false when there are more than
// kMaxDumpFileSize, or when reading fails, said in *fault.
bool readWhole(d88::ByteSource& source, std::vector<std::uint8_t>* bytes, d88::ReadFault* fault) {
  constexpr std::int64_t kChunk = 64 << 10;
  bytes->clear();
  bool failed = false;
  for (;;) {
    const std::int64_t at = static_cast<std::int64_t>(bytes->size());
    if (at > kMaxDumpFileSize) return false;
    bytes->resize(static_cast<std::size_t>(at + kChunk));
    const std::int64_t got = source.readAt(at, bytes->data() + at, kChunk, &failed);
    bytes->resize(static_cast<std::size_t>(at + got));
    if (failed) {
      *fault = d88::ReadFault{true, at + got, source.failureCode()};
      return false;
    }
    if (got < kChunk) return static_cast<std::int64_t>(bytes->size()) <= kMaxDumpFileSize;
  }
}

// True when the image's disks fill the file exactly, one after another, as the
// disks of a D88 file do; a file of another format almost never reads so.
bool fillsFileAsD88(d88::D88Image& image, std::int64_t fileSize) {
  const std::int32_t last = image.diskCount() - 1;
  if (last < 0 || !image.selectDisk(last) || image.diskSize() <= 0) return false;
  return std::int64_t{image.diskOffset(last)} + image.diskSize() == fileSize;
}

}  // namespace

bool holdsSetDisk(d88::D88Image& image) {
  std::uint8_t label[kLabelSector.maxBytes];
  for (std::int32_t i = 0; i < image.diskCount(); ++i) {
    if (selectSetDisk(image, i) && readLabel(image, label).row != nullptr) return true;
  }
  return false;
}

bool openDump(d88::D88Image& image, std::unique_ptr<d88::ByteSource> file, DumpOpening* opening) {
  *opening = DumpOpening();
  if (file == nullptr) return image.openSource(nullptr);
  std::shared_ptr<d88::ByteSource> shared(std::move(file));
  if (!image.openSource(std::make_unique<SharedSource>(shared))) return false;
  if (holdsSetDisk(image)) return true;

  std::vector<std::uint8_t> bytes;
  d88::ReadFault fault;
  if (!readWhole(*shared, &bytes, &fault)) {
    // A failure matters only in a file that begins as a dump of a format with
    // a signature would: any other stays the D88 image it always was.
    std::uint8_t head[kSignatureBytes];
    bool headFailed = false;
    const auto got = static_cast<std::size_t>(shared->readAt(0, head, sizeof head, &headFailed));
    for (std::int32_t i = 0; i < kDumpFormatCount && fault.failed; ++i) {
      if (kDumpFormats[i].bySignature && kDumpFormats[i].recognises(head, got)) {
        opening->readFault = fault;
        break;
      }
    }
    return true;
  }
  const std::uint8_t* data = bytes.data();
  const std::size_t length = bytes.size();
  // A whole D88 file that holds no disk of the set stays D88 unless another
  // reading of it finds one, whatever its first bytes look like.
  const bool wholeD88 = fillsFileAsD88(image, static_cast<std::int64_t>(length));
  for (std::int32_t i = 0; i < kDumpFormatCount; ++i) {
    const DumpFormat& format = kDumpFormats[i];
    if (!format.recognises(data, length)) continue;
    d88::ConvertedDump dump = format.read(data, length);
    const auto imageSize = static_cast<std::int64_t>(dump.image.size());
    auto converted = std::make_shared<d88::OwnedMemorySource>(std::move(dump.image));
    if (!format.bySignature || wholeD88) {
      d88::D88Image probe;
      probe.openSource(std::make_unique<SharedSource>(converted));
      if (!holdsSetDisk(probe)) continue;
    }
    opening->format = dump.format;
    opening->found = std::move(dump.found);
    opening->stopped = std::move(dump.stopped);
    opening->imageSize = imageSize;
    // An image in memory always opens.
    return image.openSource(std::make_unique<SharedSource>(converted));
  }
  return true;
}

}  // namespace diskset
