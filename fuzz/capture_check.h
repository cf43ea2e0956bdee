// What the capture harnesses share: a decoded capture's disk and report must
// agree with each other, and the disk must store as D88.
#ifndef FUZZ_CAPTURE_CHECK_H_
#define FUZZ_CAPTURE_CHECK_H_

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "d88/d88_format.h"
#include "d88/d88_image.h"
#include "d88/disk_writer.h"
#include "flux/capture_reader.h"
#include "flux/mfm_decoder.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// The check itself needs no coverage feedback: only the readers' paths steer
// the fuzzer.
__attribute__((no_sanitize("coverage"))) inline void checkCapture(const flux::Capture& capture) {
  const flux::CaptureReport& report = capture.report;
  // A capture that was not decoded must leave nothing behind: no track reports and no records on
  // the disk.
  if (capture.status != flux::CaptureStatus::kDecoded) {
    if (!report.tracks.empty()) std::abort();
    for (const auto& track : capture.disk.tracks) {
      if (!track.empty()) std::abort();
    }
    return;
  }
  std::int32_t previous = -1;
  std::size_t reported = 0;
  for (const flux::TrackReport& summary : report.tracks) {
    // Track numbers must rise strictly, which rules out duplicates, and the bound is tested before
    // the number indexes the disk's tracks.
    if (summary.track <= previous || summary.track >= d88::kTrackCount) std::abort();
    previous = summary.track;
    const std::vector<d88::RecordContent>& records = capture.disk.tracks[summary.track];
    // A track without sectors must not be reported at all; the count of present tracks below
    // relies on this.
    if (summary.sectors <= 0 || static_cast<std::size_t>(summary.sectors) != records.size()) {
      std::abort();
    }
    if (summary.good + static_cast<std::int32_t>(summary.unrecovered.size()) != summary.sectors) {
      std::abort();
    }
    for (const flux::Recovery& recovery : summary.recovered) {
      // Revolutions are numbered from 1.
      if (recovery.revolution < 1 || recovery.revolution > report.revolutions) std::abort();
    }
    std::int32_t bad = 0;
    for (const d88::RecordContent& record : records) {
      // Tracks alternate between the two sides: c 39, h 1 must stand on track 79.
      if (2 * record.c + record.h != summary.track) std::abort();
      // The size code is checked first, so the shift stays small: n 2 demands 512 bytes, n 3
      // demands 1024.
      if (record.n > flux::kMaxSizeCode || record.data.size() != std::size_t{128} << record.n) {
        std::abort();
      }
      // An unrecovered sector stays on the disk, marked with a data error; no third status is
      // accepted.
      if (record.status == d88::kStatusDataError) {
        ++bad;
      } else if (record.status != d88::kStatusGood) {
        std::abort();
      }
    }
    // Together with the sum checked above, this also proves that the report's good count equals
    // the number of records with good status.
    if (bad != static_cast<std::int32_t>(summary.unrecovered.size())) std::abort();
    ++reported;
  }
  const std::size_t present = static_cast<std::size_t>(
      std::count_if(std::begin(capture.disk.tracks), std::end(capture.disk.tracks),
                    [](const std::vector<d88::RecordContent>& track) { return !track.empty(); }));
  // Each reported track is distinct and has records, so equal counts mean that no track on the
  // disk went unreported.
  if (present != reported) std::abort();

  // The disk stores as D88, and the reader walks each of its tracks whole.
  std::vector<std::uint8_t> image;
  if (d88::appendDisk(capture.disk, &image) != d88::WriteResult::kWritten) std::abort();
  // Static, so the walk's buffer is allocated once and reused by later inputs.
  static std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  d88::D88Image reader;
  if (!reader.openSource(std::make_unique<d88::MemorySource>(image.data(), image.size())) ||
      !reader.selectDisk(0)) {
    std::abort();
  }
  for (const flux::TrackReport& summary : report.tracks) {
    const d88::TrackWalk walk =
        reader.walkTrack(summary.track, records.data(), d88::kMaxWalkRecords);
    // The walk must end because the track's own record count was reached, not at a bound or the
    // end of the image.
    if (walk.end != d88::WalkEnd::kCountReached || walk.records != summary.sectors) std::abort();
  }
}

}  // namespace fuzz

#endif  // FUZZ_CAPTURE_CHECK_H_
