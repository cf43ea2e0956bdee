#include "diskset/open_dump.h"

#include <algorithm>
#include <string>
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
#include "formats/whole_source.h"

namespace diskset {

namespace {

// True when the image's disks fill the file exactly, one after another, as the
// disks of a D88 file do; a file of another format almost never reads so.
bool fillsFileAsD88(d88::D88Image& image, std::int64_t fileSize) {
  const std::int32_t last = image.diskCount() - 1;
  if (last < 0 || !image.selectDisk(last) || image.diskSize() <= 0) return false;
  return std::int64_t{image.diskOffset(last)} + image.diskSize() == fileSize;
}

int bidD88(d88::ByteSource& source, d88::D88Image& asD88) {
  if (holdsSetDisk(asD88)) return kBidD88SetDisk;
  return fillsFileAsD88(asD88, source.size()) ? kBidD88WholeFile : kBidD88AnyFile;
}

// D88 is read where it lies: nothing is built.
d88::ConvertedDump readD88(d88::ByteSource& /*source*/) {
  d88::ConvertedDump dump;
  dump.format = "D88";
  dump.asStored = true;
  return dump;
}

// The bid of a format that only looks at the source.
template <int (*bid)(d88::ByteSource&)>
int bySource(d88::ByteSource& source, d88::D88Image& /*asD88*/) {
  return bid(source);
}

// The bid of a signature told by the source's first 16 bytes.
template <bool (*startsAs)(const std::uint8_t*, std::size_t)>
int bySignature(d88::ByteSource& source, d88::D88Image& /*asD88*/) {
  std::uint8_t head[16];
  return startsAs(head, formats::readHead(source, head, sizeof head)) ? d88::kBidSignature
                                                                      : d88::kBidNone;
}

}  // namespace

// clang-format off
const DumpFormat kDumpFormats[] = {
  // name                        bid                                    read
    {"D88",                      bidD88,                                readD88},
    {formats::kImageDiskName,    bySource<formats::bidImageDisk>,       formats::readImageDisk},
    {flux::kScpName,             bySignature<flux::startsAsScp>,        flux::convertScp},
    {flux::kHfeName,             bySignature<flux::startsAsHfe>,        flux::convertHfe},
    {flux::kKryoFluxName,        bySignature<flux::startsAsStreamSet>,  flux::convertKryoFlux},
    {formats::kTeleDiskName,     bySource<formats::bidTeleDisk>,        formats::readTeleDisk},
    {formats::kRawImageName,     bySource<formats::bidRawImage>,        formats::readRawImage},
};
// clang-format on
const std::int32_t kDumpFormatCount = sizeof kDumpFormats / sizeof kDumpFormats[0];

namespace {

// One source read both by the D88 reader and, after it, by the other formats.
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

// What a reading that was not taken said of the file.
text::Finding whatItSaid(const d88::ConvertedDump& dump) {
  return dump.stopped.empty() ? text::Finding("it holds no disk of the set") : dump.stopped;
}

// Opens the D88 image a reader built in `image`, charged to *budget, and says
// so in *opening.
void adopt(d88::ConvertedDump dump, d88::D88Image& image, DumpOpening* opening,
           BuildBudget* budget) {
  const auto imageSize = static_cast<std::int64_t>(dump.image.size());
  // The readings a capture hands on are held as long as the disk.
  std::int64_t held = imageSize;
  for (const d88::UnreadSector& sector : dump.found.unread) held += d88::readingBytes(sector);
  if (budget != nullptr && !budget->take(held)) {
    opening->overBudget = true;
    return;
  }
  opening->format = dump.format;
  opening->capture = dump.capture;
  opening->found = std::move(dump.found);
  opening->stopped = std::move(dump.stopped);
  opening->partFault = std::move(dump.partFault);
  opening->imageSize = imageSize;
  opening->heldBytes = held;
  // An image in memory always opens.
  image.openSource(std::make_unique<d88::OwnedMemorySource>(std::move(dump.image)));
}

}  // namespace

text::Finding overBudgetFinding(const BuildBudget& budget) {
  return text::Finding(
      "the disks built from the dumps would pass %lld MiB, the most one run builds",
      static_cast<long long>(budget.limit() >> 20));
}

std::unique_ptr<d88::ByteSource> heldEntry(std::vector<std::uint8_t> bytes) {
  // An entry grew in steps; what the budget could never hold is not copied.
  if (static_cast<std::int64_t>(bytes.size()) <= kMaxBuiltPerRun) bytes.shrink_to_fit();
  return std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
}

bool holdsSetDisk(d88::D88Image& image) {
  std::uint8_t label[kLabelSector.maxBytes];
  for (std::int32_t i = 0; i < image.diskCount(); ++i) {
    if (selectSetDisk(image, i) && readLabel(image, label).row != nullptr) return true;
  }
  return false;
}

d88::ReadOutcome openDump(d88::D88Image& image, std::unique_ptr<d88::ByteSource> file,
                          DumpOpening* opening, BuildBudget* budget) {
  *opening = DumpOpening();
  if (file == nullptr) return image.openSource(nullptr);
  std::shared_ptr<d88::ByteSource> shared(std::move(file));
  const d88::ReadOutcome opened = image.openSource(std::make_unique<SharedSource>(shared));
  if (!opened) return opened;

  struct Bid {
    int value;
    std::int32_t row;
  };
  std::vector<Bid> bids;
  int d88Bid = kBidD88AnyFile;
  for (std::int32_t i = 0; i < kDumpFormatCount; ++i) {
    const int value = kDumpFormats[i].bid(*shared, image);
    if (kDumpFormats[i].read == readD88) d88Bid = value;
    if (value > d88::kBidNone) bids.push_back(Bid{value, i});
    // A disk of the set in the D88 reading ends the bidding, as it always has.
    if (value == kBidD88SetDisk) return opened;
  }
  std::stable_sort(bids.begin(), bids.end(),
                   [](const Bid& a, const Bid& b) { return a.value > b.value; });

  // The reading that is taken when none holds a disk of the set.
  d88::ConvertedDump fallback;
  bool haveFallback = false;
  for (const Bid& bid : bids) {
    const DumpFormat& format = kDumpFormats[bid.row];
    if (format.read == readD88) continue;
    FaultWatch watched(*shared);
    d88::ConvertedDump dump = format.read(watched);
    // A reading that went on past the fault is taken when it holds a disk of
    // the set, the fault said with it.
    const bool readPast = !dump.partFault.empty();
    if (watched.fault().failed && !readPast) {
      opening->readFault = watched.fault();
      return opened;
    }
    auto built = std::make_unique<d88::MemorySource>(dump.image.data(), dump.image.size());
    d88::D88Image probe;
    probe.openSource(std::move(built));
    const bool setDisk = holdsSetDisk(probe);
    if (watched.fault().failed && !setDisk) {
      opening->readFault = watched.fault();
      return opened;
    }
    if (setDisk) {
      // The fallback was read before every other reading passed over.
      if (haveFallback) {
        opening->passedOver.insert(opening->passedOver.begin(),
                                   {fallback.format, whatItSaid(fallback)});
      }
      adopt(std::move(dump), image, opening, budget);
      return opened;
    }
    // Only a signature, and one that outbids D88's reading, is taken for a
    // dump of no disk of the set: a size alone is any file's.
    if (!haveFallback && bid.value >= d88::kBidDamagedSignature && bid.value > d88Bid) {
      fallback = std::move(dump);
      haveFallback = true;
    } else if (bid.value >= d88::kBidDamagedSignature) {
      opening->passedOver.push_back({dump.format, whatItSaid(dump)});
    }
  }
  if (haveFallback) adopt(std::move(fallback), image, opening, budget);
  return opened;
}

}  // namespace diskset
