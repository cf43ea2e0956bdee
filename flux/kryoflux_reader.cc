// KryoFlux stream sets, as flux/stream_set.h lays them out: each file read as
// flux/kryoflux_stream.h says, the tracks decoded in the order of their
// cylinder and head.
#include <algorithm>
#include <utility>

#include "d88/d88_format.h"
#include "flux/capture_reader.h"
#include "flux/disk_assembler.h"
#include "flux/kryoflux_stream.h"
#include "flux/mfm_decoder.h"
#include "flux/source_reading.h"
#include "flux/stream_set.h"

namespace flux {

namespace {

// Far more than a stream of many revolutions takes (the decoder's bound of
// transitions at three bytes each): a larger file is skipped.
constexpr std::int64_t kMaxStreamBytes = std::int64_t{32} << 20;

// One stream of the set. physicalTrack is twice the cylinder plus the head, and offset counts from
// the start of the source.
struct Entry {
  std::int32_t physicalTrack = 0;
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// The tracks of cylinders 0 .. the last, on the heads the set holds, that no
// file stands for.
std::vector<std::int32_t> missingTracks(const std::vector<Entry>& entries) {
  // A head counts once any entry uses it, so a one-sided set does not have its whole other side
  // listed. Tracks 0, 2 and 6 give a last cylinder of 3 and head 0 alone, and so track 4 is
  // missing.
  bool heads[2] = {false, false};
  std::int32_t last = -1;
  for (const Entry& entry : entries) {
    heads[entry.physicalTrack & 1] = true;
    last = std::max(last, entry.physicalTrack / 2);
  }
  std::vector<std::int32_t> missing;
  for (std::int32_t track = 0; track < 2 * (last + 1); ++track) {
    if (!heads[track & 1]) continue;
    const bool held = std::any_of(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.physicalTrack == track; });
    if (!held) missing.push_back(track);
  }
  return missing;
}

// The set's table of files into *entries, sorted by track; false, with the
// status said, when the header or the table does not fit the file.
bool readEntries(d88::ByteSource& source, Capture* capture, std::vector<Entry>* entries) {
  std::uint8_t header[kStreamSetHeaderSize];
  bool failed = false;
  std::int64_t got = 0;
  if (!readCaptureHead(source, header, kStreamSetHeaderSize, startsAsStreamSet, capture, &got))
    return false;
  const std::uint32_t count = got == kStreamSetHeaderSize ? d88::decodeLe32(header + 0x10) : 0;
  std::vector<std::uint8_t> table;
  const std::int64_t fileSize = source.size();
  if (count == 0 || count > kMaxStreamSetFiles ||
      !readExactly(source, kStreamSetHeaderSize, kStreamSetEntrySize * count, &table, &failed)) {
    capture->status = failed ? CaptureStatus::kReadFailed : CaptureStatus::kMalformed;
    return false;
  }
  std::int64_t at = kStreamSetHeaderSize + kStreamSetEntrySize * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = table.data() + kStreamSetEntrySize * i;
    const std::uint64_t size =
        d88::decodeLe32(entry + 8) | std::uint64_t{d88::decodeLe32(entry + 12)} << 32;
    const bool seen = std::any_of(entries->begin(), entries->end(), [&](const Entry& e) {
      return e.physicalTrack == 2 * entry[0] + entry[1];
    });
    if (entry[0] > 99 || entry[1] > 1 || seen || fileSize < at ||
        size > static_cast<std::uint64_t>(fileSize - at)) {
      capture->status = CaptureStatus::kMalformed;
      return false;
    }
    entries->push_back(Entry{2 * entry[0] + entry[1], at, static_cast<std::int64_t>(size)});
    at += static_cast<std::int64_t>(size);
  }
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return a.physicalTrack < b.physicalTrack; });
  return true;
}

// The streams decoded, and the measures of them the report gives.
struct DecodedStreams {
  DiskAssembler assembler;
  double cellSum = 0, revolutionSeconds = 0;
  std::int32_t cellTracks = 0, revolutionsTimed = 0;
  bool clockSet = false;
};

// What the report says of a stream: its sample clock (the first given), how it
// ended, its faults and its revolutions.
void reportStream(std::int32_t physicalTrack, StreamTrack* track, CaptureReport* report,
                  DecodedStreams* decoded) {
  if (!decoded->clockSet || (track->sampleClockGiven && !report->sampleClockGiven)) {
    report->sampleClockHz = track->sampleClockHz;
    report->sampleClockGiven = track->sampleClockGiven;
    decoded->clockSet = true;
  }
  if (track->endSeen && track->endResult == kStreamEndGood) ++report->streamsEndedWell;
  for (StreamTrack::Fault& fault : track->faults) {
    StreamFault said{physicalTrack, std::move(fault.what), {}};
    for (const std::int32_t r : fault.revolutions) said.revolutionsDropped.push_back(r + 1);
    report->streamFaults.push_back(std::move(said));
  }
  report->revolutions = std::max(report->revolutions, track->revolutions);
  report->fewestRevolutions = report->physicalTracks == 0
                                  ? track->revolutions
                                  : std::min(report->fewestRevolutions, track->revolutions);
  ++report->physicalTracks;
}

