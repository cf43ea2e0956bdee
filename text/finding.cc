/*
 * Builds findings, messages held as a pattern with typed values or as a flat run of parts, and
 * compares them by content. The valueOf overloads wrap each argument in a FindingValue whose kind
 * tells which field carries the data. Text from the system travels the same way, with an optional
 * gloss nested beside it.
 */
#include "text/finding.h"

#include <cstring>
#include <utility>

namespace text {

// Empty parts drop out, and a single part left over comes back as itself, not as a joined finding
// of one.
Finding Finding::joined(std::vector<Finding> parts) {
  Finding finding;
  for (Finding& part : parts) finding += std::move(part);
  return finding;
}

// Keeps parts_ flat: a plain A followed by a joined B, C becomes A, B, C. Taking `next` by value
// lets a finding be appended to itself.
Finding& Finding::operator+=(Finding next) {
  if (next.empty()) return *this;
  if (empty()) return *this = std::move(next);
  if (!isJoined()) {
    // A moved-from finding may still hold its old pattern, so it is reset before it becomes the
    // holder of parts.
    Finding first = std::move(*this);
    *this = Finding();
    parts_.push_back(std::move(first));
  }
  if (next.isJoined()) {
    for (Finding& part : next.parts_) parts_.push_back(std::move(part));
  } else {
    parts_.push_back(std::move(next));
  }
  return *this;
}

bool Finding::operator==(const Finding& other) const {
  // Equal pointers, two nulls included, settle it first, because strcmp must not be given a null.
  const bool samePattern =
      pattern_ == other.pattern_ || (pattern_ != nullptr && other.pattern_ != nullptr &&
                                     std::strcmp(pattern_, other.pattern_) == 0);
  return samePattern && values_ == other.values_ && parts_ == other.parts_;
}

// Compares the fields the kind leaves unused too, so these must keep their defaults. A NaN in
// `real` makes a value unequal even to itself.
bool operator==(const FindingValue& a, const FindingValue& b) {
  return a.kind == b.kind && a.whole == b.whole && a.natural == b.natural && a.real == b.real &&
         a.text == b.text && a.numbers == b.numbers && a.items == b.items && a.nested == b.nested;
}

FindingValue Finding::valueOf(const Finding& finding) {
  FindingValue value;
  value.kind = FindingValue::Kind::kFinding;
  value.nested.push_back(finding);
  return value;
}

FindingValue Finding::valueOf(const Numbers& numbers) {
  FindingValue value;
  value.kind = FindingValue::Kind::kNumbers;
  value.numbers = numbers.values;
  return value;
}

FindingValue Finding::valueOf(const List& list) {
  FindingValue value;
  value.kind = FindingValue::Kind::kList;
  value.items = list.items;
  return value;
}

FindingValue Finding::valueOf(const SystemText& systemText) {
  FindingValue value;
  value.kind = FindingValue::Kind::kSystemText;
  value.text = systemText.said;
  value.nested = systemText.gloss;
  return value;
}

FindingValue Finding::valueOf(const std::string& text) {
  FindingValue value;
  value.kind = FindingValue::Kind::kText;
  value.text = text;
  return value;
}

// Null becomes empty text, since a std::string cannot be built from a null pointer.
FindingValue Finding::valueOf(const char* text) {
  return valueOf(std::string(text != nullptr ? text : ""));
}

FindingValue Finding::valueOf(double real) {
  FindingValue value;
  value.kind = FindingValue::Kind::kReal;
  value.real = real;
  return value;
}

Finding systemFinding(std::string said, Finding gloss) {
  // A pattern of no words of ours, so none of the catalogue's.
  static const char kValueAlone[] = "%s";
  return Finding(kValueAlone, systemText(std::move(said), std::move(gloss)));
}

// An empty gloss is left out, so `gloss` holds one finding or none.
SystemText systemText(std::string said, Finding gloss) {
  SystemText text{std::move(said), {}};
  if (!gloss.empty()) text.gloss.push_back(std::move(gloss));
  return text;
}

}  // namespace text
