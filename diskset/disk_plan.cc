/*
 * Turns what the image reader delivers into decisions about a disk and its files. A disk is
 * selected first, which also sets the sector range; its label is then read and judged, and each
 * cut's run is read and given an outcome. Label and file data stay in the caller's buffer, so the
 * next read into it overwrites them.
 */
#include "diskset/disk_plan.h"

#include <cstring>

namespace diskset {

d88::ReadOutcome selectSetDisk(d88::D88Image& image, std::int32_t index) {
  const d88::ReadOutcome selected = image.selectDisk(index);
  if (selected) image.setSectorRange(kFirstSector, kLastSector);
  return selected;
}

LabelReading readLabel(d88::D88Image& image, std::uint8_t* buffer) {
  const LabelSector& at = kLabelSector;
  LabelReading reading;
  reading.lookup = image.lookUpSector(at.track, at.c, at.h, at.r, at.n, buffer, at.maxBytes);
  // The fault is tested first, so a failed read is not reported as a missing or short sector.
  if (reading.lookup.fault.failed) {
    reading.finding = LabelFinding::kUnreadable;
  } else if (reading.lookup.end != d88::WalkEnd::kFound) {
    reading.finding = LabelFinding::kNotFound;
  } else if (reading.lookup.bytes < kLabelEnd) {
    reading.finding = LabelFinding::kTooShort;
  } else {
    reading.label = buffer + kLabelOffset;
    reading.row = recogniseLabel(buffer, reading.lookup.bytes);
    reading.finding = reading.row != nullptr ? LabelFinding::kRecognised : LabelFinding::kUnknown;
  }
  return reading;
}

std::vector<DiskNearMiss> labelNearMisses(d88::D88Image& image) {
  std::vector<DiskNearMiss> misses;
  std::uint8_t buffer[kLabelSector.maxBytes];
  for (std::int32_t disk = 0; disk < image.diskCount(); ++disk) {
    if (!selectSetDisk(image, disk)) continue;
    const LabelReading reading = readLabel(image, buffer);
    // Only an unknown label is both complete and unmatched, so the label pointer is set from here
    // on.
    if (reading.finding != LabelFinding::kUnknown) continue;
    const LabelNearMiss miss = nearMissOf(reading.label);
    if (miss.row != nullptr) misses.push_back({disk, miss});
  }
  return misses;
}

FilePlan planFile(d88::D88Image& image, const FileCut& cut, std::uint8_t* buffer,
                  std::int32_t bufferSize) {
  FilePlan plan;
  // Summed in 64 bits so that a large skip and length cannot overflow before the check against the
  // buffer.
  const std::int64_t wanted = std::int64_t{cut.skip} + cut.length;
  if (cut.skip < 0 || cut.length < 0 || wanted > bufferSize) return plan;
  plan.wanted = static_cast<std::int32_t>(wanted);
  plan.run = image.readSectorRun(cut.track, cut.c, cut.h, cut.r, cut.n, buffer, plan.wanted);
  // A fault comes before the byte count: a run that failed at its first sector is an error, not a
  // skipped file.
  if (plan.run.stoppedShort && plan.run.lookup.fault.failed) {
    plan.outcome = FileOutcome::kReadError;
  } else if (plan.run.bytes == 0) {
    plan.outcome = FileOutcome::kSkipped;
  } else if (plan.run.bytes < plan.wanted) {
    plan.outcome = FileOutcome::kZeroFilled;
    // Past the run the buffer holds a short piece or an earlier read.
    std::memset(buffer + plan.run.bytes, 0, static_cast<std::size_t>(plan.wanted - plan.run.bytes));
  } else {
    plan.outcome = FileOutcome::kComplete;
  }
  return plan;
}

std::vector<d88::RunPosition> runPositions(const FileCut& cut, std::int64_t bytes) {
  std::vector<d88::RunPosition> positions;
  if (cut.skip < 0 || cut.length < 0 || cut.n < 0 || cut.n > 9 || bytes < 0 ||
      bytes > kTransferBufferSize) {
    return positions;
  }
  const std::int64_t piece = std::int64_t{128} << cut.n;
  d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
  // A partial last piece still counts: 600 bytes at N 1 give three positions, 0 bytes none.
  for (std::int64_t covered = 0; covered < bytes; covered += piece) {
    positions.push_back(at);
    at = d88::nextInRun(at, kFirstSector, kLastSector);
  }
  return positions;
}

}  // namespace diskset