// The stream's revolutions timed by its index clock or, without one, by its
// sample clock over more than one revolution.
void timeRevolutions(const StreamTrack& track, DecodedStreams* decoded) {
  if (track.indexClockTicks > 0) {
    decoded->revolutionSeconds += static_cast<double>(track.indexClockTicks) / track.indexClockHz;
    decoded->revolutionsTimed += track.revolutions;
  } else if (track.flux.indexTimes.back() > 0 && track.revolutions > 1) {
    decoded->revolutionSeconds +=
        static_cast<double>(track.flux.indexTimes.back()) / track.sampleClockHz;
    decoded->revolutionsTimed += track.revolutions;
  }
}

// Decodes the stream's flux and hands the assembler the reads of the
// revolutions the stream vouches for.
void decodeStream(std::int32_t physicalTrack, const StreamTrack& track, DecodedStreams* decoded) {
  TrackDecode decode = decodeMfmTrack(track.flux);
  if (decode.cellNs > 0) {
    decoded->cellSum += decode.cellNs;
    ++decoded->cellTracks;
  }
  decode.reads.erase(
      std::remove_if(decode.reads.begin(), decode.reads.end(),
                     [&](const SectorRead& read) {
                       return read.revolution >= 0 &&
                              static_cast<std::size_t>(read.revolution) <
                                  track.revolutionBad.size() &&
                              track.revolutionBad[static_cast<std::size_t>(read.revolution)];
                     }),
      decode.reads.end());
  decoded->assembler.addTrack(physicalTrack, std::move(decode), &track.flux);
}

// Reads and decodes each file of the set in turn, up to one the source holds
// less of than the table says; false when the source fails to read.
// The file of `entry` into *bytes; false, with the fault, when a read fails.
bool readStreamFile(d88::ByteSource& source, const Entry& entry, std::vector<std::uint8_t>* bytes,
                    d88::ReadFault* fault) {
  bytes->resize(static_cast<std::size_t>(entry.size));
  std::int64_t done = 0;
  while (done < entry.size) {
    const std::int64_t want = std::min<std::int64_t>(kReadChunk, entry.size - done);
    const d88::ReadResult got = source.readAt(entry.offset + done, bytes->data() + done, want);
    done += got.count;
    if (got.failed() || got.count < want) {
      *fault = got.failed() ? got.fault : d88::ReadFault{true, entry.offset + done, 0};
      return false;
    }
  }
  return true;
}

// A stream file that cannot be read costs its track alone: it is missing, and
// the capture's part fault says why.
void loseTrack(const Entry& entry, const d88::ReadFault& fault, Capture* capture) {
  CaptureReport& report = capture->report;
  const std::int32_t track = entry.physicalTrack;
  const long long at = static_cast<long long>(fault.offset - entry.offset);
  const text::Finding what =
      fault.cause != 0 ? text::Finding("the file cannot be read at offset %lld: %s", at,
                                       d88::readErrorFinding(fault.cause))
                       : text::Finding("the file ends at offset %lld, before its size", at);
  report.streamFaults.push_back(StreamFault{track, what, {}});
  report.missingTracks.insert(
      std::upper_bound(report.missingTracks.begin(), report.missingTracks.end(), track), track);
  if (capture->partFault.empty()) {
    capture->partFault = text::Finding(
        "the stream of capture track %d (cylinder %d head %d): %s; the track is missing", track,
        track / 2, track % 2, what);
  }
}

// Reads, reports and decodes each stream file; one that cannot be read costs
// its track.
void readStreams(d88::ByteSource& source, const std::vector<Entry>& entries, Capture* capture,
                 DecodedStreams* decoded) {
  std::vector<std::uint8_t> bytes;
  for (const Entry& entry : entries) {
    if (entry.size > kMaxStreamBytes) {
      ++capture->report.skippedTracks;
      continue;
    }
    d88::ReadFault fault;
    if (!readStreamFile(source, entry, &bytes, &fault)) {
      loseTrack(entry, fault, capture);
      continue;
    }
    StreamTrack track = readKryoFluxStream(bytes.data(), bytes.size());
    reportStream(entry.physicalTrack, &track, &capture->report, decoded);
    timeRevolutions(track, decoded);
    decodeStream(entry.physicalTrack, track, decoded);
  }
}

}  // namespace

Capture readKryoFlux(d88::ByteSource& source) {
  Capture capture;
  CaptureReport& report = capture.report;
  report.format = CaptureFormat::kKryoFlux;
  std::vector<Entry> entries;
  if (!readEntries(source, &capture, &entries)) return capture;
  report.missingTracks = missingTracks(entries);
  DecodedStreams decoded;
  readStreams(source, entries, &capture, &decoded);
  if (decoded.revolutionSeconds > 0) {
    report.rpm = 60.0 * decoded.revolutionsTimed / decoded.revolutionSeconds;
  }
  report.cellNs = decoded.cellTracks > 0 ? decoded.cellSum / decoded.cellTracks : 0;
  finishDecoding(decoded.assembler, report.cellNs, &capture);
  return capture;
}

}  // namespace flux
