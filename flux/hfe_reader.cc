// HxC bitcell images, versions 1 and 3.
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
//
// Version 3 ("HXCHFEV3") lays out the same, and its track data hold opcodes:
// bytes that read, their bits taken in that order, as 0xF0 + n, which MFM cells
// never do (four transitions in a row). 0xF0 NOP (nothing), 0xF1 SETINDEX (the
// index pulse falls here), 0xF2 SETBITRATE (the next byte, as read, is the cell
// time in ticks of 36 MHz), 0xF3 SKIPBITS (the next byte is a count of bits,
// the first bits of the byte after it, which are not cells), 0xF4 RAND (eight
// cells that read at random: weak bits).
#include <algorithm>
#include <cmath>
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
// Version 3's bit-rate opcode counts in ticks of this clock.
constexpr double kOpcodeClockHz = 36e6;

constexpr std::uint8_t kOpcodeMask = 0xF0;
constexpr std::uint8_t kNop = 0x0, kSetIndex = 0x1, kSetBitRate = 0x2, kSkipBits = 0x3, kRand = 0x4;

// A byte of track data as read: its bits in the order the drive takes them.
std::uint8_t asRead(std::uint8_t byte) {
  byte = static_cast<std::uint8_t>((byte & 0xF0) >> 4 | (byte & 0x0F) << 4);
  byte = static_cast<std::uint8_t>((byte & 0xCC) >> 2 | (byte & 0x33) << 2);
  return static_cast<std::uint8_t>((byte & 0xAA) >> 1 | (byte & 0x55) << 1);
}

// One side of a version 3 track as cells and each cell's time in ticks of
// the opcode clock, and the cell of its index pulse.
struct SideCells {
  std::vector<std::uint8_t> cells;
  std::vector<std::uint16_t> ticks;
  std::size_t indexCell = 0;
};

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

FLUX_NO_COVERAGE SideCells sideCellsV3(const std::vector<std::uint8_t>& blocks,
                                       std::int64_t sideBytes, std::int32_t side,
                                       std::uint16_t cellTicks) {
  SideCells out;
  const auto byteAt = [&](std::int64_t i) {
    return blocks[static_cast<std::size_t>(i / kHalfBlock * kBlockSize + side * kHalfBlock +
                                           i % kHalfBlock)];
  };
  std::uint32_t noise = 0x2545F491u;
  const auto put = [&](std::uint8_t stored, int from) {
    for (int bit = from; bit < 8; ++bit) {
      out.cells.push_back(static_cast<std::uint8_t>(stored >> bit & 1));
      out.ticks.push_back(cellTicks);
    }
  };
  for (std::int64_t i = 0; i < sideBytes; ++i) {
    const std::uint8_t stored = byteAt(i);
    const std::uint8_t read = asRead(stored);
    if ((read & kOpcodeMask) != kOpcodeMask) {
      put(stored, 0);
      continue;
    }
    switch (read & 0x0F) {
      case kNop: break;
      case kSetIndex: out.indexCell = out.cells.size(); break;
      case kSetBitRate:
        if (i + 1 < sideBytes && asRead(byteAt(i + 1)) != 0) cellTicks = asRead(byteAt(i + 1));
        ++i;
        break;
      case kSkipBits:
        if (i + 2 < sideBytes) put(byteAt(i + 2), std::min<int>(asRead(byteAt(i + 1)), 8));
        i += 2;
        break;
      case kRand:
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Cells at random, no two transitions together, as weak bits read.
        put(static_cast<std::uint8_t>(noise & 0x55), 0);
        break;
      default: break;  // not defined: nothing
    }
  }
  return out;
}

// The side's cells from its index as intervals, twice over, as sideFlux.
FLUX_NO_COVERAGE void sideFluxV3(const SideCells& side, TrackFlux* flux) {
  flux->intervals.clear();
  const std::size_t count = side.cells.size();
  std::uint32_t run = 0;
  std::uint64_t length = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t j = (side.indexCell + k) % count;
      run += side.ticks[j];
      if (pass == 0) length += side.ticks[j];
      if (side.cells[j] != 0) {
        flux->intervals.push_back(run);
        run = 0;
      }
    }
  }
  flux->indexTimes = {0, length, 2 * length};
}

// What the header says of the tracks and how to read their cells.
struct Header {
  bool version3 = false;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;
  std::uint16_t bitRate = 0;
  std::uint16_t rpm = 0;
  std::int64_t listOffset = 0;
  double cellNs = 0;
  // Version 3's cell time, in ticks of the opcode clock, until an opcode sets
  // another.
  std::uint16_t opcodeCellTicks = 0;
};

// The header into *header and its fields into the report; false, with the
// status said, when it is cut short or names no tracks, sides or bit rate.
bool readHeader(d88::ByteSource& source, Header* header, Capture* capture) {
  std::uint8_t bytes[kHeaderSize];
  std::int64_t got = 0;
  if (!readCaptureHead(source, bytes, kHeaderSize, startsAsHfe, capture, &got)) return false;
  if (got < kHeaderSize) {
    capture->status = CaptureStatus::kMalformed;
    return false;
  }
  header->version3 = std::memcmp(bytes, "HXCHFEV3", 8) == 0;
  header->tracks = bytes[0x09];
  header->sides = bytes[0x0A];
  header->bitRate = d88::decodeLe16(bytes + 0x0C);
  header->rpm = d88::decodeLe16(bytes + 0x0E);
  header->listOffset = std::int64_t{d88::decodeLe16(bytes + 0x12)} * kBlockSize;
  CaptureReport& report = capture->report;
  report.version = bytes[0x08];
  report.hfeVersion3 = header->version3;
  report.revolutions = 1;
  if (header->tracks == 0 || header->sides == 0 || header->sides > 2 || header->bitRate == 0) {
    capture->status = CaptureStatus::kMalformed;
    return false;
  }
  header->cellNs = 500000.0 / header->bitRate;  // two cells a data bit
  header->opcodeCellTicks = static_cast<std::uint16_t>(
      std::max(1L, std::lround(kOpcodeClockHz / (2000.0 * header->bitRate))));
  return true;
}

