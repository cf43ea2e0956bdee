// A printf pattern filled in with values held as data, positional conversions
// (%2$s) taken as C and POSIX printf take them, on every platform alike.
#ifndef TEXT_PATTERN_FILL_H_
#define TEXT_PATTERN_FILL_H_

#include <cstddef>
#include <string>
#include <vector>

namespace text {

// One value: a number or a text already worded.
struct FillValue {
  enum class Kind { kSigned, kUnsigned, kReal, kText };
  Kind kind = Kind::kText;
  long long whole = 0;
  unsigned long long natural = 0;
  double real = 0;
  std::string text;
};

// What one conversion of a pattern takes.
enum class ConversionType { kInteger, kReal, kText, kCharacter };

// `pattern` with each conversion (flags, width, precision and length as printf
// reads them; %N$ names the Nth value, else the conversions take the values in
// turn) replaced by its value. A text's width and precision count display
// columns, a wide (East Asian) character as two, so that Japanese text lines
// up in columns as ASCII does. A value of another type than its conversion is
// written as well as it can be (a number for %s in decimal, a text for %d as
// it is); a conversion without a value, or one this filler does not know,
// stands as written.
std::string fillPattern(const char* pattern, const std::vector<FillValue>& values);

// The types a pattern's conversions take, by the value each names: entry N is
// the type of value N+1. False when the pattern mixes positional and
// sequential conversions, names one value with two types, or names value N
// without every value before it.
bool conversionTypes(const char* pattern, std::vector<ConversionType>* types);

// The columns `text` (UTF-8) takes on a terminal: two for a wide character,
// one for any other character, a byte that is no UTF-8 counted as one.
std::size_t displayWidth(const std::string& text);

}  // namespace text

#endif  // TEXT_PATTERN_FILL_H_
