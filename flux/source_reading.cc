/*
 * Shared steps of reading a capture: the head is read and recognised first, the body is read or
 * summed through a byte source, and finishDecoding closes the work by moving the assembler's disk
 * into the capture. Read failures are told apart from data that is merely short or of another
 * format.
 */
#include "flux/source_reading.h"

#include <algorithm>

#include "d88/d88_format.h"

namespace flux {

// The sum wraps at 32 bits, and a negative `from` counts as 0. *sum is left alone when a read
// fails.
bool sumBytes(d88::ByteSource& source, std::int64_t from, std::uint32_t* sum) {
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kReadChunk));
  const std::int64_t size = source.size();
  std::uint32_t total = 0;
  for (std::int64_t at = std::max<std::int64_t>(0, from); at < size;) {
    const d88::ReadResult got = source.readAt(at, chunk.data(), std::min(kReadChunk, size - at));
    if (got.failed()) return false;
    // A read that brings nothing would otherwise repeat for ever.
    if (got.count == 0) break;
    for (std::int64_t i = 0; i < got.count; ++i) total += chunk[static_cast<std::size_t>(i)];
    at += got.count;
  }
  *sum = total;
  return true;
}

// *failed is set but never cleared, so one flag can gather several reads and must start false.
// False without it means the source ended early; *bytes has `count` entries even then.
bool readExactly(d88::ByteSource& source, std::int64_t offset, std::int64_t count,
                 std::vector<std::uint8_t>* bytes, bool* failed) {
  bytes->resize(static_cast<std::size_t>(count));
  const d88::ReadResult got = source.readAt(offset, bytes->data(), count);
  if (got.failed()) *failed = true;
  return got.count == count;
}

void TrackMedian::add(double value, bool holdsSectors) {
  all_.push_back(value);
  if (holdsSectors) withSectors_.push_back(value);
}

double TrackMedian::median() const {
  std::vector<double> values = withSectors_.empty() ? all_ : withSectors_;
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An even count takes the mean of the middle two: 300 and 302 give 301.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::uint8_t mediaTypeFor(double cellNs, std::int32_t lastTrack) {
  // High density cells are 1 µs, double density 2 µs; a 2D disk has 40-odd
  // cylinders.
  if (cellNs > 0 && cellNs < 1500) return d88::kMedia2HD;
  // Tracks count both heads, so the bound is track 90: a last track of 79 gives 2D, 159 gives 2DD.
  return lastTrack >= 2 * 45 ? d88::kMedia2DD : d88::kMedia2D;
}

bool readCaptureHead(d88::ByteSource& source, std::uint8_t* header, std::int64_t size,
                     bool (*startsAs)(const std::uint8_t*, std::size_t), Capture* capture,
                     std::int64_t* got) {
  const d88::ReadResult head = source.readAt(0, header, size);
  *got = head.count;
  if (head.failed()) {
    capture->status = CaptureStatus::kReadFailed;
    return false;
  }
  // `startsAs` is given the count that arrived, which may be less than `size`. Its refusal leaves
  // capture->status as it was.
  return startsAs(header, static_cast<std::size_t>(head.count));
}

void finishDecoding(DiskAssembler& assembler, double cellNs, Capture* capture) {
  CaptureReport& report = capture->report;
  // Must come before the media type is chosen, which reads the last of the tracks this puts in the
  // report.
  capture->disk = assembler.finish(&report, &capture->unread);
  capture->disk.mediaType =
      mediaTypeFor(cellNs, report.tracks.empty() ? 0 : report.tracks.back().track);
  capture->status = CaptureStatus::kDecoded;
}

}  // namespace flux
