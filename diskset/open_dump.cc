#include "diskset/open_dump.h"

#include <algorithm>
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
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    return source_->readAt(offset, dest, count);
  }
  std::int64_t size() const override { return source_->size(); }

 private:
  std::shared_ptr<d88::ByteSource> source_;
};

// All of the source's bytes into *bytes; false when there are more than
// kMaxDumpFileSize or the source cannot tell how many, or when reading fails,
// said in *fault.
bool readWhole(d88::ByteSource& source, std::vector<std::uint8_t>* bytes, d88::ReadFault* fault) {
  bytes->clear();
  const std::int64_t size = source.size();
  if (size < 0 || size > kMaxDumpFileSize) return false;
  bytes->resize(static_cast<std::size_t>(size));
  // In pieces, so that a fault costs only the piece that holds it and is said
  // at the piece's start.
  constexpr std::int64_t kChunk = 64 << 10;
  std::int64_t at = 0;
  while (at < size) {
    const std::int64_t wanted = std::min(kChunk, size - at);
    const d88::ReadResult got = source.readAt(at, bytes->data() + at, wanted);
    at += got.count;
    if (got.failed()) *fault = got.fault;
    if (got.count < wanted) break;
  }
  bytes->resize(static_cast<std::size_t>(at));
  return !fault->failed;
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
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    const d88::ReadResult got = source_.readAt(offset, dest, count);
    if (got.failed() && !fault_.failed) fault_ = got.fault;
    return got;
  }
  std::int64_t size() const override { return source_.size(); }
  const d88::ReadFault& fault() const { return fault_; }

 private:
  d88::ByteSource& source_;
  d88::ReadFault fault_;
};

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
  const auto headSize = static_cast<std::size_t>(shared->readAt(0, head, sizeof head).count);
  for (std::int32_t i = 0; i < kDumpFormatCount; ++i) {
    const DumpFormat& format = kDumpFormats[i];
    if (format.readSource == nullptr || !format.recognises(head, headSize)) continue;
    FaultWatch watched(*shared);
    d88::ConvertedDump dump = format.readSource(watched);
    if (watched.fault().failed) {
      opening->readFault = watched.fault();
      return true;
    }
    adopt(format, std::move(dump), fillsFileAsD88(image, shared->size()), image, opening);
    return true;
  }

  std::vector<std::uint8_t> bytes;
  d88::ReadFault fault;
  if (!readWhole(*shared, &bytes, &fault)) {
    // A failure matters only in a file that begins as a dump of a format with
    // a signature would, or has the size of a raw image: any other stays the
    // D88 image it always was.
    bool mayBeDump = shared->size() == formats::kRawImageSize;
    for (std::int32_t i = 0; i < kDumpFormatCount && !mayBeDump; ++i) {
      mayBeDump = kDumpFormats[i].bySignature && kDumpFormats[i].recognises(head, headSize);
    }
    if (fault.failed && mayBeDump) opening->readFault = fault;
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
