// The conversion between the programs' UTF-8 names and the system's UTF-16.
#include <gtest/gtest.h>

#include <string>

#include "text/utf16.h"
#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

struct Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

// Names no ANSI code page holds whole: CJK, Hangul, emoji and a CJK character
// beyond the BMP (surrogate pairs), with ASCII and Latin around them.
const Case kCases[] = {
    {"ASCII", "DISK.D88", u"DISK.D88"},
    {"Japanese", "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88",
     u"\u30C7\u30A3\u30B9\u30AF.d88"},
    {"Hangul", "\xEB\x94\x94\xEC\x8A\xA4\xED\x81\xAC", u"\uB514\uC2A4\uD06C"},
    {"Latin", "caf\xC3\xA9", u"caf\u00E9"},
    {"emoji", "\xF0\x9F\x92\xBE disk", u"\U0001F4BE disk"},
    {"CJK beyond the BMP", "\xF0\xA0\x80\x8B", u"\U0002000B"},
    {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"empty", "", u""},
};

TEST(Utf16, EachNameTurnsBothWays) {
  for (const Case& each : kCases) {
    EXPECT_EQ(text::utf16Of(each.utf8), each.utf16) << each.what;
    EXPECT_EQ(text::utf8Of(each.utf16), each.utf8) << each.what;
  }
}

// A UTF-16 unit without its pair (Windows allows such names) leaves in the
// three-byte form of its value and comes back as it was.
TEST(Utf16, ALoneSurrogateComesBack) {
  const std::u16string lone[] = {std::u16string(1, u'\xD83D') + u"x",
                                 u"a" + std::u16string(1, u'\xDC00'),
                                 std::u16string(1, u'\xDC00') + std::u16string(1, u'\xD800')};
  for (const std::u16string& name : lone) {
    const std::string utf8 = text::utf8Of(name);
    EXPECT_EQ(text::utf16Of(utf8), name);
  }
  EXPECT_EQ(text::utf8Of(std::u16string(1, u'\xD83D')), "\xED\xA0\xBD");
}

// Bytes that are no UTF-8 stand as U+FFFD, one for each byte passed over, and
// the characters after them are kept.
TEST(Utf16, BytesThatAreNoUtf8StandAsReplacements) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  } kBad[] = {
      {"Shift_JIS", "\x83\x66\x83\x42.d88", u"\uFFFDf\uFFFDB.d88"},
      {"cut short", "a\xE3\x83", u"a\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80z", u"\uFFFD\uFFFD\uFFFD\uFFFDz"},
      {"a lone continuation", "\x80x", u"\uFFFDx"},
  };
  for (const auto& each : kBad) EXPECT_EQ(text::utf16Of(each.utf8), each.utf16) << each.what;
}

#if defined(_WIN32)
// The system's own conversion agrees on every well-formed name.
TEST(Utf16, AgreesWithTheSystem) {
  for (const Case& each : kCases) {
    if (each.utf8.empty()) continue;
    const int size = static_cast<int>(each.utf8.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, each.utf8.data(), size, nullptr, 0);
    std::wstring system(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, each.utf8.data(), size, &system[0], length);
    EXPECT_EQ(text::wideOf(each.utf8), system) << each.what;
    EXPECT_EQ(text::utf8Of(system.c_str()), each.utf8) << each.what;
  }
}
#endif

}  // namespace
