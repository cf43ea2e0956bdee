/*
 * Turns the way a sector lookup ended into a finding that says why it gave too few bytes.
 * shortSectorFinding picks the sentence from the lookup's end and passes the causes that concern a
 * whole track to refusalFinding or noFirstRecordFinding, and failed reads to faultFinding; their
 * findings become arguments of its own. Some causes are not in the lookup's answer and are read
 * again from the image, so the disk selected must still be the one the lookup ran on.
 */
#include "verdict/lookup_findings.h"

#include <vector>

#include "d88/byte_source.h"
#include "text/names.h"

namespace verdict {

namespace {

using d88::WalkEnd;
using text::Finding;

// The position of the first record whose ID is that of the sector at `at` with
// size code `n`, at or after position `from` in a walk through all of the
// track's records (one that a record count of 0 does not end); -1 when there is
// none.
std::int32_t positionOf(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                        std::int32_t from) {
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  const d88::TrackWalk walk = image.walkTrack(at.track, records.data(), d88::kMaxWalkRecords);
  // Starting at `from` spares the records the lookup has already compared. When the walk yields no
  // more than `from` records, the loop does not run and the answer is -1.
  for (std::int32_t i = from; i < walk.records; ++i) {
    const d88::SectorId& id = records[static_cast<std::size_t>(i)].id;
    if (id.c == at.c && id.h == at.h && id.r == at.r && id.n == n) return i;
  }
  return -1;
}

}  // namespace

Finding sectorFinding(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                      std::int32_t n) {
  return Finding("%s on track %d", text::sectorId(c, h, r, n), static_cast<int>(track));
}

Finding faultFinding(const d88::ReadFault& fault) {
  return Finding("offset %lld: %s", static_cast<long long>(fault.offset),
                 d88::readErrorFinding(fault.cause));
}

// The end alone names the cause in the first three cases. For the others the cause is worked out
// from the disk's own fields, by elimination, so the order of the tests below matters.
Finding refusalFinding(d88::D88Image& image, std::int32_t track, WalkEnd end) {
  switch (end) {
    case WalkEnd::kNotOpen: return Finding("no image is open");
    case WalkEnd::kTrackIndex:
      return Finding("track index outside 0..%d", static_cast<int>(d88::kTrackCount - 1));
    case WalkEnd::kTrackAbsent: return Finding("offset 0 in the track table");
    default: break;
  }
  // A 32-bit field of 0x80000000 or more shows up here as a negative number. Both signs are tested
  // before the last return, which would otherwise blame the size field and print a negative size.
  if (image.trackOffset(track) < 0) return Finding("offset 0x80000000 or more");
  if (image.diskSize() < 0) return Finding("disk size field 0x80000000 or more");
  return Finding("offset past the disk's size field (%d bytes)",
                 static_cast<int>(image.diskSize()));
}

Finding noFirstRecordFinding(d88::D88Image& image, std::int32_t track, WalkEnd end,
                             const d88::ReadFault& fault, std::int64_t sourceSize) {
  if (end == WalkEnd::kReadError) {
    return Finding("its first record cannot be read (%s)", faultFinding(fault));
  }
  // Both offsets are widened before they are added, so the sum cannot overflow 32 bits. With the
  // disk at 1000 and the track at 700, a source of 1700 bytes gives start 1700, past the end; one
  // of 1705 bytes holds 5 bytes of the header, so the file ends inside it.
  const std::int64_t start =
      std::int64_t{image.diskOffset(image.currentDisk())} + std::int64_t{image.trackOffset(track)};
  return Finding(start >= sourceSize ? N_("it starts past the end of the file")
                                     : N_("the file ends inside its first record header"));
}

Finding shortSectorFinding(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                           std::int32_t wanted, const d88::SectorLookup& lookup,
                           std::int64_t sourceSize) {
  const Finding sector = sectorFinding(at.track, at.c, at.h, at.r, n);
  const int k = static_cast<int>(lookup.position);
  switch (lookup.end) {
    case WalkEnd::kFound:
      // A failed read is told apart first, because it also leaves fewer bytes than wanted but
      // calls for its cause, not for the word "short".
      if (lookup.fault.failed) {
        return Finding("sector %s cannot be read: its data fails after %d bytes (%s)", sector,
                       static_cast<int>(lookup.bytes), faultFinding(lookup.fault));
      }
      return Finding(lookup.dataCut
                         ? N_("sector %s is short: %d of %d bytes, the image ends inside its data")
                         : N_("sector %s is short: %d of %d bytes"),
                     sector, static_cast<int>(lookup.bytes), static_cast<int>(wanted));
    case WalkEnd::kCountZero: {
      // A lookup stops at such a record before comparing its ID, so the sector
      // may be that very record, or one after it that a full walk finds.
      const std::int32_t found = positionOf(image, at, n, k);
      // If the lookup ended at record 3, a find at 3 means the sector is the very record that
      // stopped it, a find at 5 means it lies beyond the stop, and -1 means that the full walk
      // meets no such ID from there on.
      if (found == k) {
        return Finding(
            "no lookup takes sector %s: the lookup ends at it, record %d, whose record count is 0",
            sector, k);
      }
      if (found < 0) {
        return Finding(
            "the disk holds no sector %s: no record has this ID; the lookup ended "
            "at record %d, whose record count is 0",
            sector, k);
      }
      return Finding(
          "no lookup reaches sector %s: the lookup ended at record %d, whose record "
          "count is 0; the sector is record %d",
          sector, k, static_cast<int>(found));
    }
    // The lookup ended at the last record the count allows; positions start at 0, so the count is
    // one more: ending at record 15 means a count of 16.
    case WalkEnd::kCountReached:
      return Finding(
          "the disk holds no sector %s: no record has this ID; the lookup ended at "
          "record %d, whose record count is %d",
          sector, k, k + 1);
    // Records past the bound were not looked at, so the finding says that the sector is not
    // reached, not that the disk lacks it.
    case WalkEnd::kWalkBound:
      return Finding(
          "no lookup reaches sector %s: the lookup reached its bound (%d records "
          "or 1 MiB) at record %d",
          sector, static_cast<int>(d88::kMaxWalkRecords), k);
    case WalkEnd::kEndOfFile:
      // Position 0 means that not even one record was read, so the track as a whole is at fault
      // and the finding explains its start instead of naming a last record.
      if (k == 0) {
        return Finding("the disk holds no sector %s: the track is unreadable, %s", sector,
                       noFirstRecordFinding(image, at.track, lookup.end, lookup.fault, sourceSize));
      }
      return Finding(
          "the disk holds no sector %s: no record has this ID; the lookup ended at "
          "record %d, where the image ends",
          sector, k);
    // The sector may lie past the failed read, so its absence is not claimed.
    case WalkEnd::kReadError:
      return Finding("track %d cannot be read past record %d, before sector %s is found (%s)",
                     static_cast<int>(at.track), k, sector, faultFinding(lookup.fault));
    case WalkEnd::kTrackAbsent:
      return Finding("the disk holds no sector %s: the track is absent (%s)", sector,
                     refusalFinding(image, at.track, lookup.end));
    default:
      return Finding("the disk holds no sector %s: the track is refused, %s", sector,
                     refusalFinding(image, at.track, lookup.end));
  }
}

}  // namespace verdict
