// The truth of a worn capture held against what its decoding gave: of the
// sectors the wear struck, how many the best revolution read right, how many
// were rebuilt, how many stayed marked, and how many were said good with other
// bytes than those written (which must be none).
#ifndef TESTIMAGES_WORN_TALLY_H_
#define TESTIMAGES_WORN_TALLY_H_

#include <cstdint>

#include "d88/disk_writer.h"
#include "flux/capture_reader.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace fluxbuild {

struct WornTally {
  int damaged = 0;         // sectors the wear struck
  int bestRevolution = 0;  // of them, read right by some revolution
  int rebuilt = 0;         // of them, rebuilt
  int marked = 0;          // of them, kept with a read-error mark
  int wrong = 0;           // of every sector, said good with other bytes than written
  int missing = 0;         // of every sector, not in the disk decoded
};

inline bool rebuiltIn(const flux::CaptureReport& report, int track, int r) {
  for (const flux::TrackReport& summary : report.tracks) {
    if (summary.track != track) continue;
    for (const flux::Rebuilt& rebuilt : summary.rebuilt) {
      if (rebuilt.id.r == r) return true;
    }
  }
  return false;
}

inline WornTally tallyWorn(const d88build::Disk& truth, const Wear& wear,
                           const flux::Capture& capture) {
  WornTally tally;
  for (const auto& [track, sectors] : truth.tracks) {
    for (const d88build::Sector& sector : sectors) {
      const d88::RecordContent* found = nullptr;
      for (const d88::RecordContent& record : capture.disk.tracks[track]) {
        if (record.c == sector.c && record.h == sector.h && record.r == sector.r &&
            record.n == sector.n) {
          found = &record;
        }
      }
      if (found == nullptr) {
        ++tally.missing;
        continue;
      }
      const bool good = found->status == d88::kStatusGood;
      if (good && found->data != sector.data) ++tally.wrong;
      if (!worn(wear, track, sector.r)) continue;
      ++tally.damaged;
      if (!good) {
        ++tally.marked;
      } else if (rebuiltIn(capture.report, track, sector.r)) {
        ++tally.rebuilt;
      } else {
        ++tally.bestRevolution;
      }
    }
  }
  return tally;
}

}  // namespace fluxbuild

#endif  // TESTIMAGES_WORN_TALLY_H_
