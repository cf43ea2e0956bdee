#include "diskset/open_dump.h"

#include <utility>
#include <vector>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "flux/capture_reader.h"
#include "flux/dump_conversion.h"
#include "flux/stream_set.h"
#include "formats/imagedisk.h"
#include "formats/raw_image.h"
#include "formats/teledisk.h"

namespace diskset {

// clang-format off
const DumpFormat kDumpFormats[] = {
  // recognises                  read                    readSource         bySignature
    {formats::looksLikeImageDisk, formats::readImageDisk, nullptr,           true},
    {flux::startsAsScp,           nullptr,                flux::convertScp,  true},
    {flux::startsAsHfe,           nullptr,                flux::convertHfe,  true},
    {flux::startsAsStreamSet,     nullptr,                flux::convertKryoFlux, true},
    {formats::looksLikeTeleDisk,  formats::readTeleDisk,  nullptr,           true},
    {formats::looksLikeRawImage,  formats::readRawImage,  nullptr,           false},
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

// A source that notes where the first of its reads failed.
class FaultWatch final : public d88::ByteSource {
 public:
  explicit FaultWatch(d88::ByteSource& source) : source_(source) {}
  std::int64_t readAt(std::int64_t offset, void* dest, std::int64_t count, bool* failed) override {
    bool failedHere = false;
    const std::int64_t got = source_.readAt(offset, dest, count, &failedHere);
    if (failedHere) {
      *failed = true;
      if (!fault_.failed) fault_ = d88::ReadFault{true, offset + got, source_.failureCode()};
    }
    return got;
  }
  int failureCode() const override { return source_.failureCode(); }
  const d88::ReadFault& fault() const { return fault_; }

 private:
  d88::ByteSource& source_;
  d88::ReadFault fault_;
};

// The size of the source: the offset of its first byte that is not there.
std::int64_t sizeOf(d88::ByteSource& source) {
  std::uint8_t byte;
  bool failed = false;
  const auto holds = [&](std::int64_t at) { return source.readAt(at, &byte, 1, &failed) == 1; };
  if (!holds(0)) return 0;
  std::int64_t low = 0;  // holds a byte
  std::int64_t high = 1;
  while (holds(high)) {
    low = high;
    if (high > (std::int64_t{1} << 61)) return high;
    high *= 2;
  }
  while (high - low > 1) {
    const std::int64_t mid = low + (high - low) / 2;
    (holds(mid) ? low : high) = mid;
  }
  return high;
}

// Opens the D88 image a reader built from the dump in `image`, when the format
// is taken: always for a signature, unless the file is a whole D88 file, and
// otherwise only when the image holds a disk of the set. True when taken.
bool adopt(const DumpFormat& format, d88::ConvertedDump dump, bool wholeD88, d88::D88Image& image,
           DumpOpening* opening) {
  const auto imageSize = static_cast<std::int64_t>(dump.image.size());
  auto converted = std::make_shared<d88::OwnedMemorySource>(std::move(dump.image));
  if (!format.bySignature || wholeD88) {
    d88::D88Image probe;
    probe.openSource(std::make_unique<SharedSource>(converted));
    if (!holdsSetDisk(probe)) return false;
  }
  opening->format = dump.format;
  opening->found = std::move(dump.found);
  opening->stopped = std::move(dump.stopped);
  opening->imageSize = imageSize;
  // An image in memory always opens.
  image.openSource(std::make_unique<SharedSource>(converted));
  return true;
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

  std::uint8_t head[kSignatureBytes];
  bool headFailed = false;
  const auto headSize = static_cast<std::size_t>(shared->readAt(0, head, sizeof head, &headFailed));
  for (std::int32_t i = 0; i < kDumpFormatCount; ++i) {
    const DumpFormat& format = kDumpFormats[i];
    if (format.readSource == nullptr || !format.recognises(head, headSize)) continue;
    FaultWatch watched(*shared);
    d88::ConvertedDump dump = format.readSource(watched);
    if (watched.fault().failed) {
      opening->readFault = watched.fault();
      return true;
    }
    adopt(format, std::move(dump), fillsFileAsD88(image, sizeOf(*shared)), image, opening);
    return true;
  }

  std::vector<std::uint8_t> bytes;
  d88::ReadFault fault;
  if (!readWhole(*shared, &bytes, &fault)) {
    // A failure matters only in a file that begins as a dump of a format with
    // a signature would: any other stays the D88 image it always was.
    for (std::int32_t i = 0; i < kDumpFormatCount && fault.failed; ++i) {
      if (kDumpFormats[i].bySignature && kDumpFormats[i].recognises(head, headSize)) {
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
    if (format.read == nullptr || !format.recognises(data, length)) continue;
    if (adopt(format, format.read(data, length), wholeD88, image, opening)) return true;
  }
  return true;
}

}  // namespace diskset
