// The language of the user, read from the locale variables as GNU programs read
// them, and the catalogue's table of the programs' messages.
#include "messages/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/catalogue.h"

namespace {

using messages::Language;

// Each row holds the five arguments of languageOf, passed as plain values, so the test leaves the
// process environment alone. A null means unset, and an empty string counts the same: "" then
// "ja_JP.UTF-8" then "C" gives Japanese, because the second value is reached before the third.
TEST(LanguageOf, FollowsTheLocaleVariablesInTheirOrder) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    // A colon-separated list of preferences that outranks a locale, except C or POSIX:
    // "de_DE.UTF-8" with "ja:en" gives Japanese, "POSIX" with "ja" English. Empty and unsupported
    // entries are passed over, and with "fr:de" the locale decides.
    const char* language;
    // Counts when the other four are null; a lang of "C" already shuts it out.
    const char* system;
    Language expected;
  };
  const Language en = Language::kEnglish;
  const Language ja = Language::kJapanese;
  // clang-format off
  const Case cases[] = {
    {nullptr,        nullptr,       nullptr,        nullptr,     nullptr, en},
    {nullptr,        nullptr,       "ja_JP.UTF-8",  nullptr,     nullptr, ja},
    {nullptr,        nullptr,       "ja",           nullptr,     nullptr, ja},
    {nullptr,        nullptr,       "ja_JP.eucJP@x", nullptr,    nullptr, ja},
    {nullptr,        nullptr,       "jv_ID",        nullptr,     nullptr, en},
    {"C",            "ja_JP.UTF-8", "ja_JP.UTF-8",  nullptr,     nullptr, en},
    {"",             "ja_JP.UTF-8", "C",            nullptr,     nullptr, ja},
    {nullptr,        "",            "ja_JP.UTF-8",  nullptr,     nullptr, ja},
    {nullptr,        "en_GB.UTF-8", "ja_JP.UTF-8",  nullptr,     nullptr, en},
    {"POSIX",        nullptr,       nullptr,        "ja",        nullptr, en},
    {"C.UTF-8",      nullptr,       nullptr,        "ja",        nullptr, en},
    {nullptr,        nullptr,       "de_DE.UTF-8",  "ja:en",     nullptr, ja},
    {nullptr,        nullptr,       "ja_JP.UTF-8",  "en_US:ja",  nullptr, en},
    {nullptr,        nullptr,       "ja_JP.UTF-8",  "fr:de",     nullptr, ja},
    {nullptr,        nullptr,       "de_DE.UTF-8",  "::ja_JP",   nullptr, ja},
    {nullptr,        nullptr,       nullptr,        nullptr,     "ja",    ja},
    {nullptr,        nullptr,       "C",            nullptr,     "ja",    en},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A null pointer must not be made into a std::string, hence the "-" for it.
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") +
                 " " + (c.lang ? c.lang : "-") + " " + (c.language ? c.language : "-") + " " +
                 (c.system ? c.system : "-"));
    EXPECT_EQ(messages::languageOf(c.lcAll, c.lcMessages, c.lang, c.language, c.system),
              c.expected);
  }
}

// English reports into a file stay plain ASCII, so every English message is.
TEST(Catalogue, EachMessageHasAsciiEnglishAndAJapanese) {
  // With an empty table the loop would pass without checking a thing.
  ASSERT_GT(messages::kCatalogueSize, 0u);
  for (std::size_t i = 0; i < messages::kCatalogueSize; ++i) {
    const messages::Message& message = messages::kCatalogue[i];
    SCOPED_TRACE(message.english);
    for (const char* ch = message.english; *ch != '\0'; ++ch) {
      // Where char is signed, a byte from 0x80 up is negative and would pass the comparison
      // without the cast.
      EXPECT_LT(static_cast<unsigned char>(*ch), 0x80u);
    }
    // Has to end the test, since strcmp may not be given a null.
    ASSERT_NE(message.japanese, nullptr);
    EXPECT_NE(std::strcmp(message.japanese, ""), 0);
    // Catches an entry whose English was copied and left untranslated.
    EXPECT_NE(std::strcmp(message.japanese, message.english), 0);
  }
}

// The key is the whole context: "d88cut" is the beginning of one and still finds nothing.
TEST(Catalogue, FindsAMessageByItsContextOnly) {
  for (const char* context : {"d88cut --help", "d88info --help", "d88merge --help"}) {
    const messages::Message* help = messages::findMessage(context);
    ASSERT_NE(help, nullptr) << context;
    // For "d88cut --help" the space is at 6, which leaves "d88cut", so the help has to begin with
    // "Usage: d88cut ".
    const std::string program = std::string(context).substr(0, std::string(context).find(' '));
    EXPECT_EQ(std::string(help->english).rfind("Usage: " + program + " ", 0), 0u) << context;
  }
  EXPECT_EQ(messages::findMessage("d88cut"), nullptr);
  EXPECT_EQ(messages::findMessage("page.html.title"), nullptr);
  EXPECT_EQ(messages::japaneseOf("no such message"), nullptr);
}

}  // namespace
