// Findings in the tests: the English a finding is worded in, and gtest's
// printing of a finding as that English.
#ifndef TESTS_FINDING_SUPPORT_H_
#define TESTS_FINDING_SUPPORT_H_

#include <ostream>
#include <string>
#include <vector>

#include "messages/wording.h"
#include "text/finding.h"

namespace testing_support {

inline std::string english(const text::Finding& finding) {
  return messages::worded(finding, messages::Language::kEnglish);
}

inline std::vector<std::string> english(const std::vector<text::Finding>& findings) {
  std::vector<std::string> lines;
  for (const text::Finding& finding : findings) lines.push_back(english(finding));
  return lines;
}

inline std::string japanese(const text::Finding& finding) {
  return messages::worded(finding, messages::Language::kJapanese);
}

}  // namespace testing_support

namespace text {

inline void PrintTo(const Finding& finding, std::ostream* out) {
  *out << "Finding \"" << testing_support::english(finding) << "\"";
}

}  // namespace text

#endif  // TESTS_FINDING_SUPPORT_H_
