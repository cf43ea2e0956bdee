// Reading a byte source in bounded chunks, for the capture readers.
#ifndef FLUX_SOURCE_READING_H_
#define FLUX_SOURCE_READING_H_

#include <cstdint>
#include <vector>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/disk_assembler.h"

namespace flux {

constexpr std::int64_t kReadChunk = 64 << 10;

// The 32-bit sum of the source's bytes from `from` to its size. False when a
// read fails.
bool sumBytes(d88::ByteSource& source, std::int64_t from, std::uint32_t* sum);

// Exactly `count` bytes from `offset` into *bytes; false when fewer arrive.
bool readExactly(d88::ByteSource& source, std::int64_t offset, std::int64_t count,
                 std::vector<std::uint8_t>* bytes, bool* failed);

// The first `size` bytes of a capture into `header`, *got telling how many
// arrived. False, with capture->status said, when they cannot be read (a read
// failure) or do not begin as `startsAs` says a capture of the format does (not
// a capture); true when they do, whether or not all `size` arrived.
bool readCaptureHead(d88::ByteSource& source, std::uint8_t* header, std::int64_t size,
                     bool (*startsAs)(const std::uint8_t*, std::size_t), Capture* capture,
                     std::int64_t* got);

// Ends a capture's reading: the disk the assembler holds, its tracks filled in
// *capture's report, with the media type of cells of `cellNs`; decoded.
void finishDecoding(DiskAssembler& assembler, double cellNs, Capture* capture);

// A measure taken on every track of a capture (its speed, its cell time), of
// which the capture reports the median of the tracks that hold sectors: tracks
// past the disk's own, unformatted, say nothing of the drive. Of all tracks
// when none holds sectors; 0 when no track gave one.
class TrackMedian {
 public:
  void add(double value, bool holdsSectors);
  double median() const;

 private:
  std::vector<double> withSectors_;
  std::vector<double> all_;
};

// The disk's media type from the cell time found in its flux and the last
// track its sectors' IDs name.
std::uint8_t mediaTypeFor(double cellNs, std::int32_t lastTrack);

}  // namespace flux

#endif  // FLUX_SOURCE_READING_H_
