/*
 * Searches the catalogue by a linear scan in which the first match wins. Messages with a context
 * are found by it alone, those without by their exact English.
 */
#include <cstring>

#include "messages/catalogue.h"

namespace messages {

const Message* findMessage(const char* context) {
  for (std::size_t i = 0; i < kCatalogueSize; ++i) {
    const Message& message = kCatalogue[i];
    if (message.context != nullptr && std::strcmp(message.context, context) == 0) return &message;
  }
  return nullptr;
}

const Message& messageFor(const char* context) {
  // Static, since callers get a reference to it. Its Japanese is null, while its English is an
  // empty string.
  static const Message kEmpty = {nullptr, "", nullptr};
  const Message* message = findMessage(context);
  return message != nullptr ? *message : kEmpty;
}

const char* japaneseOf(const char* english) {
  for (std::size_t i = 0; i < kCatalogueSize; ++i) {
    const Message& message = kCatalogue[i];
    if (message.context == nullptr && std::strcmp(message.english, english) == 0) {
      return message.japanese;
    }
  }
  return nullptr;
}

const char* inLanguage(Language language, const char* english) {
  const char* japanese = language == Language::kJapanese ? japaneseOf(english) : nullptr;
  return japanese != nullptr ? japanese : english;
}

}  // namespace messages
