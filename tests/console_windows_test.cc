// The conversion a Windows console is written with, and the bytes a redirected
// stream gets.
#include "cli/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cutting/cutter.h"
#include "diskset/catalogue.h"
#include "tests/test_support.h"

namespace {

// The texts as the console must show them, typed here as text.
const std::wstring kRecognisedWide[5] = {
    L"Disk A (オープニングディスク)を認識しました.\n",
    L"Disk B (シナリオディスク1)を認識しました.\n",
    L"Disk C (シナリオディスク2)を認識しました.\n",
    L"Disk D (メイキングディスク)を認識しました.\n",
    L"Disk E (ユーザーディスク)を認識しました.\n",
};

TEST(ShiftJisToWide, GivesTheTextsAsUtf16) {
  std::wstring out;
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(cli::shiftJisToWide(diskset::kDiskLabels[row].message, &out));
    EXPECT_TRUE(out == kRecognisedWide[row]);
  }
  ASSERT_TRUE(cli::shiftJisToWide(cutting::kOpenFailedMessage, &out));
  EXPECT_TRUE(out == L"ファイルをオープンできません.\n");
}

TEST(ShiftJisToWide, RefusesTextThatIsNotShiftJis) {
  std::wstring out = L"left over";
  EXPECT_FALSE(cli::shiftJisToWide("Disk \x83", &out));
  EXPECT_TRUE(out.empty());
}

TEST(WriteShiftJis, IntoAFileWritesTheBytesWithCrLf) {
  testing_support::ScopedTempDir scratch;
  const std::string path = scratch.file("out.txt");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(cli::writeShiftJis(file, diskset::kDiskLabels[1].message));
  std::fclose(file);
  EXPECT_EQ(testing_support::readText(path),
            testing_support::console(diskset::kDiskLabels[1].message));
}

}  // namespace
