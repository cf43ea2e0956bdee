/*
 * Turns a flux capture into a converted dump: a D88 image with findings about its sectors. The
 * three public functions differ in the reader and the format name they pass to one shared
 * function, which reads the capture, counts its sectors, and then builds the image.
 */
#include "flux/dump_conversion.h"

#include <utility>

#include "d88/byte_source.h"
#include "d88/disk_writer.h"
#include "flux/capture_reader.h"
#include "flux/capture_text.h"
#include "text/finding.h"

namespace flux {

const char kScpName[] = N_("SuperCard Pro flux capture");
const char kHfeName[] = N_("HxC bitcell image");
const char kKryoFluxName[] = N_("KryoFlux stream files");

namespace {

// An empty finding means that the capture was decoded.
text::Finding whyNotRead(CaptureStatus status) {
  switch (status) {
    case CaptureStatus::kDecoded: return text::Finding();
    case CaptureStatus::kNotCapture:
      return text::Finding("the file does not start as a capture does");
    case CaptureStatus::kUnsupported:
      return text::Finding("flux values of that width are not read");
    case CaptureStatus::kMalformed:
      return text::Finding("the header or the track table does not fit the file");
    case CaptureStatus::kReadFailed: return text::Finding("the file cannot be read");
  }
  return text::Finding();
}

// A failed read still goes through every step, so the caller gets a dump with its reason in
// `stopped` rather than no dump.
d88::ConvertedDump convert(Capture (*read)(d88::ByteSource&), const char* name,
                           d88::ByteSource& source) {
  Capture capture = read(source);
  d88::ConvertedDump dump;
  dump.format = name;
  dump.capture = true;
  dump.stopped = whyNotRead(capture.status);
  dump.partFault = capture.partFault;
  d88::DumpFindings& found = dump.found;
  found.tracks = static_cast<std::int32_t>(capture.report.tracks.size());
  for (const auto& track : capture.disk.tracks) {
    for (const d88::RecordContent& record : track) {
      ++found.sectors;
      if (record.deleted != 0) ++found.deleted;
      // A record with any status but good counts here, whether or not it holds data.
      if (record.status != d88::kStatusGood) ++found.dataErrors;
    }
  }
  for (const TrackReport& track : capture.report.tracks) {
    for (const Rebuilt& rebuilt : track.rebuilt) {
      found.rebuilt.push_back(d88::RebuiltSector{0, track.track, rebuilt.id.c, rebuilt.id.h,
                                                 rebuilt.id.r, rebuilt.id.n, rebuiltHow(rebuilt)});
    }
  }
  // Moved, as the readings can be large and `capture` has no more use for them.
  found.unread = std::move(capture.unread);
  if (capture.status == CaptureStatus::kDecoded) found.details = describeCapture(capture.report);
  // appendDisk adds to the image, so on failure it is cleared before an empty disk is written in
  // its place. The reason replaces any set earlier, while the counts above stay those of the
  // decoded disk.
  if (d88::appendDisk(capture.disk, &dump.image) != d88::WriteResult::kWritten) {
    dump.image.clear();
    d88::appendDisk(d88::DiskContent(), &dump.image);
    dump.stopped = text::Finding("the disk decoded would pass the largest D88 disk built");
  }
  return dump;
}

}  // namespace

d88::ConvertedDump convertScp(d88::ByteSource& source) {
  return convert(readScp, kScpName, source);
}

d88::ConvertedDump convertHfe(d88::ByteSource& source) {
  return convert(readHfe, kHfeName, source);
}

d88::ConvertedDump convertKryoFlux(d88::ByteSource& source) {
  return convert(readKryoFlux, kKryoFluxName, source);
}

}  // namespace flux
