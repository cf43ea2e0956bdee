// A finding filled in and worded: positional values, widths by display
// columns, nested findings, number ranges and system texts in each language.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "messages/wording.h"
#include "text/finding.h"
#include "text/pattern_fill.h"

namespace {

using messages::Language;
using text::ConversionType;
using text::FillValue;
using text::Finding;

// Serves %d, %lld, %X and %c alike: each takes its value from the one long long.
FillValue whole(long long n) {
  FillValue value;
  value.kind = FillValue::Kind::kSigned;
  value.whole = n;
  return value;
}

// Sets no kind, so it relies on a new FillValue being text by default.
FillValue textValue(const std::string& s) {
  FillValue value;
  value.text = s;
  return value;
}

FillValue real(double d) {
  FillValue value;
  value.kind = FillValue::Kind::kReal;
  value.real = d;
  return value;
}

// One pattern with its values and the text they must give. The name becomes part of the gtest test
// name, so it must be unique and hold only letters, digits and underscores.
struct FillCase {
  const char* name;
  const char* pattern;
  std::vector<FillValue> values;
  std::string expected;
};

// Found by gtest through argument-dependent lookup, so a failing case is shown by its name and not
// as a dump of the struct's bytes.
void PrintTo(const FillCase& fill, std::ostream* out) { *out << fill.name; }

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FillsAsPrintfWould) {
  EXPECT_EQ(text::fillPattern(GetParam().pattern, GetParam().values), GetParam().expected);
}

