// The catalogue's messages in one language, as a report strings them together.
#ifndef MESSAGES_WORDS_H_
#define MESSAGES_WORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/wording.h"
#include "text/finding.h"

namespace messages {

class Words {
 public:
  explicit Words(Language language) : language_(language) {}

  Language language() const { return language_; }

  // The message `english` (one without msgctxt) in the language.
  const char* said(const char* english) const { return inLanguage(language_, english); }

  // The message `english`, a printf pattern, filled in with `values` (numbers,
  // texts, Numbers, nested findings); the catalogue check holds each
  // translation to the English's values and their types.
  template <typename... Values>
  std::string told(const char* english, const Values&... values) const {
    return worded(text::Finding(english, values...), language_);
  }

  // `one` or `many`, patterns of one %lld, filled in with `count`.
  std::string counted(std::int64_t count, const char* one, const char* many) const {
    return told(count == 1 ? one : many, static_cast<long long>(count));
  }

  // A finding in the language.
  std::string finding(const text::Finding& found) const { return worded(found, language_); }

  // Rising numbers as ranges, and a list, as the language writes them.
  std::string ranges(const std::vector<std::int32_t>& numbers) const {
    return numberRanges(numbers, language_);
  }
  std::string list(const std::vector<std::string>& parts) const {
    return joinedList(parts, language_);
  }

 private:
  Language language_;
};

}  // namespace messages

#endif  // MESSAGES_WORDS_H_
