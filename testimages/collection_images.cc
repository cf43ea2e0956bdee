/*
 * Makes the files of a synthetic collection in memory: good and damaged copies of the set's disks,
 * dumps of them in other formats, unrelated disks and files that are no image. Each maker builds a
 * disk or plain bytes, serialises it and returns it with a kind, a stem, an extension and a
 * detail. setDisk is the base of everything cut from the set, formattedDisk of the other formatted
 * disks. The varying choices come from the caller's Rng, so an added, removed or reordered draw
 * changes everything made after it from the same seed.
 */
#include "testimages/collection_images.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "tests/damage.h"

namespace collbuild {

namespace {

using d88build::Disk;
using d88build::Sector;

// Draws once, with an equal chance for each place in the array. A value listed several times
// weighs more: ".d88" holds four of the seven places in d88Extension.
template <typename T, std::size_t N>
const T& pick(const T (&choices)[N], Rng& rng) {
  return choices[rng.below(static_cast<int>(N))];
}

// Most collections name images .d88; some keep other spellings of it.
std::string d88Extension(Rng& rng) {
  static const char* const kExtensions[] = {".d88", ".d88", ".d88", ".d88", ".D88", ".d77", ".88d"};
  return pick(kExtensions, rng);
}

// Fills a pattern with the disk's letter, lower case for %c and upper case for %C: row 1 turns
// "disk_%c" into "disk_b" and "DISK-%C" into "DISK-B". Going byte by byte does no harm to the
// Japanese names, since UTF-8 uses no byte below 0x80 inside a longer character.
std::string letterName(int row, Rng& rng) {
  static const char* const kPatterns[] = {"disk_%c",    "DISK-%C",          "%c",        "game_%c",
                                          "ディスク%C", "Disk %C (backup)", "set_disk%C"};
  const std::string pattern = pick(kPatterns, rng);
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char letter = static_cast<char>('A' + row);
      name += pattern[i + 1] == 'c' ? static_cast<char>(letter - 'A' + 'a') : letter;
      ++i;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

Disk setDisk(int row, Rng& rng) {
  Disk disk = d88build::standardDisk(row + 1);
  d88build::putLabel(disk, diskset::kDiskLabels[row].label);
  static const char* const kDiskNames[] = {"", "DISK ", "DEMO DISK ", "BACKUP "};
  disk.name = pick(kDiskNames, rng);
  // The letter follows the row, so row 1 turns "DISK " into "DISK B". An empty name stays empty,
  // as a disk without a name.
  if (!disk.name.empty()) disk.name += static_cast<char>('A' + row);
  return disk;
}

// The byte a format writes in every sector.
constexpr std::uint8_t kFormatFill = 0xE5;

struct Geometry {
  const char* name;
  int cylinders, heads, sectors;
  std::uint8_t n;          // 128 << n bytes a sector
  std::uint8_t mediaType;  // the header's byte 0x1B
};

// clang-format off
const Geometry k2D  = {"2D",  40, 2, 16, 1, 0x00};
// otherDisk takes the single-sided layout by its index, 2, so that entry must keep its place.
const Geometry kOtherGeometries[] = {
  {"2DD", 80, 2,  9, 2, 0x10},
  {"2HD", 77, 2,  8, 3, 0x20},
  {"1D",  40, 1, 16, 1, 0x00},
};
// clang-format on

// Every track of `geometry` (track index 2C + H), each sector's bytes from
// `fill`, called with the sector's bytes.
template <typename Fill>
Disk formattedDisk(const Geometry& geometry, Fill&& fill) {
  Disk disk;
  disk.mediaType = geometry.mediaType;
  for (int c = 0; c < geometry.cylinders; ++c) {
    for (int h = 0; h < geometry.heads; ++h) {
      // With one head only the even indices are filled, 0 to 78 for 1D, and the odd ones stay
      // empty.
      std::vector<Sector>& sectors = disk.tracks[2 * c + h];
      for (int r = 1; r <= geometry.sectors; ++r) {
        Sector s;
        s.c = static_cast<std::uint8_t>(c);
        s.h = static_cast<std::uint8_t>(h);
        s.r = static_cast<std::uint8_t>(r);
        s.n = geometry.n;
        s.data.resize(std::size_t{128} << geometry.n);
        fill(s.data);
        sectors.push_back(std::move(s));
      }
    }
  }
  return disk;
}

// A label of another disk: printable ASCII, as a maker writes it.
void putOtherLabel(Disk& disk, Rng& rng) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -.";
  char label[44];
  // sizeof counts the string's closing NUL; taking one off keeps it out of the label.
  for (char& c : label) c = kAlphabet[rng.below(static_cast<int>(sizeof kAlphabet - 1))];
  Sector* sector = d88build::findSector(disk, 0, 16);
  // The label takes bytes 3 to 46. The 2DD and 2HD layouts have no sector 16 on track 0, so they
  // get no label, though the 44 draws are made all the same.
  if (sector != nullptr && sector->data.size() >= 3 + sizeof label) {
    std::memcpy(sector->data.data() + 3, label, sizeof label);
  }
}

// A disk of no set, used as disks are: about a third of its sectors never
// written since it was formatted, some zeros, the rest random bytes.
Disk randomDisk(const Geometry& geometry, Rng& rng) {
  Disk disk = formattedDisk(geometry, [&rng](Bytes& data) {
    // One draw settles the sector: 0 to 34 leaves it as formatted, 35 to 44 makes it zeros, and
    // the other 55 in 100 give random bytes.
    const int use = rng.below(100);
    if (use < 35) {
      std::fill(data.begin(), data.end(), kFormatFill);
    } else if (use < 45) {
      std::fill(data.begin(), data.end(), 0);
    } else {
      rng.fill(data.data(), data.size());
    }
  });
  if (rng.chance(80)) putOtherLabel(disk, rng);
  static const char* const kDiskNames[] = {"", "GAME", "UTILITY", "WORK", "SYSTEM", "DATA 1"};
  disk.name = pick(kDiskNames, rng);
  return disk;
}

// The sectors (track, R) of the files cut from disk `row`, in cutting order.
std::vector<std::pair<int, int>> fileSectors(int row) {
  std::vector<std::pair<int, int>> sectors;
  const diskset::CutList* list = diskset::kDiskLabels[row].cutList;
  if (list == nullptr) return sectors;
  diskset::forEachCut(*list, [&sectors](const diskset::FileCut& cut) {
    // Rounds up to whole 256-byte sectors, counting the skipped bytes because they lie in the
    // first sectors read. A cut at R 15 with skip 0 and length 1000 needs 4 sectors: at runs from
    // 14 to 17, giving R 15 and 16 of its track, then R 1 and 2 of the next.
    const int count = (cut.skip + cut.length + 255) / 256;
    for (int k = 0; k < count; ++k) {
      const int at = cut.r - 1 + k;
      sectors.emplace_back(cut.track + at / 16, at % 16 + 1);
    }
  });
  return sectors;
}

}  // namespace

std::uint64_t Rng::next() {
  // This is the SplitMix64 step: the state only moves on by a fixed odd amount, and the shifts and
  // multiplications scramble a copy of it into the result.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Gives 0 to n - 1. n must be above zero: zero would divide by zero, and a negative n would become
// a huge unsigned one.
int Rng::below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

void Rng::fill(std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const std::uint64_t word = next();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  // This word is drawn even when no bytes are left, so 256 bytes cost 33 draws, not 32. Skipping
  // it would change what a seed produces afterwards. Shifting the bytes out, low one first, gives
  // the same result on any byte order.
  const std::uint64_t word = next();
  for (int k = 0; i < count; ++i, ++k) bytes[i] = static_cast<std::uint8_t>(word >> (8 * k));
}

const char* harmName(Harm harm) {
  // Indexed by the enum's value, so the names must stay in the order of Harm.
  static const char* const kNames[kHarmCount] = {"marked",    "missing",      "short",
                                                 "differing", "deleted",      "duplicate",
                                                 "truncated", "label misread"};
  return kNames[static_cast<int>(harm)];
}

const char* dumpFormatName(int format) {
  // The position is the format number that setDump switches on, so the two must change together.
  // The index is not checked here.
  static const char* const kNames[kDumpFormatCount] = {
      "raw", "ImageDisk", "TeleDisk", "TeleDisk advanced", "SCP", "HFE"};
  return kNames[format];
}

MadeFile setCopy(int row, Rng& rng) {
  MadeFile file;
  file.kind = Kind::kSetCopy;
  file.setDisk = row;
  file.stem = letterName(row, rng);
  file.extension = d88Extension(rng);
  file.detail = std::string(1, static_cast<char>('A' + row));
  file.bytes = d88build::serialiseDisk(setDisk(row, rng));
  return file;
}

MadeFile setImage(Rng& rng) {
  std::vector<Disk> disks;
  // The disks go into the image in label order, each with its own draw for the name.
  for (int row = 0; row < diskset::kDiskLabelCount; ++row) disks.push_back(setDisk(row, rng));
  static const char* const kStems[] = {"set", "all_disks", "全5枚", "complete set"};
  MadeFile file;
  file.kind = Kind::kSetImage;
  file.stem = pick(kStems, rng);
  file.extension = d88Extension(rng);
  file.detail = "five disks";
  file.bytes = d88build::serialiseImage(disks);
  return file;
}

MadeFile damagedCopy(int row, Harm harm, Rng& rng) {
  using testing_support::Damage;
  Disk disk = setDisk(row, rng);
  std::vector<std::pair<int, int>> candidates = fileSectors(row);
  // A disk with no cut list has no file sectors to aim at. It gets 16 candidates instead, one for
  // each R, each on its own random track from 1 to 79, which leaves the label's track 0 alone.
  if (candidates.empty()) {
    for (int r = 1; r <= 16; ++r) candidates.emplace_back(1 + rng.below(79), r);
  }
  // Stands in the order of the first six Harm values, which index it directly. Truncation and the
  // misread label lie past its end and are handled on their own below.
  static const Damage kDamageOf[] = {Damage::kMarked,    Damage::kMissing, Damage::kShort,
                                     Damage::kDiffering, Damage::kDeleted, Damage::kDuplicate};
  if (static_cast<int>(harm) < static_cast<int>(sizeof kDamageOf / sizeof kDamageOf[0])) {
    // Makes one to four picks. A sector picked twice is damaged once, so four picks may harm fewer
    // than four sectors.
    const int count = 1 + rng.below(4);
    std::set<std::pair<int, int>> damaged;
    for (int k = 0; k < count; ++k) {
      const std::pair<int, int> at =
          candidates[static_cast<std::size_t>(rng.below(static_cast<int>(candidates.size())))];
      if (!damaged.insert(at).second) continue;  // a sector missing twice cannot be erased twice
      testing_support::applyDamage(disk, kDamageOf[static_cast<int>(harm)], at.first, at.second);
    }
  } else if (harm == Harm::kLabel) {
    Sector* label = d88build::findSector(disk, 0, 16);
    // Picks one of the label's 44 characters, at bytes 3 to 46 of the sector.
    const std::size_t at = 3 + static_cast<std::size_t>(rng.below(44));
    label->data[at] = testing_support::misread(label->data[at]);
  }
  MadeFile file;
  file.kind = Kind::kDamagedCopy;
  file.setDisk = row;
  file.stem = letterName(row, rng);
  file.extension = d88Extension(rng);
  file.detail = harmName(harm);
  file.bytes = d88build::serialiseDisk(disk);
  // Truncation harms the file and not the disk, so it waits until the image is serialised. It
  // keeps 30 to 95 percent from the front; multiplying before dividing by 100 stops the fraction
  // from rounding to zero.
  if (harm == Harm::kTruncated) {
    const std::size_t size = file.bytes.size();
    file.bytes.resize(size * static_cast<std::size_t>(30 + rng.below(66)) / 100);
  }
  return file;
}

MadeFile otherDisk(Rng& rng) {
  // 96 files in 100 hold one disk and the rest hold two to four, which all share the geometry
  // chosen next.
  const int count = rng.chance(96) ? 1 : 2 + rng.below(3);
  // A quarter of them single-sided, as the earliest disks were.
  const Geometry& geometry = rng.chance(25) ? kOtherGeometries[2] : k2D;
  std::vector<Disk> disks;
  for (int k = 0; k < count; ++k) disks.push_back(randomDisk(geometry, rng));
  static const char* const kStems[] = {"game", "untitled", "ユーティリティ", "work",    "tool",
                                       "data", "sys",      "ゲーム",         "no name", "copy"};
  MadeFile file;
  file.kind = Kind::kOtherDisk;
  file.stem = pick(kStems, rng);
  file.extension = d88Extension(rng);
  file.detail = count == 1 ? "one disk" : "several disks";
  file.bytes = d88build::serialiseImage(disks);
  return file;
}

MadeFile blankDisk(Rng& rng) {
  MadeFile file;
  file.kind = Kind::kBlankDisk;
  static const char* const kStems[] = {"blank", "new", "empty", "format"};
  file.stem = pick(kStems, rng);
  file.extension = d88Extension(rng);
  if (rng.chance(70)) {
    // Formatted and never written: every byte the format's fill.
    file.detail = "formatted";
    file.bytes = d88build::serialiseDisk(
        formattedDisk(k2D, [](Bytes& data) { std::fill(data.begin(), data.end(), kFormatFill); }));
  } else {
    file.detail = "unformatted";
    // A default Disk has no sectors on any track, so the image describes a disk with nothing to
    // read.
    file.bytes = d88build::serialiseDisk(Disk{});
  }
  return file;
}

MadeFile otherGeometry(Rng& rng) {
  const Geometry& geometry = pick(kOtherGeometries, rng);
  MadeFile file;
  file.kind = Kind::kOtherGeometry;
  static const char* const kStems[] = {"disk", "2hd_disk", "work", "program"};
  file.stem = pick(kStems, rng);
  file.extension = d88Extension(rng);
  file.detail = geometry.name;
  file.bytes = d88build::serialiseDisk(randomDisk(geometry, rng));
  return file;
}

// Dumps an undamaged copy of disk `row`. format runs from 0 to 5 as in dumpFormatName, and the
// extension follows from it instead of being drawn.
MadeFile setDump(int row, int format, Rng& rng) {
  Disk disk = setDisk(row, rng);
  MadeFile file;
  file.kind = Kind::kDump;
  file.setDisk = row;
  file.stem = letterName(row, rng);
  file.detail = dumpFormatName(format);
  switch (format) {
    case 0:
      file.extension = ".2d";
      file.bytes = d88build::rawImage(disk);
      break;
    case 1:
      file.extension = ".imd";
      file.bytes = d88build::imageDisk(d88build::imdTracksOf(disk), "collection");
      break;
    case 2:
    case 3: {
      d88build::Td0Options options;
      // Formats 2 and 3 differ in this flag alone and share the extension.
      options.advanced = format == 3;
      file.extension = ".td0";
      file.bytes = d88build::teleDisk(d88build::td0TracksOf(disk), options);
      break;
    }
    default: {
      fluxbuild::FluxOptions options;
      // Keeps the low 32 bits of one draw, so flux images made one after another get their own
      // seeds yet repeat with the collection's.
      options.seed = static_cast<std::uint32_t>(rng.next());
      file.extension = format == 4 ? ".scp" : ".hfe";
      file.bytes =
          format == 4 ? fluxbuild::writeScp(disk, options) : fluxbuild::writeHfe(disk, options);
      break;
    }
  }
  return file;
}

MadeFile notImage(Rng& rng) {
  MadeFile file;
  file.kind = Kind::kNotImage;
  // Text has two of the five cases, so it comes up twice as often as each of the others.
  switch (rng.below(5)) {
    case 0:
    case 1: {
      static const char* const kStems[] = {"readme", "README", "説明", "memo", "index"};
      static const char* const kLines[] = {
          "Dumped from the original disks.\n", "Disk B has a bad sector on track 13.\n",
          "ディスクBのトラック13に不良セクタあり。\n", "2nd copy, from a friend.\n",
          "Use with a two-drive emulator.\n"};
      file.stem = pick(kStems, rng);
      file.extension = ".txt";
      file.detail = "text";
      const int lines = 1 + rng.below(40);
      for (int k = 0; k < lines; ++k) {
        const std::string line = pick(kLines, rng);
        file.bytes.insert(file.bytes.end(), line.begin(), line.end());
      }
      break;
    }
    case 2: {
      static const char* const kStems[] = {"cover", "label scan", "manual"};
      static const char* const kExtensions[] = {".jpg", ".png", ".pdf", ".bin"};
      file.stem = pick(kStems, rng);
      file.extension = pick(kExtensions, rng);
      file.detail = "random bytes";
      // The size runs from 1 KiB to one byte short of 4 MiB + 1 KiB.
      file.bytes.resize(1024 + static_cast<std::size_t>(rng.below(4 << 20)));
      rng.fill(file.bytes.data(), file.bytes.size());
      break;
    }
    case 3:
      // The size of a raw sector image of the set's geometry, and no disk in it.
      file.stem = "unknown";
      file.extension = ".dat";
      file.detail = "random bytes of a raw image's size";
      // 40 cylinders, 2 heads, 16 sectors and 256 bytes multiply to 327680, the size of k2D's
      // data, so size alone cannot tell this file from a raw dump.
      file.bytes.resize(327680);
      rng.fill(file.bytes.data(), file.bytes.size());
      break;
    default:
      // bytes stays empty, so the file has zero length, even under the extension of a disk image.
      file.stem = "empty";
      static const char* const kExtensions[] = {".d88", ".txt"};
      file.extension = pick(kExtensions, rng);
      file.detail = "empty";
      break;
  }
  return file;
}

}  // namespace collbuild
