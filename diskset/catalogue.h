// The fixed knowledge of the disk set: how each of its five disks is recognised,
// and which files are cut from it.
#ifndef DISKSET_CATALOGUE_H_
#define DISKSET_CATALOGUE_H_

#include <cstdint>
#include <cstdio>

#include "text/finding.h"

namespace diskset {

// One file to cut: the name, where its run of sectors starts, and what of the
// run is written.
struct FileCut {
  const char* name;
  std::int32_t track;
  std::int32_t c;
  std::int32_t h;
  std::int32_t r;
  std::int32_t n;
  std::int32_t skip;    // bytes left out at the start of the run
  std::int32_t length;  // bytes written
};

// One row of a music table: a file of `length` bytes starting at sector R of
// `track`, on cylinder track / 2, head track % 2, N 1. A row whose r is 0 ends
// the table.
struct CutEntry {
  std::int32_t track;
  std::int32_t r;
  std::int32_t length;
};

// What is cut from one disk: its fixed cuts in order, then the rows of at most
// one music table, row j named by formatting namePattern with j.
struct CutList {
  const FileCut* fixedCuts;
  std::int32_t fixedCutCount;
  const CutEntry* musicTable;  // nullptr for none
  const char* namePattern;     // a printf pattern taking one int, e.g. "MUS1%02d"
};

// Calls visit(const FileCut&) for each file of the list in cutting order: its
// fixed cuts, then one cut for each music row, the row's name formatted from the
// pattern. The name is valid during the call only.
template <typename Visit>
void forEachCut(const CutList& list, Visit&& visit) {
  for (std::int32_t i = 0; i < list.fixedCutCount; ++i) visit(list.fixedCuts[i]);
  if (list.musicTable == nullptr) return;
  for (std::int32_t j = 0; list.musicTable[j].r != 0; ++j) {
    const CutEntry& row = list.musicTable[j];
    char name[16];
    std::snprintf(name, sizeof name, list.namePattern, static_cast<int>(j));
    // A music row lies on cylinder track / 2, head track % 2, in sectors of N 1.
    visit(FileCut{name, row.track, row.track >> 1, row.track & 1, row.r, 1, 0, row.length});
  }
}

// Every disk of the set numbers the sectors of each track 1..16; runs are read
// over that range.
constexpr std::int32_t kFirstSector = 1;
constexpr std::int32_t kLastSector = 16;

// The label sector: track 0, C 0, H 0, R 16, N 1, read with at most 256 bytes.
// The label is the 44 bytes at offset 3 of its data.
struct LabelSector {
  std::int32_t track, c, h, r, n, maxBytes;
};
constexpr LabelSector kLabelSector = {0, 0, 0, 16, 1, 256};
constexpr std::int32_t kLabelOffset = 3;
constexpr std::int32_t kLabelLength = 44;

// One row of the recognition table.
struct DiskLabel {
  char letter;             // 'A' to 'E', as the disk is named in messages
  const char* label;       // kLabelLength bytes of ASCII, compared byte for byte
  const char* message;     // printed on recognition
  const CutList* cutList;  // nullptr for a disk with no files
};

extern const DiskLabel kDiskLabels[];
extern const std::int32_t kDiskLabelCount;

// The row whose label stands at kLabelOffset of the label sector's data, or
// nullptr. `bytes` is how much of the sector was read: one too short to hold the
// whole label matches no row.
const DiskLabel* recogniseLabel(const std::uint8_t* sector, std::int32_t bytes);

// A label that misses a row's by a byte or two: a bad dump of that disk, not
// another disk. `at` holds the label bytes that differ, counted from 0.
constexpr std::int32_t kNearMissBytes = 2;
struct LabelNearMiss {
  const DiskLabel* row = nullptr;  // nullptr: no row lies that near
  std::int32_t differing = 0;
  std::int32_t at[kNearMissBytes] = {};
};

// The row the kLabelLength bytes of `label` miss by one or two bytes, when they
// are no row's label.
LabelNearMiss nearMissOf(const std::uint8_t* label);

// "disk 3 has a label one byte off disk D's, at byte 20": disk `disk` of its
// image, whose label is `miss`.
text::Finding nearMissFinding(std::int32_t disk, const LabelNearMiss& miss);

// The buffer shared by the label read and every cut.
constexpr std::int32_t kTransferBufferSize = 0x50000;

}  // namespace diskset

#endif  // DISKSET_CATALOGUE_H_
