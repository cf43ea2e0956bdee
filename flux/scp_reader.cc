// SuperCard Pro flux captures.
//
//   0x00  "SCP"
//   0x03  version (major and minor nibbles)      0x04  disk type
//   0x05  revolutions per track                  0x06  first track, 0x07 last track
//   0x08  flags: bit 0 index, bit 1 96 tpi, bit 2 360 rpm, ...
//   0x09  bits per flux value, 0 for 16          0x0A  heads (0 both, 1 side 0, 2 side 1)
//   0x0B  resolution: a tick is 25 ns x (resolution + 1)
//   0x0C  le32 sum of the file's bytes from 0x10 on
//   0x10  168 x le32 offsets of the tracks' headers, 0 for none
//
// With bit 5 of the flags (footer), the version byte may be 0 and the version
// given in an extension footer at the file's end (flux/scp_footer.h).
//
// A track header is "TRK", the track number, then per revolution three le32:
// the index-to-index duration in ticks, the count of flux values and the offset
// of those values from the header. Values are big-endian ticks between
// transitions, 0 adding a full value's range to the next.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "d88/d88_format.h"
#include "flux/capture_reader.h"
#include "flux/disk_assembler.h"
#include "flux/mfm_decoder.h"
#include "flux/no_coverage.h"
#include "flux/scp_footer.h"
#include "flux/source_reading.h"

