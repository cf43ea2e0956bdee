// What a reader, the archive layer or a program found, as a value: a pattern of
// the catalogue (its English, a printf pattern) and the values it is filled
// with. Nothing turns it into words but the catalogue's wording
// (messages::worded), in the language of whoever reads it.
//
// A pattern a finding carries is marked where it is written, so that the
// catalogue's coverage check finds it: as the first argument of a Finding, or
// inside N_("...") where a pattern is chosen before the finding is made.
#ifndef TEXT_FINDING_H_
#define TEXT_FINDING_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Marks a string literal as a pattern of the catalogue; it stands as it is.
#define N_(pattern) pattern

namespace text {

class Finding;

// Rising numbers, worded as ranges: "0..4, 6" in English, 「0〜4、6」 in Japanese.
struct Numbers {
  std::vector<std::int32_t> values;
};

// Texts worded as a list: "A, B, C" in English, 「A、B、C」 in Japanese.
struct List {
  std::vector<std::string> items;
};

// A text of the system or of a library (an errno text, a library's message):
// said as it stands in English, and in any other language as `gloss`, a
// finding of our own that says what kind of failure it is.
struct SystemText {
  std::string said;
  std::vector<Finding> gloss;  // one finding, or none: then `said` in every language
};

// One value of a finding.
struct FindingValue {
  enum class Kind { kSigned, kUnsigned, kReal, kText, kNumbers, kFinding, kSystemText, kList };
  Kind kind = Kind::kSigned;
  long long whole = 0;
  unsigned long long natural = 0;
  double real = 0;
  std::string text;                   // kText, kSystemText
  std::vector<std::int32_t> numbers;  // kNumbers
  std::vector<std::string> items;     // kList
  std::vector<Finding> nested;        // kFinding: the finding; kSystemText: its gloss, if any
};

class Finding {
 public:
  // No finding: empty() is true, and it is worded as nothing.
  Finding() = default;

  // `pattern` (a string literal of the catalogue, without msgctxt) and its
  // values: integers, doubles, texts (const char*, std::string), Numbers, List,
  // SystemText or nested Findings, in the order of the English's conversions.
  template <typename... Values>
  explicit Finding(const char* pattern, const Values&... values)
      : pattern_(pattern), values_{valueOf(values)...} {}

  // The words of each part, one after another.
  static Finding joined(std::vector<Finding> parts);

  bool empty() const { return pattern_ == nullptr && parts_.empty(); }
  bool isJoined() const { return pattern_ == nullptr && !parts_.empty(); }
  const char* pattern() const { return pattern_; }
  const std::vector<FindingValue>& values() const { return values_; }
  const std::vector<Finding>& parts() const { return parts_; }

  // Appends `next` (worded after this one); an empty one adds nothing.
  Finding& operator+=(Finding next);

  bool operator==(const Finding& other) const;
  bool operator!=(const Finding& other) const { return !(*this == other); }

 private:
  static FindingValue valueOf(const Finding& finding);
  static FindingValue valueOf(const Numbers& numbers);
  static FindingValue valueOf(const List& list);
  static FindingValue valueOf(const SystemText& systemText);
  static FindingValue valueOf(const std::string& text);
  static FindingValue valueOf(const char* text);
  static FindingValue valueOf(double real);
  template <typename T, typename = std::enable_if_t<std::is_integral<T>::value>>
  static FindingValue valueOf(T number) {
    FindingValue value;
    if (std::is_signed<T>::value) {
      value.kind = FindingValue::Kind::kSigned;
      value.whole = static_cast<long long>(number);
    } else {
      value.kind = FindingValue::Kind::kUnsigned;
      value.natural = static_cast<unsigned long long>(number);
    }
    return value;
  }
  template <typename T, typename = std::enable_if_t<std::is_enum<T>::value>, typename = void>
  static FindingValue valueOf(T number) {
    return valueOf(static_cast<std::underlying_type_t<T>>(number));
  }

  const char* pattern_ = nullptr;
  std::vector<FindingValue> values_;
  std::vector<Finding> parts_;
};

bool operator==(const FindingValue& a, const FindingValue& b);

// A SystemText of `said`, glossed in other languages by `gloss`.
SystemText systemText(std::string said, Finding gloss);

// A finding that is a system's text alone: `said` in English, `gloss` (when
// given) in other languages.
Finding systemFinding(std::string said, Finding gloss = Finding());

}  // namespace text

#endif  // TEXT_FINDING_H_
