/*
 * Fills a printf pattern with one set of arguments in English and, where the catalogue has a
 * translation, in Japanese, and leaves the choice between the two to writeMessage.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "cli/console.h"
#include "messages/catalogue.h"

namespace cli {

namespace {

std::string formatted(const char* pattern, std::va_list arguments) {
  std::va_list again;
  // The measuring pass below uses up `arguments`, so the writing pass reads a copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
  std::string text;
  if (length > 0) {
    // Room for the NUL that vsnprintf adds, cut off again below: "abc" takes 4, then 3.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), pattern, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace

bool printMessage(std::FILE* stream, const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::va_list forJapanese;
  va_copy(forJapanese, arguments);
  const std::string english = formatted(pattern, arguments);
  // The catalogue check holds each translation to the English's conversions.
  const char* japanesePattern = messages::japaneseOf(pattern);
  const std::string japanese =
      japanesePattern != nullptr ? formatted(japanesePattern, forJapanese) : std::string();
  va_end(forJapanese);
  va_end(arguments);
  // Null, not an empty string, tells writeMessage that there is no Japanese.
  return writeMessage(stream, english.c_str(),
                      japanesePattern != nullptr ? japanese.c_str() : nullptr);
}

const char* japaneseOr(const char* english) {
  const char* japanese = messages::japaneseOf(english);
  return japanese != nullptr ? japanese : english;
}

}  // namespace cli
