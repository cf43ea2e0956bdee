// Drives the whole reader interface over an input taken as an image, and checks
// that the answers agree with each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d88/d88_image.h"
#include "fuzz/fuzz_support.h"

namespace {

// Reads call arguments from the input's last bytes, so that mutations steer the
// calls as well as the image.
class Arguments {
 public:
  Arguments(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int32_t next() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = value << 8 | (used_ < size_ ? data_[size_ - 1 - used_] : 0);
      ++used_;
    }
    return static_cast<std::int32_t>(value);
  }
  // A small value in -1..limit, then and again any value at all.
  std::int32_t small(std::int32_t limit) {
    const std::int32_t raw = next();
    if ((raw & 0xFF) == 0xFF) return raw;
    return (raw >> 8 & 0xFFFF) % (limit + 2) - 1;
  }
  // A buffer size in -1..limit, then and again a large negative one.
  std::int32_t size(std::int32_t limit) {
    const std::int32_t value = small(limit);
    return value > limit ? limit : value < -1 ? value | INT32_MIN : value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

std::vector<std::uint8_t> buffer;
constexpr std::int32_t kMaxSectorRead = 2048;
std::vector<d88::SectorRecord> walked(d88::kMaxWalkRecords);

// A lookup's answer must agree with readSector's and with the track's walk:
// a record found, or the one the lookup ended at, stands at its position in
// the walk with the ID, count or data size that explains the answer.
// The check itself needs no coverage feedback: only the reader's paths steer the
// fuzzer.
__attribute__((no_sanitize("coverage"))) void checkLookupAgainstWalk(
    d88::D88Image& image, std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
    std::int32_t n, std::int32_t max, std::int32_t got) {
  static std::uint8_t copy[kMaxSectorRead];
  const d88::SectorLookup lookup = image.lookUpSector(track, c, h, r, n, copy, max);
  if (lookup.bytes != got || std::memcmp(copy, buffer.data(), static_cast<std::size_t>(got)) != 0) {
    std::abort();
  }
  if (lookup.bytes != got) std::abort();
  const d88::TrackWalk walk = image.walkTrack(track, walked.data(), d88::kMaxWalkRecords);
  if (walk.records < 0 || walk.records > d88::kMaxWalkRecords) std::abort();
  if (d88::isRefusal(lookup.end) != d88::isRefusal(walk.end)) std::abort();
  if (d88::isRefusal(lookup.end)) {
    if (walk.end != lookup.end || walk.records != 0 || got != 0) std::abort();
    return;
  }
  const std::int32_t k = lookup.position;
  if (k < 0 || k > walk.records) std::abort();
  const bool inWalk = k < walk.records;
  const d88::SectorRecord* at = inWalk ? &walked[static_cast<std::size_t>(k)] : nullptr;
  switch (lookup.end) {
    case d88::WalkEnd::kFound:
      if (!inWalk || at->id.c != c || at->id.h != h || at->id.r != r || at->id.n != n) std::abort();
      if (at->dataSize != lookup.dataSize) std::abort();
      break;
    case d88::WalkEnd::kCountZero:
      if (!inWalk || at->recordCount != 0) std::abort();
      break;
    case d88::WalkEnd::kCountReached:
      if (!inWalk || at->recordCount != k + 1) std::abort();
      break;
    case d88::WalkEnd::kWalkBound:
    case d88::WalkEnd::kEndOfFile:
      // The walk ends where the lookup did, for the same reason.
      if (inWalk || walk.end != lookup.end) std::abort();
      break;
    default: std::abort();  // a memory image never fails to read
  }
  // No record before the one the lookup ended at carries its ID.
  for (std::int32_t i = 0; i < k; ++i) {
    const d88::SectorId& id = walked[static_cast<std::size_t>(i)].id;
    if (id.c == c && id.h == h && id.r == r && id.n == n) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  d88::D88Image image;
  fuzz::openInput(image, data, size);
  Arguments args(data, size);
  const std::int32_t count = image.diskCount();
  if (count < 0 || count > d88::kMaxDisks) std::abort();

  for (std::int32_t disk = -2; disk <= count + 1; ++disk) {
    const bool selected = image.selectDisk(disk).done;
    if (selected != (disk >= 0 && disk < count)) std::abort();
    if (std::strlen(image.diskName()) > 16) std::abort();
    if (image.mediaType() < -1 || image.mediaType() > 255) std::abort();
    if ((image.diskOffset(disk) >= 0) != (disk >= 0 && disk < count)) std::abort();
    if (!selected && image.diskSize() != 0) std::abort();
    for (int call = 0; call < 4; ++call) {
      const std::int32_t track = args.small(d88::kTrackCount);
      const std::int32_t c = args.small(255), h = args.small(2), r = args.small(255);
      const std::int32_t n = args.small(8);
      const std::int32_t max = args.size(kMaxSectorRead);
      buffer.assign(static_cast<std::size_t>(max > 0 ? max : 0) + 1, 0);
      const std::int32_t got = image.readSector(track, c, h, r, n, buffer.data(), max);
      if (got < 0 || got > (max > 0 ? max : 0)) std::abort();
      checkLookupAgainstWalk(image, track, c, h, r, n, max, got);

      const std::int32_t listBytes = args.size(64);
      std::vector<d88::SectorId> ids(static_cast<std::size_t>(listBytes > 0 ? listBytes : 0) / 4 +
                                     1);
      const std::int32_t listed = image.listSectorIds(track, ids.data(), listBytes);
      if (listed < 0 || listed % 4 != 0 || listed > (listBytes > 0 ? listBytes : 0)) std::abort();

      const std::int32_t maxRecords = args.size(32);
      std::vector<d88::SectorRecord> records(
          static_cast<std::size_t>(maxRecords > 0 ? maxRecords : 0) + 1);
      const std::int32_t recordCount =
          image.listSectorRecords(track, records.data(), maxRecords).records;
      if (recordCount < 0 || recordCount > (maxRecords > 0 ? maxRecords : 0)) std::abort();

      image.setSectorRange(args.small(20), args.small(20));
      const std::int32_t length = args.size(8192);
      buffer.assign(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
      const std::int32_t run = image.readSectors(track, c, h, r, n, buffer.data(), length);
      if (run < 0 || run > (length > 0 ? length : 0)) std::abort();
      const d88::SectorRun why = image.readSectorRun(track, c, h, r, n, buffer.data(), length);
      if (why.bytes != run || why.stoppedShort != (run < length)) std::abort();
    }
  }
  image.close();
  if (image.selectDisk(0) || image.diskCount() != 0) std::abort();
  return 0;
}