// Widths count display columns, not bytes: the two wide characters in "[%-8s]" are 6 bytes but 4
// columns, so 4 spaces follow where printf would add 2. A conversion without a value stays in the
// text as written, and an unknown one uses up no value: in "%q %d" the 1 still goes to %d.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FillTest,
    testing::Values(
        FillCase{
            "in_turn", "%d of %lld: %s", {whole(3), whole(16), textValue("ok")}, "3 of 16: ok"},
        FillCase{"positional", "%2$s then %1$d", {whole(7), textValue("x")}, "x then 7"},
        FillCase{"one_value_twice", "%1$d and %1$d", {whole(5)}, "5 and 5"},
        FillCase{"percent", "100%% of %d", {whole(4)}, "100% of 4"},
        FillCase{"widths",
                 "[%-7s|%6d|%02X]",
                 {textValue("ADPCM"), whole(512), whole(0xE)},
                 "[ADPCM  |   512|0E]"},
        FillCase{"wide_text_pads_by_columns",
                 "[%-8s]",
                 {textValue("\xE5\x90\x8D\xE5\x89\x8D")},
                 "[\xE5\x90\x8D\xE5\x89\x8D    ]"},
        FillCase{"real", "%.1f rpm", {real(300.04)}, "300.0 rpm"},
        FillCase{"character", "Disk %c", {whole('B')}, "Disk B"},
        FillCase{"missing_value_stays", "%d and %d", {whole(1)}, "1 and %d"},
        FillCase{"number_for_text", "%s", {whole(-2)}, "-2"},
        FillCase{"unknown_conversion_stays", "%q %d", {whole(1)}, "%q 1"}),
    [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Types come in the order of the value numbers, not of their places in the pattern: %2$s stands
// first, yet the integer of value 1 leads the list. A value named twice counts once if both uses
// agree on its type.
TEST(ConversionTypes, NamesEachValueOnce) {
  std::vector<ConversionType> types;
  ASSERT_TRUE(text::conversionTypes("%2$s %1$lld %2$s", &types));
  EXPECT_EQ(types, (std::vector<ConversionType>{ConversionType::kInteger, ConversionType::kText}));
  EXPECT_FALSE(text::conversionTypes("%2$s %s", &types));    // mixed
  EXPECT_FALSE(text::conversionTypes("%2$s", &types));       // value 1 never named
  EXPECT_FALSE(text::conversionTypes("%1$s %1$d", &types));  // two types for one value
}

TEST(DisplayWidth, CountsWideCharactersTwice) {
  EXPECT_EQ(text::displayWidth("ADPCM"), 5u);
  // Four characters of three bytes each, at two columns apiece: 8, not 12.
  EXPECT_EQ(text::displayWidth("\xE3\x82\xBB\xE3\x82\xAF\xE3\x82\xBF\xE3\x83\xBC"),
            8u);                                      // セクター
  EXPECT_EQ(text::displayWidth("\xEF\xBD\xB1"), 1u);  // half-width katakana
  EXPECT_EQ(text::displayWidth("\xFF\x41"), 2u);      // a stray byte counts once
}

// The inner finding is passed as a value and worded only when the outer one is, so both come out
// in the language asked for.
TEST(Wording, NestedFindingsAndRangesFollowTheLanguage) {
  const Finding finding("track record %d: %s", 4,
                        Finding("cylinder %d lies past the %d tracks of a D88 disk", 90, 164));
  EXPECT_EQ(messages::worded(finding, Language::kEnglish),
            "track record 4: cylinder 90 lies past the 164 tracks of a D88 disk");
  const std::string japanese = messages::worded(finding, Language::kJapanese);
  EXPECT_NE(japanese.find("90"), std::string::npos);
  // An inner finding left in English would still hold this word.
  EXPECT_EQ(japanese.find("cylinder"), std::string::npos) << japanese;

  const std::vector<std::int32_t> numbers = {0, 1, 2, 5, 7, 8};
  // Two neighbours are enough for a range: 7 and 8 become "7..8", while 5 stands alone.
  EXPECT_EQ(messages::numberRanges(numbers, Language::kEnglish), "0..2, 5, 7..8");
  // The literal is split after each escape because a hex escape takes in every hex digit that
  // follows: "\x9C" directly before "2" would be read as one overlong escape.
  EXPECT_EQ(messages::numberRanges(numbers, Language::kJapanese),
            "0\xE3\x80\x9C"
            "2\xE3\x80\x81"
            "5\xE3\x80\x81"
            "7\xE3\x80\x9C"
            "8");
}

// The values are given in the English order, 3 before 164, and the Japanese sentence names them
// the other way round. Its pattern must therefore pick values by number, or the two counts would
// change places.
TEST(Wording, PositionalTranslationPutsEachValueInItsSlot) {
  const Finding finding(
      "%d empty track records past the %d tracks of a D88 disk passed over (cylinders %s)", 3, 164,
      text::Numbers{{90, 91, 95}});
  EXPECT_EQ(messages::worded(finding, Language::kEnglish),
            "3 empty track records past the 164 tracks of a D88 disk passed over (cylinders "
            "90..91, 95)");
  const std::string japanese = messages::worded(finding, Language::kJapanese);
  // A missing "164" fails here too, since npos is less than no position.
  EXPECT_LT(japanese.find("164"), japanese.find("3 "));
  EXPECT_NE(japanese.find("90\xE3\x80\x9C"
                          "91\xE3\x80\x81"
                          "95"),
            std::string::npos)
      << japanese;
}

// systemText pairs a text from outside the program with a finding that says the same. English
// shows the text itself, Japanese the finding.
TEST(Wording, SystemTextIsEnglishOnlyInEnglish) {
  const Finding finding("the entry cannot be read (%s); passed over",
                        text::systemText("Truncated LHa file body", Finding("cut short")));
  EXPECT_EQ(messages::worded(finding, Language::kEnglish),
            "the entry cannot be read (Truncated LHa file body); passed over");
  // (No catalogue entry has these patterns: the Japanese is the English pattern
  // filled with the gloss.)
  EXPECT_EQ(messages::worded(finding, Language::kJapanese),
            "the entry cannot be read (cut short); passed over");
}

// Adding an empty finding puts nothing between its neighbours, and parts are joined without a
// separator, so the second part brings its own "; ".
TEST(Finding, JoinedPartsAreWordedInTurn) {
  Finding line("%d each", 16);
  line += Finding();
  line += Finding("; no checksum");
  EXPECT_TRUE(line.isJoined());
  EXPECT_EQ(messages::worded(line, Language::kEnglish), "16 each; no checksum");
  EXPECT_TRUE(Finding().empty());
  EXPECT_EQ(messages::worded(Finding(), Language::kJapanese), "");
  // Equality takes in the values as well as the pattern: 16 and 15 in the same pattern differ.
  EXPECT_EQ(Finding("%d each", 16), Finding("%d each", 16));
  EXPECT_NE(Finding("%d each", 16), Finding("%d each", 15));
}

}  // namespace
