#include "messages/translation.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "messages/catalogue.h"

namespace messages {

namespace {

// %s values are turned in their turn, this deep at most.
constexpr int kMaxDepth = 3;
// The most steps the matching of one text against one pattern takes: a text of
// many separators could otherwise be split in very many ways.
constexpr std::size_t kMaxMatchSteps = 20000;

// One piece of a printf pattern: fixed text, or a conversion (its whole
// spelling, as "%-7s", and its letter).
struct Piece {
  std::string text;
  char conversion = '\0';
};

bool isLengthModifier(char c) { return c == 'h' || c == 'l' || c == 'z' || c == 'j'; }

// The pieces of `pattern`; false when it holds a conversion this does not read.
bool splitPattern(const char* pattern, std::vector<Piece>* pieces) {
  std::string fixed;
  for (const char* p = pattern; *p != '\0';) {
    if (*p != '%') {
      fixed += *p++;
      continue;
    }
    if (p[1] == '%') {
      fixed += '%';
      p += 2;
      continue;
    }
    const char* start = p++;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
      ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    while (isLengthModifier(*p)) ++p;
    if (*p == '\0' || std::strchr("diuxXfsc", *p) == nullptr) return false;
    if (!fixed.empty()) pieces->push_back({fixed, '\0'});
    fixed.clear();
    pieces->push_back({std::string(start, p + 1), *p});
    ++p;
  }
  if (!fixed.empty()) pieces->push_back({fixed, '\0'});
  return true;
}

// How many characters from `at` a conversion's value of kind `conversion` may
// take at most: padding, a sign and digits for a number.
std::size_t numberEnd(const std::string& text, std::size_t at, char conversion) {
  std::size_t end = at;
  while (end < text.size() && text[end] == ' ') ++end;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  const std::size_t digits = end;
  for (; end < text.size(); ++end) {
    const unsigned char c = static_cast<unsigned char>(text[end]);
    const bool hex = conversion == 'x' || conversion == 'X';
    if (!(hex ? std::isxdigit(c) : std::isdigit(c) || (conversion == 'f' && c == '.'))) break;
  }
  return end > digits ? end : at;
}

// Matches pieces[k..] against text[at..] to its end, each value found put in
// (*values)[conversion index].
bool matchFrom(const std::vector<Piece>& pieces, std::size_t k, const std::string& text,
               std::size_t at, std::vector<std::string>* values, std::size_t* steps) {
  if (*steps == 0) return false;
  --*steps;
  if (k == pieces.size()) return at == text.size();
  const Piece& piece = pieces[k];
  if (piece.conversion == '\0') {
    return text.compare(at, piece.text.size(), piece.text) == 0 &&
           matchFrom(pieces, k + 1, text, at + piece.text.size(), values, steps);
  }
  if (piece.conversion == 's') {
    // The value ends where the fixed text after it begins, or at the end.
    const bool last = k + 1 == pieces.size();
    const std::string* after =
        !last && pieces[k + 1].conversion == '\0' ? &pieces[k + 1].text : nullptr;
    for (std::size_t end = last ? text.size() : at; end <= text.size(); ++end) {
      if (after != nullptr) {
        end = text.find(*after, end);
        if (end == std::string::npos) return false;
      }
      values->push_back(text.substr(at, end - at));
      if (matchFrom(pieces, k + 1, text, end, values, steps)) return true;
      values->pop_back();
    }
    return false;
  }
  const std::size_t longest = piece.conversion == 'c' ? (at < text.size() ? at + 1 : at)
                                                      : numberEnd(text, at, piece.conversion);
  // A number is taken whole: the text after it never begins with a digit.
  if (longest == at) return false;
  values->push_back(text.substr(at, longest - at));
  if (matchFrom(pieces, k + 1, text, longest, values, steps)) return true;
  values->pop_back();
  return false;
}

std::string japaneseOfText(const std::string& english, int depth);

// True when `text` holds an English word: a lowercase one, at its start or
// after a space or a bracket.
bool holdsEnglishWord(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const bool starts = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    if (starts && std::islower(static_cast<unsigned char>(text[i])) &&
        std::islower(static_cast<unsigned char>(text[i + 1]))) {
      return true;
    }
  }
  return false;
}

// The Japanese pattern filled in with `values` in order, each %s value turned,
// into *out. False when a %s value holds English words that no message makes:
// the pattern then took more than its value (as "track %s" would of any text
// that begins "track "), and is not the one the text was made from.
bool filledIn(const std::vector<Piece>& japanese, const std::vector<std::string>& values, int depth,
              std::string* out) {
  std::size_t next = 0;
  for (const Piece& piece : japanese) {
    if (piece.conversion == '\0') {
      *out += piece.text;
      continue;
    }
    if (next >= values.size()) return false;
    const std::string& value = values[next++];
    if (piece.conversion != 's') {
      *out += value;
      continue;
    }
    const std::string turned = japaneseOfText(value, depth + 1);
    if (turned == value && holdsEnglishWord(value)) return false;
    *out += turned;
  }
  return true;
}

std::size_t fixedLength(const std::vector<Piece>& pieces) {
  std::size_t length = 0;
  for (const Piece& piece : pieces) {
    if (piece.conversion == '\0') length += piece.text.size();
  }
  return length;
}

std::string japaneseOfText(const std::string& english, int depth) {
  if (const char* japanese = japaneseOf(english.c_str())) return japanese;
  if (depth > kMaxDepth) return english;
  std::string best = english;
  std::size_t bestFixed = 0;
  for (std::size_t i = 0; i < kCatalogueSize; ++i) {
    const Message& message = kCatalogue[i];
    if (message.context != nullptr || message.japanese == nullptr ||
        std::strchr(message.english, '%') == nullptr) {
      continue;
    }
    std::vector<Piece> pieces;
    if (!splitPattern(message.english, &pieces)) continue;
    const std::size_t fixed = fixedLength(pieces);
    // A pattern of conversions alone would take any text.
    if (fixed == 0 || fixed <= bestFixed) continue;
    std::vector<std::string> values;
    std::size_t steps = kMaxMatchSteps;
    if (!matchFrom(pieces, 0, english, 0, &values, &steps)) continue;
    std::vector<Piece> japanese;
    if (!splitPattern(message.japanese, &japanese)) continue;
    std::string filled;
    if (!filledIn(japanese, values, depth, &filled)) continue;
    best = filled;
    bestFixed = fixed;
  }
  return best;
}

}  // namespace

std::string translated(Language language, const std::string& english) {
  if (language != Language::kJapanese || english.size() > kMaxTranslatedLength) return english;
  return japaneseOfText(english, 0);
}

}  // namespace messages
