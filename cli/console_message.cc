/*
 * Words a finding in both languages before writing, and leaves the choice between them to
 * writeMessage, whose result it returns.
 */
#include <cstdio>
#include <string>

#include "cli/console.h"
#include "messages/wording.h"

namespace cli {

bool printFinding(std::FILE* stream, const text::Finding& finding) {
  const std::string english = messages::worded(finding, messages::Language::kEnglish);
  const std::string japanese = messages::worded(finding, messages::Language::kJapanese);
  return writeMessage(stream, english.c_str(), japanese.c_str());
}

}  // namespace cli
