// HxC bitcell images, version 1.
//
//   0x00  "HXCPICFE"                    0x08  revision
//   0x09  tracks                        0x0A  sides
//   0x0B  encoding                      0x0C  le16 bit rate, kbit/s
//   0x0E  le16 rpm                      0x10  interface mode
//   0x12  le16 track list offset, in 512-byte blocks
//
// The track list holds per track a le16 offset in blocks and a le16 length in
// bytes, both sides together. A track's data are 512-byte blocks, each the next
// 256 bytes of side 0 then of side 1; each byte holds eight cells, the least
// significant bit first, a 1 for a flux transition.
#include <algorithm>
#include <cstring>
#include <utility>

#include "d88/d88_format.h"
#include "flux/capture_reader.h"
#include "flux/disk_assembler.h"
#include "flux/mfm_decoder.h"
#include "flux/no_coverage.h"
#include "flux/source_reading.h"

namespace flux {

namespace {

constexpr std::int64_t kBlockSize = 512;
constexpr std::int64_t kHalfBlock = 256;
constexpr std::int64_t kHeaderSize = 0x14;
// Cells become intervals of this many ticks, so that the decoder's histogram
// sees the cell's multiples apart.
constexpr std::uint32_t kTicksPerCell = 16;

// One side's cells as intervals, twice over, so that a sector across the
// track's start is read too: the second pass stands as a second revolution.
FLUX_NO_COVERAGE void sideFlux(const std::vector<std::uint8_t>& blocks, std::int64_t sideBytes,
                               std::int32_t side, TrackFlux* flux) {
  flux->intervals.clear();
  std::uint32_t run = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int64_t i = 0; i < sideBytes; ++i) {
      const std::uint8_t byte = blocks[static_cast<std::size_t>(
          i / kHalfBlock * kBlockSize + side * kHalfBlock + i % kHalfBlock)];
      for (int bit = 0; bit < 8; ++bit) {
        run += kTicksPerCell;
        if ((byte >> bit & 1) != 0) {
          flux->intervals.push_back(run);
          run = 0;
        }
      }
    }
  }
  const std::uint64_t length = static_cast<std::uint64_t>(sideBytes) * 8 * kTicksPerCell;
  flux->indexTimes = {0, length, 2 * length};
}

}  // namespace

bool startsAsHfe(const std::uint8_t* bytes, std::size_t size) {
  return size >= 8 &&
         (std::memcmp(bytes, "HXCPICFE", 8) == 0 || std::memcmp(bytes, "HXCHFEV3", 8) == 0);
}

Capture readHfe(d88::ByteSource& source) {
  Capture capture;
  CaptureReport& report = capture.report;
  report.format = CaptureFormat::kHxc;
  std::uint8_t header[kHeaderSize];
  bool failed = false;
  const d88::ReadResult head = source.readAt(0, header, kHeaderSize);
  const std::int64_t got = head.count;
  if (head.failed()) {
    capture.status = CaptureStatus::kReadFailed;
    return capture;
  }
  if (!startsAsHfe(header, static_cast<std::size_t>(got))) return capture;
  if (got < kHeaderSize) {
    capture.status = CaptureStatus::kMalformed;
    return capture;
  }
  if (std::memcmp(header, "HXCHFEV3", 8) == 0) {
    capture.status = CaptureStatus::kUnsupported;
    return capture;
  }
  const std::int32_t tracks = header[0x09];
  const std::int32_t sides = header[0x0A];
  const std::uint16_t bitRate = d88::decodeLe16(header + 0x0C);
  const std::uint16_t rpm = d88::decodeLe16(header + 0x0E);
  const std::int64_t listOffset = std::int64_t{d88::decodeLe16(header + 0x12)} * kBlockSize;
  report.version = header[0x08];
  report.revolutions = 1;
  if (tracks == 0 || sides == 0 || sides > 2 || bitRate == 0) {
    capture.status = CaptureStatus::kMalformed;
    return capture;
  }
  const std::int64_t fileSize = source.size();
  std::vector<std::uint8_t> list;
  if (!readExactly(source, listOffset, 4 * tracks, &list, &failed)) {
    capture.status = failed ? CaptureStatus::kReadFailed : CaptureStatus::kMalformed;
    return capture;
  }

  const double cellNs = 500000.0 / bitRate;  // two cells a data bit
  std::int64_t budget = fileSize;
  DiskAssembler assembler;
  TrackFlux flux;
  flux.tickNs = cellNs / kTicksPerCell;
  std::vector<std::uint8_t> blocks;
  TrackMedian trackRpm;
  for (std::int32_t track = 0; track < tracks; ++track) {
    const std::int64_t offset = std::int64_t{d88::decodeLe16(list.data() + 4 * track)} * kBlockSize;
    const std::int64_t length = d88::decodeLe16(list.data() + 4 * track + 2);
    const std::int64_t sideBytes = length / 2;
    if (sideBytes == 0) continue;
    const std::int64_t span = (sideBytes + kHalfBlock - 1) / kHalfBlock * kBlockSize;
    if (offset > fileSize || span > fileSize - offset) {
      ++report.skippedTracks;
      continue;
    }
    if (span > budget) {
      ++report.overBudgetTracks;
      continue;
    }
    if (!readExactly(source, offset, span, &blocks, &failed)) {
      if (failed) break;
      ++report.skippedTracks;
      continue;
    }
    budget -= span;
    bool holdsSectors = false;
    for (std::int32_t side = 0; side < sides; ++side) {
      sideFlux(blocks, sideBytes, side, &flux);
      // The second pass only completes what the first began.
      TrackDecode decoded = decodeMfmTrack(flux, 1);
      holdsSectors = holdsSectors || !decoded.reads.empty();
      ++report.physicalTracks;
      assembler.addTrack(2 * track + side, std::move(decoded));
    }
    trackRpm.add(60e9 / (static_cast<double>(sideBytes) * 8 * cellNs), holdsSectors);
  }
  if (failed) {
    capture.status = CaptureStatus::kReadFailed;
    return capture;
  }
  report.cellNs = cellNs;
  // Without a speed in the header, each track's length in cells gives one.
  report.rpm = rpm != 0 ? rpm : trackRpm.median();
  capture.disk = assembler.finish(&report);
  capture.disk.mediaType =
      mediaTypeFor(cellNs, report.tracks.empty() ? 0 : report.tracks.back().track);
  capture.status = CaptureStatus::kDecoded;
  return capture;
}

}  // namespace flux