namespace flux {

namespace {

constexpr std::int64_t kHeaderSize = 0x10;
constexpr std::int32_t kTrackEntries = 168;
constexpr std::int64_t kTrackTableEnd = kHeaderSize + 4 * kTrackEntries;
constexpr std::int64_t kRevolutionEntrySize = 12;
constexpr std::uint8_t kFlag96Tpi = 0x02;
// Far more flux than a track holds in many revolutions: a track beyond it is
// read no further.
constexpr std::int64_t kMaxTrackTransitions = std::int64_t{1} << 23;

std::uint32_t valueAt(const std::uint8_t* p, std::int32_t width) {
  return width == 2 ? static_cast<std::uint32_t>(p[0]) << 8 | p[1] : p[0];
}

// Appends the intervals of `bytes` flux values to out, up to outEnd; time past
// the last transition stays in *pending, and *sum counts every value's time.
FLUX_NO_COVERAGE std::uint32_t* appendIntervals(const std::uint8_t* values, std::int64_t bytes,
                                                std::int32_t width, std::uint32_t* out,
                                                std::uint32_t* outEnd, std::uint64_t* pending,
                                                std::uint64_t* sum) {
  const std::uint32_t overflow = width == 2 ? 0x10000u : 0x100u;
  for (std::int64_t i = 0; i < bytes; i += width) {
    const std::uint32_t value = valueAt(values + i, width);
    if (value == 0) {
      *pending += overflow;
      *sum += overflow;
      continue;
    }
    *pending += value;
    *sum += value;
    if (out == outEnd) continue;
    *out++ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(*pending, std::numeric_limits<std::uint32_t>::max()));
    *pending = 0;
  }
  return out;
}

struct Revolution {
  std::uint32_t duration = 0;
  std::uint32_t count = 0;
  std::uint32_t offset = 0;
};

enum class TrackRead { kRead, kOutsideFile, kOverBudget, kFailed };

// Reads a track's revolutions into one stream, unless they do not fit the file
// or the budget of flux bytes the whole capture may read.
TrackRead readTrackFlux(d88::ByteSource& source, std::int64_t trackOffset,
                        const std::vector<Revolution>& revolutions, std::int32_t width,
                        std::int64_t fileSize, std::int64_t* budget, TrackFlux* flux,
                        std::uint64_t* durationSum) {
  // Every revolution's flux lies inside the file and the budget before any is
  // read, so that what is held is bounded by the file.
  std::int64_t total = 0;
  for (const Revolution& revolution : revolutions) {
    const std::int64_t bytes = std::int64_t{revolution.count} * width;
    const std::int64_t start = trackOffset + revolution.offset;
    if (start > fileSize || bytes > fileSize - start) return TrackRead::kOutsideFile;
    if (bytes > *budget - total * width) return TrackRead::kOverBudget;
    total += revolution.count;
  }
  *budget -= total * width;
  flux->intervals.resize(static_cast<std::size_t>(std::min(total, kMaxTrackTransitions)));
  std::uint32_t* out = flux->intervals.data();
  std::uint32_t* const outEnd = out + flux->intervals.size();
  flux->indexTimes.assign(1, 0);
  std::vector<std::uint8_t> chunk;
  std::uint64_t pending = 0;  // time since the last transition
  for (const Revolution& revolution : revolutions) {
    const std::int64_t bytes = std::int64_t{revolution.count} * width;
    const std::int64_t start = trackOffset + revolution.offset;
    std::uint64_t sum = 0;
    for (std::int64_t at = 0; at < bytes;) {
      const std::int64_t take = std::min(kReadChunk - kReadChunk % width, bytes - at);
      bool failed = false;
      if (!readExactly(source, start + at, take, &chunk, &failed)) {
        return failed ? TrackRead::kFailed : TrackRead::kOutsideFile;
      }
      out = appendIntervals(chunk.data(), take, width, out, outEnd, &pending, &sum);
      at += take;
    }
    // From the revolution's last transition to the index pulse: part of the
    // next transition's interval.
    if (revolution.duration > sum) pending += revolution.duration - sum;
    flux->indexTimes.push_back(flux->indexTimes.back() +
                               std::max<std::uint64_t>(sum, revolution.duration));
    *durationSum += revolution.duration;
  }
  flux->intervals.resize(static_cast<std::size_t>(out - flux->intervals.data()));
  return TrackRead::kRead;
}

// The header's fields into the report, and the width in bytes of the flux
// values; false, with the status said, when the header is cut short, names no
// revolutions or gives a width not decoded here.
bool readHeader(d88::ByteSource& source, std::uint8_t* header, Capture* capture,
                std::int32_t* width) {
  std::int64_t got = 0;
  if (!readCaptureHead(source, header, kTrackTableEnd, startsAsScp, capture, &got)) return false;
  if (got < kTrackTableEnd || header[5] == 0) {
    capture->status = CaptureStatus::kMalformed;
    return false;
  }
  *width = header[9] == 0 || header[9] == 16 ? 2 : header[9] == 8 ? 1 : 0;
  if (*width == 0) {
    capture->status = CaptureStatus::kUnsupported;
    return false;
  }
  CaptureReport& report = capture->report;
  report.version = header[3];
  report.revolutions = header[5];
  report.density = (header[8] & kFlag96Tpi) != 0 ? TrackDensity::k96Tpi : TrackDensity::k48Tpi;
  return true;
}

// Whether the file's sum is the header's, and the footer with the version it
// may give; false when the source fails to read.
bool readChecksumAndFooter(d88::ByteSource& source, const std::uint8_t* header,
                           std::int64_t fileSize, CaptureReport* report) {
  const std::uint32_t storedSum = d88::decodeLe32(header + 0x0C);
  std::uint32_t sum = 0;
  if (!sumBytes(source, kHeaderSize, &sum)) return false;
  report->checksumPresent = storedSum != 0;
  report->checksumGood = storedSum == sum;
  if (!readScpFooter(source, fileSize, kTrackTableEnd, &report->footer)) return false;
  if (report->version == 0 && report->footer.formatRevision != 0) {
    report->version = report->footer.formatRevision;
    report->versionFromFooter = true;
  }
  return true;
}

// The revolutions' entries of the track header at `offset` into *revolutions;
// false when the header does not fit the file or names another track, with
// *failed set when the source failed to read.
bool readRevolutionEntries(d88::ByteSource& source, std::uint32_t offset, std::int32_t track,
                           std::int32_t count, std::int64_t fileSize,
                           std::vector<std::uint8_t>* entries, std::vector<Revolution>* revolutions,
                           bool* failed) {
  const std::int64_t entriesSize = 4 + kRevolutionEntrySize * count;
  if (offset > fileSize - entriesSize ||
      !readExactly(source, offset, entriesSize, entries, failed) ||
      std::memcmp(entries->data(), "TRK", 3) != 0 || (*entries)[3] != track) {
    return false;
  }
  for (std::int32_t r = 0; r < count; ++r) {
    const std::uint8_t* entry = entries->data() + 4 + kRevolutionEntrySize * r;
    (*revolutions)[static_cast<std::size_t>(r)] =
        Revolution{d88::decodeLe32(entry), d88::decodeLe32(entry + 4), d88::decodeLe32(entry + 8)};
  }
  return true;
}

// The tracks decoded, and the measures of them the report gives.
struct DecodedTracks {
  DiskAssembler assembler;
  TrackMedian rpm;
  TrackMedian cellNs;
};

// Decodes a track's flux, measures its speed over `durations` ticks of all its
// revolutions and hands it to the assembler.
void decodeTrack(std::int32_t track, std::uint64_t durations, std::int32_t revolutions,
                 const TrackFlux& flux, DecodedTracks* decoded) {
  TrackDecode decode = decodeMfmTrack(flux);
  const bool holdsSectors = !decode.reads.empty();
  if (durations > 0) {
    decoded->rpm.add(60e9 / (static_cast<double>(durations) / revolutions * flux.tickNs),
                     holdsSectors);
  }
  if (decode.cellNs > 0) decoded->cellNs.add(decode.cellNs, holdsSectors);
  decoded->assembler.addTrack(track, std::move(decode), &flux);
}

// Reads and decodes every track the table names, counting in the report those
// it passes over; false when the source fails to read.
bool readTracks(d88::ByteSource& source, const std::uint8_t* header, std::int32_t width,
                std::int64_t fileSize, CaptureReport* report, DecodedTracks* decoded) {
  // Every flux byte is read once at most: tracks sharing their data cost no
  // more than the file.
  std::int64_t budget = fileSize;
  TrackFlux flux;
  flux.tickNs = 25.0 * (header[11] + 1);
  std::vector<Revolution> revolutions(report->revolutions);
  std::vector<std::uint8_t> entries;
  bool failed = false;
  const std::int32_t last = std::min<std::int32_t>(header[7], kTrackEntries - 1);
  for (std::int32_t track = header[6]; track <= last; ++track) {
    const std::uint32_t offset = d88::decodeLe32(header + kHeaderSize + 4 * track);
    if (offset == 0) continue;
    if (!readRevolutionEntries(source, offset, track, report->revolutions, fileSize, &entries,
                               &revolutions, &failed)) {
      if (failed) return false;
      ++report->skippedTracks;
      continue;
    }
    std::uint64_t durations = 0;
    const TrackRead read =
        readTrackFlux(source, offset, revolutions, width, fileSize, &budget, &flux, &durations);
    if (read == TrackRead::kFailed) return false;
    if (read != TrackRead::kRead) {
      ++(read == TrackRead::kOverBudget ? report->overBudgetTracks : report->skippedTracks);
      continue;
    }
    ++report->physicalTracks;
    decodeTrack(track, durations, report->revolutions, flux, decoded);
  }
  return true;
}

}  // namespace

bool startsAsScp(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && std::memcmp(bytes, "SCP", 3) == 0;
}

Capture readScp(d88::ByteSource& source) {
  Capture capture;
  CaptureReport& report = capture.report;
  report.format = CaptureFormat::kSuperCardPro;
  std::uint8_t header[kTrackTableEnd];
  std::int32_t width = 0;
  if (!readHeader(source, header, &capture, &width)) return capture;
  const std::int64_t fileSize = source.size();
  DecodedTracks decoded;
  if (!readChecksumAndFooter(source, header, fileSize, &report) ||
      !readTracks(source, header, width, fileSize, &report, &decoded)) {
    capture.status = CaptureStatus::kReadFailed;
    return capture;
  }
  report.rpm = decoded.rpm.median();
  report.cellNs = decoded.cellNs.median();
  finishDecoding(decoded.assembler, report.cellNs, &capture);
  return capture;
}

}  // namespace flux
