// The Japanese of a text already written in English from the catalogue's
// messages, for the readers' findings: a reader says what it found in English,
// and a report in Japanese turns the text back into the message it was made
// from and fills in the Japanese of that message with the same values.
#ifndef MESSAGES_TRANSLATION_H_
#define MESSAGES_TRANSLATION_H_

#include <cstddef>
#include <string>

#include "messages/language.h"

namespace messages {

constexpr std::size_t kMaxTranslatedLength = 2000;

// `english` in `language`. For Japanese: the Japanese of the message whose
// English it is, or of the printf pattern (a message without msgctxt) it was
// made from, each %s value turned in the same way, the pattern with the most
// fixed text winning; `english` itself when no message made it. Texts longer
// than kMaxTranslatedLength stay as they are.
std::string translated(Language language, const std::string& english);

}  // namespace messages

#endif  // MESSAGES_TRANSLATION_H_