enum class TrackRead { kRead, kOutsideFile, kOverBudget, kFailed };

// A track's `span` bytes of blocks at `offset` into *blocks, unless they do not
// fit the file or the budget of bytes the whole capture may read.
TrackRead readTrackBlocks(d88::ByteSource& source, std::int64_t offset, std::int64_t span,
                          std::int64_t fileSize, std::int64_t* budget,
                          std::vector<std::uint8_t>* blocks) {
  if (offset > fileSize || span > fileSize - offset) return TrackRead::kOutsideFile;
  if (span > *budget) return TrackRead::kOverBudget;
  bool failed = false;
  if (!readExactly(source, offset, span, blocks, &failed)) {
    return failed ? TrackRead::kFailed : TrackRead::kOutsideFile;
  }
  *budget -= span;
  return TrackRead::kRead;
}

// The tracks decoded, and the measures of them the report gives.
struct DecodedTracks {
  DiskAssembler assembler;
  // One side's flux at a time, its room kept from one to the next.
  TrackFlux flux;
  TrackMedian rpm;
  double cellSum = 0;
  std::int32_t cellTracks = 0;
};

// Decodes each side of a track's blocks, of `sideBytes` bytes a side, and
// measures the track's speed.
void decodeTrack(const Header& header, const std::vector<std::uint8_t>& blocks,
                 std::int64_t sideBytes, std::int32_t track, CaptureReport* report,
                 DecodedTracks* decoded) {
  TrackFlux& flux = decoded->flux;
  bool holdsSectors = false;
  // A version 3 track's revolution in opcode clock ticks; version 1's in cells.
  double trackSpeed = 60e9 / (static_cast<double>(sideBytes) * 8 * header.cellNs);
  for (std::int32_t side = 0; side < header.sides; ++side) {
    if (header.version3) {
      sideFluxV3(sideCellsV3(blocks, sideBytes, side, header.opcodeCellTicks), &flux);
      if (flux.indexTimes[1] > 0) {
        trackSpeed = 60.0 * kOpcodeClockHz / static_cast<double>(flux.indexTimes[1]);
      }
    } else {
      sideFlux(blocks, sideBytes, side, &flux);
    }
    // The second pass only completes what the first began.
    TrackDecode decode = decodeMfmTrack(flux, 1);
    holdsSectors = holdsSectors || !decode.reads.empty();
    if (decode.cellNs > 0) {
      decoded->cellSum += decode.cellNs;
      ++decoded->cellTracks;
    }
    ++report->physicalTracks;
    decoded->assembler.addTrack(2 * track + side, std::move(decode), &flux);
  }
  decoded->rpm.add(trackSpeed, holdsSectors);
}

// Reads and decodes every track the list names, counting in the report those
// it passes over; false when the source fails to read.
bool readTracks(d88::ByteSource& source, const Header& header,
                const std::vector<std::uint8_t>& list, std::int64_t fileSize, CaptureReport* report,
                DecodedTracks* decoded) {
  std::int64_t budget = fileSize;
  std::vector<std::uint8_t> blocks;
  for (std::int32_t track = 0; track < header.tracks; ++track) {
    const std::int64_t offset = std::int64_t{d88::decodeLe16(list.data() + 4 * track)} * kBlockSize;
    const std::int64_t length = d88::decodeLe16(list.data() + 4 * track + 2);
    const std::int64_t sideBytes = length / 2;
    if (sideBytes == 0) continue;
    const std::int64_t span = (sideBytes + kHalfBlock - 1) / kHalfBlock * kBlockSize;
    const TrackRead read = readTrackBlocks(source, offset, span, fileSize, &budget, &blocks);
    if (read == TrackRead::kFailed) return false;
    if (read != TrackRead::kRead) {
      ++(read == TrackRead::kOverBudget ? report->overBudgetTracks : report->skippedTracks);
      continue;
    }
    decodeTrack(header, blocks, sideBytes, track, report, decoded);
  }
  return true;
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
  Header header;
  if (!readHeader(source, &header, &capture)) return capture;
  const std::int64_t fileSize = source.size();
  std::vector<std::uint8_t> list;
  bool failed = false;
  if (!readExactly(source, header.listOffset, 4 * header.tracks, &list, &failed)) {
    capture.status = failed ? CaptureStatus::kReadFailed : CaptureStatus::kMalformed;
    return capture;
  }
  DecodedTracks decoded;
  decoded.flux.tickNs = header.version3 ? 1e9 / kOpcodeClockHz : header.cellNs / kTicksPerCell;
  if (!readTracks(source, header, list, fileSize, &report, &decoded)) {
    capture.status = CaptureStatus::kReadFailed;
    return capture;
  }
  report.cellNs = header.cellNs;
  if (header.version3 && decoded.cellTracks > 0) {
    report.cellNs = decoded.cellSum / decoded.cellTracks;
  }
  // Without a speed in the header, each track's length gives one.
  report.rpm = header.rpm != 0 ? header.rpm : decoded.rpm.median();
  finishDecoding(decoded.assembler, header.cellNs, &capture);
  return capture;
}

}  // namespace flux
