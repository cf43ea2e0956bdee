// Flux captures read into a D88 disk: SuperCard Pro (.scp) flux, HxC (.hfe)
// bitcell images and KryoFlux stream sets, decoded as double-density MFM.
#ifndef FLUX_CAPTURE_READER_H_
#define FLUX_CAPTURE_READER_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"
#include "d88/disk_writer.h"
#include "flux/capture_report.h"

namespace flux {

enum class CaptureStatus {
  kDecoded,      // the disk holds what was read, perhaps nothing
  kNotCapture,   // the file does not start as this format does
  kUnsupported,  // a variant of the format this reader does not decode
  kMalformed,    // the header or track table does not fit the file
  kReadFailed,   // the source failed to read
};

struct Capture {
  CaptureStatus status = CaptureStatus::kNotCapture;
  d88::DiskContent disk;
  CaptureReport report;
  // The sectors left without a good copy, with their readings, for a merge.
  std::vector<d88::UnreadSector> unread;
  // The first stream file of a set that failed to read, its track left
  // missing and the others read; empty when none failed.
  text::Finding partFault;
};

// Whether a file's first bytes are those of the format.
bool startsAsScp(const std::uint8_t* bytes, std::size_t size);
bool startsAsHfe(const std::uint8_t* bytes, std::size_t size);

// Reads the capture track by track through the source: one track's flux is held
// at a time, besides the disk being built. Time is linear in the file's size.
Capture readScp(d88::ByteSource& source);
Capture readHfe(d88::ByteSource& source);
// A KryoFlux stream set laid out as flux/stream_set.h says.
Capture readKryoFlux(d88::ByteSource& source);

}  // namespace flux

#endif  // FLUX_CAPTURE_READER_H_
