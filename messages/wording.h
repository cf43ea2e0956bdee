// A finding in words: the one place a text::Finding becomes text, through the
// catalogue, in the language of whoever reads it.
#ifndef MESSAGES_WORDING_H_
#define MESSAGES_WORDING_H_

#include <string>
#include <vector>

#include "messages/language.h"
#include "text/finding.h"

namespace messages {

// `finding` in `language`: its pattern's translation (the English itself when
// the catalogue has none) filled in with its values, each nested finding worded
// in the same language, Numbers as ranges ("0..4, 6"; 「0〜4、6」), a List
// as a list ("A, B"; 「A、B」), a
// SystemText as the system said it in English and as its gloss otherwise.
std::string worded(const text::Finding& finding, Language language);

// Rising numbers as ranges in `language`: each run of consecutive numbers as
// its first and last.
std::string numberRanges(const std::vector<std::int32_t>& numbers, Language language);

// The parts of a list joined as `language` joins them: ", " in English, 「、」 in
// Japanese.
std::string joinedList(const std::vector<std::string>& parts, Language language);

}  // namespace messages

#endif  // MESSAGES_WORDING_H_
