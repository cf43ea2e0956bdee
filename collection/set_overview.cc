/*
 * Regroups what was read, input by input, into one outlook for each disk of the set, then works
 * out which copy is best and what a merge would give. overviewOf sorts the copies into rows
 * through placeOf, which counts and sorts their files. bestOf and mergedFiles then compare the
 * places within a row. Sectors are compared by digest, as the images are not at hand. shellQuoted
 * stands apart and makes an argument fit for a command line.
 */
#include "collection/set_overview.h"

#include <algorithm>
#include <tuple>

#include "merge/pooled_rebuild.h"

namespace collection {

namespace {

bool sameData(const SectorDigest& a, const SectorDigest& b) {
  return a.first == b.first && a.second == b.second;
}

// The place points at `copy` and does not own it, so the reads given to overviewOf must outlive
// the overview and stay unmoved.
CopyPlace placeOf(std::size_t input, std::size_t image, const DiskCopy& copy) {
  CopyPlace place;
  place.input = input;
  place.image = image;
  place.copy = &copy;
  for (const FileCopy& file : copy.files) {
    if (file.outcome == verdict::Outcome::kComplete) {
      ++place.complete;
      if (std::any_of(file.sectors.begin(), file.sectors.end(),
                      [](const SectorDigest& sector) { return sector.rebuilt; })) {
        place.rebuiltFiles.push_back(file.name);
      }
    } else if (file.outcome == verdict::Outcome::kMarked) {
      place.markedFiles.push_back(file.name);
    } else {
      place.shortFiles.push_back(file.name);
    }
    // Good sectors count from incomplete files too, so that bestOf can rank two copies with
    // equally many complete files.
    for (const SectorDigest& sector : file.sectors) place.goodSectors += sector.good ? 1 : 0;
  }
  return place;
}

// The best copy: the most files complete, then the most good sectors, then
// the earliest.
std::size_t bestOf(const std::vector<CopyPlace>& places) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < places.size(); ++i) {
    // The pairs compare by complete files first. With (3, 40), (3, 52), (2, 90) and (3, 52) the
    // second wins: 90 sectors do not make up for a file fewer, and the strict comparison leaves a
    // tie with the earlier copy.
    if (std::tie(places[i].complete, places[i].goodSectors) >
        std::tie(places[best].complete, places[best].goodSectors)) {
      best = i;
    }
  }
  return best;
}

// Whether the merge rebuilds sector `s` of file `f`, which no copy holds good,
// from the readings several captures kept of it.
bool rebuiltTogether(const std::vector<CopyPlace>& places, std::size_t f, std::size_t s) {
  // Holds one pointer for each copy, in the order of the places, null where a copy kept no
  // readings.
  std::vector<const d88::UnreadSector*> kept;
  for (const CopyPlace& place : places) {
    kept.push_back(place.copy->files[f].sectors[s].readings.get());
  }
  return merge::rebuildTogether(kept).rebuilt;
}

// The first copy gives the names and run lengths, and its indices are used on the others. This
// needs at least one place, and the same files with equally long runs in every copy of the row.
std::vector<MergedFileOutlook> mergedFiles(const std::vector<CopyPlace>& places) {
  std::vector<MergedFileOutlook> files;
  const std::vector<FileCopy>& list = places.front().copy->files;
  for (std::size_t f = 0; f < list.size(); ++f) {
    MergedFileOutlook file;
    file.name = list[f].name;
    file.length = list[f].length;
    file.sectors = static_cast<std::int32_t>(list[f].sectors.size());
    for (std::size_t s = 0; s < list[f].sectors.size(); ++s) {
      const SectorDigest* firstGood = nullptr;
      bool differ = false;
      bool readRight = false;  // some good copy was read right, not rebuilt
      for (const CopyPlace& place : places) {
        const SectorDigest& sector = place.copy->files[f].sectors[s];
        // A bad sector's digests say nothing about the true data, so they must not count as a
        // disagreement.
        if (!sector.good) continue;
        readRight = readRight || !sector.rebuilt;
        if (firstGood == nullptr) {
          firstGood = &sector;
        } else if (!sameData(*firstGood, sector)) {
          differ = true;
        }
      }
      // Pooling is tried just when no copy is good. Success counts the sector as rebuilt and skips
      // the rest, so it is not also counted as lacking a good copy.
      if (firstGood == nullptr && rebuiltTogether(places, f, s)) {
        ++file.rebuilt;
        continue;
      }
      if (firstGood == nullptr) ++file.withoutGoodCopy;
      if (differ) ++file.disagreeing;
      // A sector can count twice: bad in one copy and rebuilt with different data in two others,
      // it adds one to `disagreeing` and one to `rebuilt`. One copy read right is enough to keep
      // it out of `rebuilt`.
      if (firstGood != nullptr && !readRight) ++file.rebuilt;
    }
    files.push_back(std::move(file));
  }
  return files;
}

bool safeInShell(char c) {
#if defined(_WIN32)
  // The path separator here; to other shells it is an escape, so there it calls for quoting.
  if (c == '\\') return true;
#endif
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string("@%+=:,./_-").find(c) != std::string::npos;
}

}  // namespace

SetOverview overviewOf(const std::vector<InputRead>& reads) {
  SetOverview overview;
  std::vector<std::vector<CopyPlace>> byRow;
  for (std::size_t input = 0; input < reads.size(); ++input) {
    bool holds = false;
    for (std::size_t image = 0; image < reads[input].images.size(); ++image) {
      for (const DiskCopy& copy : reads[input].images[image].disks) {
        const std::size_t row = static_cast<std::size_t>(copy.row);
        // Rows come in any order, so the table grows as needed. Rows skipped over stay empty and
        // are left out below.
        if (byRow.size() <= row) byRow.resize(row + 1);
        byRow[row].push_back(placeOf(input, image, copy));
        holds = true;
      }
    }
    // Added after all its images, so an input with several disks is listed once.
    if (holds) overview.mergeInputs.push_back(input);
  }
  for (std::size_t row = 0; row < byRow.size(); ++row) {
    if (byRow[row].empty()) continue;
    DiskOutlook disk;
    disk.row = static_cast<std::int32_t>(row);
    disk.places = std::move(byRow[row]);
    disk.best = bestOf(disk.places);
    disk.merged = mergedFiles(disk.places);
    overview.disks.push_back(std::move(disk));
  }
  return overview;
}

std::string shellQuoted(const std::string& argument) {
  // An empty argument must be quoted, or the shell would drop it.
  if (!argument.empty() && std::all_of(argument.begin(), argument.end(), safeInShell)) {
    return argument;
  }
#if defined(_WIN32)
  // The command prompt's quoting; no file name on Windows holds a quote.
  return '"' + argument + '"';
#endif
  const bool printable = std::all_of(argument.begin(), argument.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
  if (printable) {
    std::string quoted = "'";
    // Nothing escapes a quote inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // Bytes a terminal may not show as they are: in the $'...' quoting of bash and
  // zsh, each such byte as \xNN.
  std::string quoted = "$'";
  for (char c : argument) {
    // Unsigned, because a negative char would index outside the digits. Byte 0xE9 splits into 14
    // and 9 and gives \xE9.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else {
      static const char kDigits[] = "0123456789ABCDEF";
      quoted += "\\x";
      quoted += kDigits[byte >> 4];
      quoted += kDigits[byte & 15];
    }
  }
  return quoted + "'";
}

}  // namespace collection
