// A reader's finding, written in English from the catalogue's patterns, turned
// into Japanese for a report.
#include <gtest/gtest.h>

#include <string>

#include "messages/catalogue.h"
#include "messages/translation.h"

namespace {

using messages::Language;
using messages::translated;

std::string japanese(const std::string& english) {
  return translated(Language::kJapanese, english);
}

TEST(Translation, EnglishStaysByteForByte) {
  for (const char* text : {"the file ends inside the header",
                           "track record 3: mode 9 is none of 0..5", "anything at all"}) {
    EXPECT_EQ(translated(Language::kEnglish, text), text);
  }
}

TEST(Translation, AFixedMessageTakesItsJapanese) {
  EXPECT_EQ(japanese("the file ends inside the header"),
            messages::japaneseOf("the file ends inside the header"));
}

TEST(Translation, APatternsValuesCarryOverAndItsTextValuesAreTurnedToo) {
  struct Case {
    const char* english;
    const char* japanese;
  };
  // clang-format off
  const Case cases[] = {
    // a number
    {"the decompressed data would pass 4194304 bytes",
     "展開したデータが 4194304 バイトを超えます"},
    // a text value that is itself a message, and a number after it
    {"the file ends inside a sector header at track record 12",
     "セクターヘッダー（トラックレコード 12）の途中でファイルが終わります"},
    // a pattern around a pattern
    {"track record 3: mode 9 is none of 0..5",
     "トラックレコード 3: モード 9 は 0〜5 のどれでもありません"},
    // a value no message makes stays as it is
    {"the stream ended with result 7", "ストリームが結果 7 で終わりました"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(japanese(c.english), c.japanese);
  }
}

TEST(Translation, TextNoMessageMadeStaysAsItIs) {
  for (const char* text : {"", "plain words of no message", "track record x: y",
                           "the decompressed data would pass many bytes"}) {
    EXPECT_EQ(japanese(text), text);
  }
}

TEST(Translation, ATextOfManySeparatorsIsMatchedInBoundedSteps) {
  std::string text = "the file ends inside ";
  while (text.size() < messages::kMaxTranslatedLength - 40) text += "ab, cd (ef): ";
  text += " at track record 1";
  // Not made from a message (its %s holds English words), so left as it is.
  EXPECT_EQ(japanese(text), text);
}

TEST(Translation, AnOverlongTextIsLeftAlone) {
  const std::string text = "track record 1: " + std::string(messages::kMaxTranslatedLength, 'a');
  EXPECT_EQ(japanese(text), text);
}

}  // namespace
