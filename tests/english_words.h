// The English words of ours, and the Latin letters, left in a Japanese text,
// for the language tests.
#ifndef TESTS_ENGLISH_WORDS_H_
#define TESTS_ENGLISH_WORDS_H_

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The English words left in `report`: lowercase words outside quotes, `name`
// at the start of a line and the names of formats and units aside.
inline std::vector<std::string> englishWordsIn(const std::string& report, const std::string& name) {
  static const char* const kKept[] = {"raw", "rpm", "tpi", "ns", "td", "d88info"};
  std::vector<std::string> words;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size(), name) == 0) line.erase(0, name.size());
    bool quoted = false;
    std::string word;
    for (std::size_t i = 0; i <= line.size(); ++i) {
      const char c = i < line.size() ? line[i] : ' ';
      if (c == '"') quoted = !quoted;
      if (!quoted && std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
        continue;
      }
      // A number ("0xE0") and a name ("ImageDisk", "R") are no English words.
      bool kept = word.size() < 2 || !std::islower(static_cast<unsigned char>(word[0])) ||
                  std::any_of(word.begin(), word.end(),
                              [](char d) { return std::isdigit(static_cast<unsigned char>(d)); });
      for (const char* k : kKept) kept = kept || word == k;
      if (!kept) words.push_back(word + " in: " + line);
      word.clear();
    }
  }
  return words;
}

// True when `text` holds a letter of the Latin alphabet outside `names`.
inline bool holdsLatinOutside(std::string text, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.erase(at, name.size());
    }
  }
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace testing_support

#endif  // TESTS_ENGLISH_WORDS_H_
