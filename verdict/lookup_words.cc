/*
 * Explains in words why a sector lookup gave nothing or too little. shortSectorWords picks the
 * sentence by how the walk ended and takes details from the others: refusalWords for a track that
 * could not be entered, noFirstRecordWords for one whose first record is out of reach. Where the
 * lookup alone cannot tell what happened, positionOf walks the track again. These questions go to
 * the image's current disk, so it must be the one the lookup ran on. Record positions count from
 * 0.
 */
#include "verdict/lookup_words.h"

#include <vector>

#include "messages/catalogue.h"
#include "text/format.h"
#include "text/names.h"

namespace verdict {

namespace {

using d88::WalkEnd;
using messages::Language;
using text::format;

// The position of the first record whose ID is that of the sector at `at` with
// size code `n`, at or after position `from` in a walk through all of the
// track's records (one that a record count of 0 does not end); -1 when there is
// none.
std::int32_t positionOf(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                        std::int32_t from) {
  // Sized to the same limit that is passed to walkTrack, so there is room for as many records as
  // the walk may return.
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  const d88::TrackWalk walk = image.walkTrack(at.track, records.data(), d88::kMaxWalkRecords);
  for (std::int32_t i = from; i < walk.records; ++i) {
    const d88::SectorId& id = records[static_cast<std::size_t>(i)].id;
    if (id.c == at.c && id.h == at.h && id.r == at.r && id.n == n) return i;
  }
  return -1;
}

}  // namespace

std::string sectorWords(Language language, std::int32_t track, std::int32_t c, std::int32_t h,
                        std::int32_t r, std::int32_t n) {
  // Unlike text::sectorName, this puts the words around the ID through inLanguage; the ID itself
  // reads the same in each language.
  return format(messages::inLanguage(language, "%s on track %d"),
                text::sectorId(c, h, r, n).c_str(), static_cast<int>(track));
}

std::string faultWords(const d88::ReadFault& fault, Language language) {
  return format(messages::inLanguage(language, "offset %lld: %s"),
                static_cast<long long>(fault.offset),
                messages::inLanguage(language, d88::readErrorText(fault.cause)));
}

// The first three ends settle the words by themselves. Other ends are told apart by asking the
// image, and the order matters: the negative values must be ruled out first, because the last
// sentence is what remains and prints the size as a plain number. A 32-bit field with its top bit
// set reads as negative, 0x80000000 as -2147483648, hence the wording of those two tests.
std::string refusalWords(d88::D88Image& image, std::int32_t track, WalkEnd end, Language language) {
  const auto said = [language](const char* english) {
    return messages::inLanguage(language, english);
  };
  switch (end) {
    case WalkEnd::kNotOpen: return said("no image is open");
    case WalkEnd::kTrackIndex:
      return format(said("track index outside 0..%d"), static_cast<int>(d88::kTrackCount - 1));
    case WalkEnd::kTrackAbsent: return said("offset 0 in the track table");
    default: break;
  }
  if (image.trackOffset(track) < 0) return said("offset 0x80000000 or more");
  if (image.diskSize() < 0) return said("disk size field 0x80000000 or more");
  return format(said("offset past the disk's size field (%d bytes)"),
                static_cast<int>(image.diskSize()));
}

std::string noFirstRecordWords(d88::D88Image& image, std::int32_t track, WalkEnd end,
                               const d88::ReadFault& fault, std::int64_t sourceSize,
                               Language language) {
  const auto said = [language](const char* english) {
    return messages::inLanguage(language, english);
  };
  if (end == WalkEnd::kReadError) {
    return format(said("its first record cannot be read (%s)"),
                  faultWords(fault, language).c_str());
  }
  // Added in 64 bits, so two large offsets cannot wrap. A disk at 1000 with a track offset of 688
  // starts the track at 1688: a source of 1688 bytes ends before it, while one of 1690 bytes ends
  // inside the record header.
  const std::int64_t start =
      std::int64_t{image.diskOffset(image.currentDisk())} + std::int64_t{image.trackOffset(track)};
  return start >= sourceSize ? said("it starts past the end of the file")
                             : said("the file ends inside its first record header");
}

std::string shortSectorWords(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                             std::int32_t wanted, const d88::SectorLookup& lookup,
                             std::int64_t sourceSize, Language language) {
  const auto said = [language](const char* english) {
    return messages::inLanguage(language, english);
  };
  const std::string named = sectorWords(language, at.track, at.c, at.h, at.r, n);
  // Points into `named`, which has to live until the sentence is built.
  const char* sector = named.c_str();
  const int k = static_cast<int>(lookup.position);
  switch (lookup.end) {
    case WalkEnd::kFound:
      // A sector that was found can still have failed part way through its data. This is tested
      // before the short cases, which would otherwise report the same byte count without the
      // fault.
      if (lookup.fault.failed) {
        return format(said("sector %s cannot be read: its data fails after %d bytes (%s)"), sector,
                      static_cast<int>(lookup.bytes), faultWords(lookup.fault, language).c_str());
      }
      return format(lookup.dataCut
                        ? said("sector %s is short: %d of %d bytes, the image ends inside its data")
                        : said("sector %s is short: %d of %d bytes"),
                    sector, static_cast<int>(lookup.bytes), static_cast<int>(wanted));
    case WalkEnd::kCountZero: {
      // A lookup stops at such a record before comparing its ID, so the sector
      // may be that very record, or one after it that a full walk finds.
      const std::int32_t found = positionOf(image, at, n, k);
      // Searching from k is enough, since the lookup had already compared the records before it
      // without a match. With k = 2, a result of 2 is the record that claims 0 records, 5 is a
      // sector behind it that the lookup never got to, and -1 means that neither it nor a later
      // record has the ID.
      if (found == k) {
        return format(said("no lookup takes sector %s: the lookup ends at it, record %d, whose "
                           "record count is 0"),
                      sector, k);
      }
      if (found < 0) {
        return format(said("the disk holds no sector %s: no record has this ID; the lookup ended "
                           "at record %d, whose record count is 0"),
                      sector, k);
      }
      return format(said("no lookup reaches sector %s: the lookup ended at record %d, whose record "
                         "count is 0; the sector is record %d"),
                    sector, k, static_cast<int>(found));
    }
    case WalkEnd::kCountReached:
      // As positions start at 0, a lookup that ends on the count at record 15 has seen 16 records,
      // so k + 1 is the count claimed.
      return format(said("the disk holds no sector %s: no record has this ID; the lookup ended at "
                         "record %d, whose record count is %d"),
                    sector, k, k + 1);
    case WalkEnd::kWalkBound:
      return format(said("no lookup reaches sector %s: the lookup reached its bound (%d records "
                         "or 1 MiB) at record %d"),
                    sector, static_cast<int>(d88::kMaxWalkRecords), k);
    case WalkEnd::kEndOfFile:
      // At position 0 not even one record was read, so the sentence blames the track; further on,
      // records were read and none of them matched.
      if (k == 0) {
        return format(
            said("the disk holds no sector %s: the track is unreadable, %s"), sector,
            noFirstRecordWords(image, at.track, lookup.end, lookup.fault, sourceSize, language)
                .c_str());
      }
      return format(said("the disk holds no sector %s: no record has this ID; the lookup ended at "
                         "record %d, where the image ends"),
                    sector, k);
    case WalkEnd::kReadError:
      // This sentence does not say that the sector is missing from the disk, because the records
      // past the fault were not seen.
      return format(said("track %d cannot be read past record %d, before sector %s is found (%s)"),
                    static_cast<int>(at.track), k, sector,
                    faultWords(lookup.fault, language).c_str());
    case WalkEnd::kTrackAbsent:
      return format(said("the disk holds no sector %s: the track is absent (%s)"), sector,
                    refusalWords(image, at.track, lookup.end, language).c_str());
    // Takes the ends without a case of their own, such as no open image or a track index out of
    // range, and leaves the exact reason to refusalWords.
    default:
      return format(said("the disk holds no sector %s: the track is refused, %s"), sector,
                    refusalWords(image, at.track, lookup.end, language).c_str());
  }
}

}  // namespace verdict
