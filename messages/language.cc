/*
 * Picks English or Japanese from the locale variables and keeps the choice for the process.
 * languageOf decides from its arguments alone; processLanguage feeds it the environment once and
 * holds the result, which setUserLanguage overwrites in place.
 */
#include "messages/language.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace messages {

namespace {

bool isSet(const char* value) { return value != nullptr && value[0] != '\0'; }

// The language part of a locale name: "ja" of "ja_JP.UTF-8" and "ja@x".
std::string languagePart(const std::string& name) {
  return name.substr(0, name.find_first_of("_.@"));
}

}  // namespace

Language languageOf(const char* lcAll, const char* lcMessages, const char* lang,
                    const char* language, const char* system) {
  const char* locale = isSet(lcAll)        ? lcAll
                       : isSet(lcMessages) ? lcMessages
                       : isSet(lang)       ? lang
                                           : system;
  // languagePart catches "C.UTF-8" too. Returning here leaves LANGUAGE without effect in such a
  // locale.
  if (!isSet(locale) || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
      languagePart(locale) == "C") {
    return Language::kEnglish;
  }
  if (isSet(language)) {
    const std::string list = language;
    std::size_t start = 0;
    // Entries in other languages are passed over: "fr:ja" skips "fr", goes on at 3 and gives
    // Japanese. The last entry sets start past the size, which ends the loop.
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      const std::string entry = languagePart(list.substr(start, end - start));
      if (entry == "ja") return Language::kJapanese;
      if (entry == "en") return Language::kEnglish;
      start = end + 1;
    }
  }
  return languagePart(locale) == "ja" ? Language::kJapanese : Language::kEnglish;
}

namespace {

Language& processLanguage() {
  static Language language =
      languageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                 std::getenv("LANGUAGE"), systemLanguage());
  return language;
}

}  // namespace

Language userLanguage() { return processLanguage(); }

void setUserLanguage(Language language) { processLanguage() = language; }

}  // namespace messages
