/*
 * Recognises the disks of the set by label and lists the files cut from them. A label row points
 * to its cut list, which joins fixed cuts and a music table, or to none for a disk without files.
 * A label is first compared exactly; one that matches no row can then be measured against every
 * row for a near miss, which is finally put into words.
 */
#include "diskset/catalogue.h"

#include <cstring>

namespace diskset {

namespace {

// clang-format off
const FileCut kFileCutsA[] = {
  // name      track   C  H   R  N  skip  length
  {"DRIVER",       5,  2, 1,  1, 1,    0, 0x0C00},
  {"ADPCM",       31, 15, 1,  1, 1,    0, 0xE000},
};

// Lengths here are whole sectors of 256 bytes (N 1): EFFECT's 0x0300 bytes fill R 11 to 13, so
// ADPCM2 starts at R 14 of the same track.
const FileCut kFileCutsB[] = {
  {"EFFECT",      27, 13, 1, 11, 1,    0, 0x0300},
  {"ADPCM2",      27, 13, 1, 14, 1,    0, 0x0300},
  {"NEWS",        50, 25, 0,  1, 1,    0, 0x2400},
};

// A row's place gives its file number, so inserting or reordering rows renames files; the first is
// MUS100. A run may cross tracks: 2048 bytes from track 46, R 11 take six sectors there and two on
// track 47, where the next row starts at R 3. The R 0 row must stay last.
const CutEntry kMusicTableA[] = {
  // track   R  length
  {44, 11, 1280}, {45,  1, 1024}, {45,  5, 1024}, {45,  9,  512},
  {45, 11,  768}, {45, 14,  768}, {46,  1,  768}, {46,  4, 1792},
  {46, 11, 2048}, {47,  3,  768}, {47,  6, 2304}, {48,  1,  256},
  {48,  2,  512}, {48,  4, 1280},
  { 0,  0,    0},
};

const CutEntry kMusicTableB[] = {
  { 5, 13,  512}, { 7,  6, 1024}, {26,  4,  768}, {26,  7, 1280},
  {26, 12,  768}, {26, 15, 1024}, {27,  3,  512}, {27,  5,  768},
  {27,  8, 1536},
  { 0,  0,    0},
};

const CutEntry kMusicTableC[] = {
  { 5, 13,  512}, { 6,  1,  768}, { 6,  4,  768}, { 6,  7,  512},
  { 6,  9, 1024}, { 6, 13, 1024}, { 7,  1, 1280}, { 7,  6, 1280},
  { 7, 10, 1280},
  { 0,  0,    0},
};

const CutEntry kMusicTableD[] = {
  { 4, 11, 1536}, { 5, 13,  512},
  { 0,  0,    0},
};

// The count is written by hand and must equal the length of the fixed-cut array, since the walk
// over it trusts this number.
const CutList kCutListA = {kFileCutsA, 2, kMusicTableA, "MUS1%02d"};
const CutList kCutListB = {kFileCutsB, 3, kMusicTableB, "MUS2%02d"};
const CutList kCutListC = {nullptr,     0, kMusicTableC, "MUS3%02d"};
const CutList kCutListD = {nullptr,     0, kMusicTableD, "MUS4%02d"};
// clang-format on

}  // namespace

// The messages are Shift_JIS bytes, written out so that no source or execution
// character set can change them.
const DiskLabel kDiskLabels[] = {
    {'A', "OPENING DISK*Quorvinta 2     ******* Ver 0.1",
     // "Disk A (オープニングディスク)を認識しました.\n"
     "Disk A (\x83\x49\x81\x5B\x83\x76\x83\x6A\x83\x93\x83\x4F\x83\x66\x83\x42\x83\x58"
     "\x83\x4E)\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
     &kCutListA},
    {'B', "MAIN DISK ***Quorvinta 2     ******* Ver 0.1",
     // "Disk B (シナリオディスク1)を認識しました.\n"
     "Disk B (\x83\x56\x83\x69\x83\x8A\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4E"
     "1)\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
     &kCutListB},
    {'C', "CAMP DISK ***Quorvinta 2     ******* Ver 0.1",
     // "Disk C (シナリオディスク2)を認識しました.\n"
     "Disk C (\x83\x56\x83\x69\x83\x8A\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4E"
     "2)\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
     &kCutListC},
    {'D', "MAKING DISK**Quorvinta 2     ******* Ver 0.1",
     // "Disk D (メイキングディスク)を認識しました.\n"
     "Disk D (\x83\x81\x83\x43\x83\x4C\x83\x93\x83\x4F\x83\x66\x83\x42\x83\x58\x83\x4E"
     ")\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
     &kCutListD},
    {'E', "USER DISK ***Quorvinta 2     ******* Ver 0.1",
     // "Disk E (ユーザーディスク)を認識しました.\n"
     "Disk E (\x83\x86\x81\x5B\x83\x55\x81\x5B\x83\x66\x83\x42\x83\x58\x83\x4E"
     ")\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
     nullptr},
};
const std::int32_t kDiskLabelCount = sizeof(kDiskLabels) / sizeof(kDiskLabels[0]);

const DiskLabel* recogniseLabel(const std::uint8_t* sector, std::int32_t bytes) {
  // At least 3 + 44 = 47 bytes must have been read, or the comparison would take in bytes this
  // sector never delivered.
  if (bytes < kLabelOffset + kLabelLength) return nullptr;
  for (std::int32_t i = 0; i < kDiskLabelCount; ++i) {
    if (std::memcmp(sector + kLabelOffset, kDiskLabels[i].label, kLabelLength) == 0) {
      return &kDiskLabels[i];
    }
  }
  return nullptr;
}

LabelNearMiss nearMissOf(const std::uint8_t* label) {
  LabelNearMiss nearest;
  for (std::int32_t i = 0; i < kDiskLabelCount; ++i) {
    LabelNearMiss miss;
    miss.row = &kDiskLabels[i];
    // Stops at the third difference, so a count of 3 means only "too far", not the true distance.
    for (std::int32_t k = 0; k < kLabelLength && miss.differing <= kNearMissBytes; ++k) {
      if (label[k] == static_cast<std::uint8_t>(kDiskLabels[i].label[k])) continue;
      if (miss.differing < kNearMissBytes) miss.at[miss.differing] = k;
      ++miss.differing;
    }
    // An exact match discards any near miss already found in an earlier row.
    if (miss.differing == 0) return LabelNearMiss();
    // Strictly fewer differences are needed to replace the nearest, so a tie keeps the earlier
    // row.
    if (miss.differing <= kNearMissBytes &&
        (nearest.row == nullptr || miss.differing < nearest.differing)) {
      nearest = miss;
    }
  }
  return nearest;
}

text::Finding nearMissFinding(std::int32_t disk, const LabelNearMiss& miss) {
  if (miss.row == nullptr) return text::Finding();
  const int index = static_cast<int>(disk);
  if (miss.differing == 1) {
    return text::Finding("disk %d has a label one byte off disk %c's, at byte %d", index,
                         miss.row->letter, static_cast<int>(miss.at[0]));
  }
  return text::Finding("disk %d has a label two bytes off disk %c's, at bytes %d and %d", index,
                       miss.row->letter, static_cast<int>(miss.at[0]),
                       static_cast<int>(miss.at[1]));
}

}  // namespace diskset
