/*
 * Checks how a disk is recognised by the label in one of its sectors, and that the files to be cut
 * from each known disk fit the transfer buffer. The label tests build a sector around a known
 * label and expect the address of its row in kDiskLabels, or null after the slightest change.
 */
#include "diskset/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace {

using diskset::kDiskLabels;
using diskset::recogniseLabel;

std::string sectorWith(const char* label) {
  std::string sector(256, '\x5A');
  // The label is 44 bytes from offset 3, copied without its terminator, so filler follows it
  // directly.
  std::memcpy(&sector[3], label, 44);
  return sector;
}

// Points into the string, so the string has to outlive its use.
const std::uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(Catalogue, RecognisesEachLabelInItsRow) {
  ASSERT_EQ(diskset::kDiskLabelCount, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing_support::kLabels[i]);
    ASSERT_EQ(std::strlen(kDiskLabels[i].label), 44u);
    const std::string sector = sectorWith(testing_support::kLabels[i]);
    EXPECT_EQ(recogniseLabel(bytes(sector), 256), &kDiskLabels[i]);
    // 3 + 44 = 47 bytes are the least that hold the whole label.
    EXPECT_EQ(recogniseLabel(bytes(sector), 47), &kDiskLabels[i]);
    EXPECT_EQ(recogniseLabel(bytes(sector), 46), nullptr) << "label cut short";
    EXPECT_EQ(recogniseLabel(bytes(sector), 0), nullptr);
    // The row's letter is the one its message names.
    EXPECT_EQ(kDiskLabels[i].letter, "ABCDE"[i]);
    EXPECT_EQ(std::string(kDiskLabels[i].message, 7), std::string("Disk ") + "ABCDE"[i] + " ");
  }
  EXPECT_NE(kDiskLabels[0].cutList, nullptr);
  EXPECT_EQ(kDiskLabels[4].cutList, nullptr) << "the user disk has no files";
}

TEST(Catalogue, AnyOneByteOffMatchesNoRow) {
  for (int i = 0; i < 5; ++i) {
    for (int at = 0; at < 44; ++at) {
      std::string sector = sectorWith(testing_support::kLabels[i]);
      sector[3 + static_cast<std::size_t>(at)] ^= 0x01;
      ASSERT_EQ(recogniseLabel(bytes(sector), 256), nullptr) << "row " << i << " byte " << at;
    }
    std::string shifted = sectorWith(testing_support::kLabels[i]);
    // The right text one byte too late: the label counts only at offset 3.
    shifted.insert(shifted.begin() + 3, ' ');
    EXPECT_EQ(recogniseLabel(bytes(shifted), 256), nullptr);
  }
}

TEST(Catalogue, EveryCutFitsTheTransferBuffer) {
  int files = 0;
  for (int i = 0; i < diskset::kDiskLabelCount; ++i) {
    const diskset::CutList* list = kDiskLabels[i].cutList;
    if (list == nullptr) continue;
    diskset::forEachCut(*list, [&](const diskset::FileCut& cut) {
      EXPECT_GT(cut.length, 0) << cut.name;
      // The skipped bytes take up room in the buffer too.
      EXPECT_LE(cut.skip + cut.length, diskset::kTransferBufferSize) << cut.name;
      ++files;
    });
  }
  // Shows that the callback ran at all.
  EXPECT_EQ(files, 39);
  EXPECT_EQ(diskset::kTransferBufferSize, 327680);
}

}  // namespace
