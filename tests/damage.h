// The damage a dump of a disk suffers, applied to a disk built for a test.
#ifndef TESTS_DAMAGE_H_
#define TESTS_DAMAGE_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "d88/d88_format.h"
#include "testimages/d88_builder.h"

namespace testing_support {

enum class Damage {
  kMissing,    // the record is not there
  kShort,      // 128 of its 256 bytes
  kMarked,     // a read error mark, with one byte read wrong
  kDiffering,  // one byte read wrong, and no mark says so
  kDeleted,    // a deleted-data mark, the data right
  kDuplicate,  // a second record of the same ID, its data wrong, right after it
  kExtra,      // a sector R 17 that the standard track does not hold, after R 16
};

// The byte a wrong read puts in place of `byte`: never 0, never `byte`.
inline std::uint8_t misread(std::uint8_t byte) {
  return static_cast<std::uint8_t>(byte == 0xFF ? 0x01 : byte + 1);
}

// Applies `damage` to sector R `r` of `track` (or, for kExtra, to the track).
inline void applyDamage(d88build::Disk& disk, Damage damage, int track, int r) {
  std::vector<d88build::Sector>& sectors = disk.tracks[track];
  const auto at = std::find_if(sectors.begin(), sectors.end(),
                               [r](const d88build::Sector& s) { return s.r == r; });
  switch (damage) {
    case Damage::kMissing: sectors.erase(at); break;
    case Damage::kShort: at->data.resize(128); break;
    case Damage::kMarked:
      at->status = d88::kStatusDataError;
      at->data[10] = misread(at->data[10]);
      break;
    case Damage::kDiffering: at->data[20] = misread(at->data[20]); break;
    case Damage::kDeleted: at->deleted = d88::kDeletedMark; break;
    case Damage::kDuplicate: {
      d88build::Sector copy = *at;
      copy.data[30] = misread(copy.data[30]);
      sectors.insert(at + 1, copy);
      break;
    }
    case Damage::kExtra: {
      d88build::Sector extra = sectors.back();
      extra.r = 17;
      std::fill(extra.data.begin(), extra.data.end(), static_cast<std::uint8_t>(0x5A));
      sectors.push_back(extra);
      break;
    }
  }
}

}  // namespace testing_support

#endif  // TESTS_DAMAGE_H_
