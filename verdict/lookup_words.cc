#include "verdict/lookup_words.h"

#include <vector>

#include "text/format.h"
#include "text/names.h"

namespace verdict {

namespace {

using d88::WalkEnd;
using text::format;

// The position of the first record whose ID is that of the sector at `at` with
// size code `n`, at or after position `from` in a walk through all of the
// track's records (one that a record count of 0 does not end); -1 when there is
// none.
std::int32_t positionOf(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                        std::int32_t from) {
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  const d88::TrackWalk walk = image.walkTrack(at.track, records.data(), d88::kMaxWalkRecords);
  for (std::int32_t i = from; i < walk.records; ++i) {
    const d88::SectorId& id = records[static_cast<std::size_t>(i)].id;
    if (id.c == at.c && id.h == at.h && id.r == at.r && id.n == n) return i;
  }
  return -1;
}

}  // namespace

std::string faultWords(const d88::ReadFault& fault) {
  return format("offset %lld: %s", static_cast<long long>(fault.offset),
                d88::readErrorText(fault.cause));
}

std::string refusalWords(d88::D88Image& image, std::int32_t track, WalkEnd end) {
  switch (end) {
    case WalkEnd::kNotOpen: return "no image is open";
    case WalkEnd::kTrackIndex:
      return format("track index outside 0..%d", static_cast<int>(d88::kTrackCount - 1));
    case WalkEnd::kTrackAbsent: return "offset 0 in the track table";
    default: break;
  }
  if (image.trackOffset(track) < 0) return "offset 0x80000000 or more";
  if (image.diskSize() < 0) return "disk size field 0x80000000 or more";
  return format("offset past the disk's size field (%d bytes)", static_cast<int>(image.diskSize()));
}

std::string noFirstRecordWords(d88::D88Image& image, std::int32_t track, WalkEnd end,
                               const d88::ReadFault& fault, std::int64_t sourceSize) {
  if (end == WalkEnd::kReadError)
    return "its first record cannot be read (" + faultWords(fault) + ")";
  const std::int64_t start =
      std::int64_t{image.diskOffset(image.currentDisk())} + std::int64_t{image.trackOffset(track)};
  return start >= sourceSize ? "it starts past the end of the file"
                             : "the file ends inside its first record header";
}

std::string shortSectorWords(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                             std::int32_t wanted, const d88::SectorLookup& lookup,
                             std::int64_t sourceSize) {
  const std::string sector = text::sectorName(at.track, at.c, at.h, at.r, n);
  const std::string none = "the disk holds no sector " + sector + ": no record has this ID; ";
  const int k = static_cast<int>(lookup.position);
  switch (lookup.end) {
    case WalkEnd::kFound:
      if (lookup.fault.failed) {
        return format("sector %s cannot be read: its data fails after %d bytes (%s)",
                      sector.c_str(), static_cast<int>(lookup.bytes),
                      faultWords(lookup.fault).c_str());
      }
      return format("sector %s is short: %d of %d bytes%s", sector.c_str(),
                    static_cast<int>(lookup.bytes), static_cast<int>(wanted),
                    lookup.dataCut ? ", the image ends inside its data" : "");
    case WalkEnd::kCountZero: {
      // A lookup stops at such a record before comparing its ID, so the sector
      // may be that very record, or one after it that a full walk finds.
      const std::int32_t found = positionOf(image, at, n, k);
      const std::string end = format("the lookup ended at record %d, whose record count is 0", k);
      if (found == k) {
        return "no lookup takes sector " + sector +
               format(": the lookup ends at it, record %d, whose record count is 0", k);
      }
      if (found < 0) return none + end;
      return "no lookup reaches sector " + sector + ": " + end +
             format("; the sector is record %d", static_cast<int>(found));
    }
    case WalkEnd::kCountReached:
      return none + format("the lookup ended at record %d, whose record count is %d", k, k + 1);
    case WalkEnd::kWalkBound:
      return "no lookup reaches sector " + sector +
             format(": the lookup reached its bound (%d records or 1 MiB) at record %d",
                    static_cast<int>(d88::kMaxWalkRecords), k);
    case WalkEnd::kEndOfFile:
      if (k == 0) {
        return "the disk holds no sector " + sector + ": the track is unreadable, " +
               noFirstRecordWords(image, at.track, lookup.end, lookup.fault, sourceSize);
      }
      return none + format("the lookup ended at record %d, where the image ends", k);
    case WalkEnd::kReadError:
      return format("track %d cannot be read past record %d, before sector %s is found (%s)",
                    static_cast<int>(at.track), k, sector.c_str(),
                    faultWords(lookup.fault).c_str());
    case WalkEnd::kTrackAbsent:
      return "the disk holds no sector " + sector + ": the track is absent (" +
             refusalWords(image, at.track, lookup.end) + ")";
    default:
      return "the disk holds no sector " + sector + ": the track is refused, " +
             refusalWords(image, at.track, lookup.end);
  }
}

}  // namespace verdict
