/*
 * Turns a finding into text by mutual recursion: worded converts each value through fillValue,
 * which calls worded again for nested findings, then fills the translated pattern. Number lists
 * become runs first and share joinedList with text lists. The language is handed down through
 * every call, and no state is kept between calls.
 */
#include "messages/wording.h"

#include "messages/catalogue.h"
#include "text/pattern_fill.h"

namespace messages {

namespace {

text::FillValue fillValue(const text::FindingValue& value, Language language) {
  using Kind = text::FindingValue::Kind;
  text::FillValue filled;
  switch (value.kind) {
    case Kind::kSigned:
      filled.kind = text::FillValue::Kind::kSigned;
      filled.whole = value.whole;
      break;
    case Kind::kUnsigned:
      filled.kind = text::FillValue::Kind::kUnsigned;
      filled.natural = value.natural;
      break;
    case Kind::kReal:
      filled.kind = text::FillValue::Kind::kReal;
      filled.real = value.real;
      break;
    case Kind::kText: filled.text = value.text; break;
    case Kind::kNumbers: filled.text = numberRanges(value.numbers, language); break;
    case Kind::kList: filled.text = joinedList(value.items, language); break;
    case Kind::kFinding:
      // Only the first nested finding is used; the check keeps front() off an empty container.
      if (!value.nested.empty()) filled.text = worded(value.nested.front(), language);
      break;
    case Kind::kSystemText:
      // Without a nested gloss, the system's own text stands in every language.
      filled.text = language == Language::kEnglish || value.nested.empty()
                        ? value.text
                        : worded(value.nested.front(), language);
      break;
  }
  return filled;
}

}  // namespace

std::string worded(const text::Finding& finding, Language language) {
  // Parts are run together with no separator, so any spacing must come from their own words.
  if (finding.isJoined()) {
    std::string words;
    for (const text::Finding& part : finding.parts()) words += worded(part, language);
    return words;
  }
  if (finding.empty()) return "";
  std::vector<text::FillValue> values;
  values.reserve(finding.values().size());
  for (const text::FindingValue& value : finding.values()) {
    values.push_back(fillValue(value, language));
  }
  // The lookup takes the unfilled English pattern, so filling must come after it.
  return text::fillPattern(inLanguage(language, finding.pattern()), values);
}

std::string numberRanges(const std::vector<std::int32_t>& numbers, Language language) {
  const bool japanese = language == Language::kJapanese;
  std::vector<std::string> runs;
  // For 3, 4, 7, i = 0 takes j to 1 and gives "3..4", then i = 2 gives "7". A repeated number
  // starts a new run.
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    std::string run = std::to_string(numbers[i]);
    if (j != i) run += (japanese ? "\u301C" : "..") + std::to_string(numbers[j]);
    runs.push_back(run);
    i = j + 1;
  }
  return joinedList(runs, language);
}

std::string joinedList(const std::vector<std::string>& parts, Language language) {
  const char* separator = language == Language::kJapanese ? "\u3001" : ", ";
  std::string joined;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // An empty list gives an empty string, and a single part stands without a separator.
    if (k > 0) joined += separator;
    joined += parts[k];
  }
  return joined;
}

}  // namespace messages
