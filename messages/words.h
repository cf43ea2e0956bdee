// The catalogue's messages in one language, as a report strings them together.
#ifndef MESSAGES_WORDS_H_
#define MESSAGES_WORDS_H_

#include <cstdint>
#include <string>

#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/translation.h"
#include "text/format.h"

namespace messages {

class Words {
 public:
  explicit Words(Language language) : language_(language) {}

  Language language() const { return language_; }

  // The message `english` (one without msgctxt) in the language.
  const char* said(const char* english) const { return inLanguage(language_, english); }

  // The message `english`, a printf pattern, filled in with `values`; the
  // catalogue check holds each translation to the English's conversions.
  template <typename... Values>
  std::string told(const char* english, Values... values) const {
    return text::format(said(english), values...);
  }

  // `one` or `many`, patterns of one %lld, filled in with `count`.
  std::string counted(std::int64_t count, const char* one, const char* many) const {
    return told(count == 1 ? one : many, static_cast<long long>(count));
  }

  // A reader's finding, in English as it said it, in the language.
  std::string finding(const std::string& english) const { return translated(language_, english); }

 private:
  Language language_;
};

}  // namespace messages

#endif  // MESSAGES_WORDS_H_
