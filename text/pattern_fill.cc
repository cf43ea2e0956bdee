/*
 * Fills a printf pattern from a list of values without variable arguments. Each conversion is
 * parsed into a record, its value is picked by position or in turn, and a directive is rebuilt for
 * snprintf with one argument of the matching type. Text does not go through snprintf: it is cut
 * and padded here by display columns, not bytes. conversionTypes uses the same parser to report
 * what a pattern expects, so checking and filling read a pattern alike.
 */
#include "text/pattern_fill.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace text {

namespace {

// One conversion of a pattern, as parsed.
struct Conversion {
  int position = 0;     // from 1; 0 when not positional
  std::string flags;    // of "-+ #0"
  int width = -1;       // -1: none
  int precision = -1;   // -1: none
  char type = 0;        // d i u o x X c s f F e E g G; 0 when not a conversion this reads
  std::size_t end = 0;  // the index past it
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Stops adding digits once the number reaches 100000, so the result is at most 999999 and cannot
// overflow an int; the digits left over are skipped. "12345678" gives 123456. With no digit at *at
// the result is 0, which is how "%.s" gets a precision of 0.
int readNumber(const char* pattern, std::size_t* at) {
  int number = 0;
  while (isDigit(pattern[*at]) && number < 100000) number = number * 10 + (pattern[(*at)++] - '0');
  while (isDigit(pattern[*at])) ++*at;
  return number;
}

// The conversion starting at pattern[at] == '%' (not "%%").
Conversion parseConversion(const char* pattern, std::size_t at) {
  Conversion conversion;
  std::size_t i = at + 1;
  // Digits after the % are a position or a width, and only the character past them tells which:
  // "%2$5d" has position 2 and width 5, "%20d" has width 20 and no position.
  std::size_t digitsEnd = i;
  while (isDigit(pattern[digitsEnd])) ++digitsEnd;
  if (digitsEnd > i && pattern[digitsEnd] == '$' && pattern[i] != '0') {
    conversion.position = readNumber(pattern, &i);
    ++i;
  }
  // strchr also finds the terminating null, so without the first test a pattern that ends here
  // would be read past its end.
  while (pattern[i] != '\0' && std::strchr("-+ #0", pattern[i]) != nullptr) {
    conversion.flags += pattern[i++];
  }
  if (isDigit(pattern[i])) conversion.width = readNumber(pattern, &i);
  if (pattern[i] == '.') {
    ++i;
    conversion.precision = readNumber(pattern, &i);
  }
  while (pattern[i] != '\0' && std::strchr("hlzjt", pattern[i]) != nullptr) ++i;
  if (pattern[i] != '\0' && std::strchr("diouxXcsfFeEgG", pattern[i]) != nullptr) {
    conversion.type = pattern[i];
    ++i;
  }
  conversion.end = i;
  return conversion;
}

// The default covers d, i, u, o, x and X, but would also call 0 an integer. Both users of the
// parser therefore sort out a type of 0 before they get here.
ConversionType typeOf(char conversion) {
  switch (conversion) {
    case 's': return ConversionType::kText;
    case 'c': return ConversionType::kCharacter;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': return ConversionType::kReal;
    default: return ConversionType::kInteger;
  }
}

// Leaves out the position and the pattern's own length letters, since the value is passed alone
// and in a type chosen here. `length` must match that type: "%2$-5d" with "ll" becomes "%-5lld".
std::string printfDirective(const Conversion& conversion, const char* length) {
  std::string directive = "%" + conversion.flags;
  if (conversion.width >= 0) directive += std::to_string(conversion.width);
  if (conversion.precision >= 0) directive += "." + std::to_string(conversion.precision);
  return directive + length + conversion.type;
}

template <typename T>
std::string printed(const std::string& directive, T value) {
  char buffer[512];
  const int length = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
  if (length < 0) return "";
  // snprintf returns the length the whole text would have, which can be more than the buffer
  // holds. The clamp keeps the copy inside the buffer and leaves out its final null.
  return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer
                                 ? static_cast<std::size_t>(length)
                                 : sizeof buffer - 1);
}

// The length of the UTF-8 character at text[at], and its code point; a byte
// that starts none counts as one character of its own.
std::size_t characterAt(const std::string& text, std::size_t at, std::uint32_t* code) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = byte < 0x80         ? 1
                       : (byte >> 5) == 6  ? 2
                       : (byte >> 4) == 14 ? 3
                       : (byte >> 3) == 30 ? 4
                                           : 0;
  // Advancing by one byte for a stray byte or a character cut off by the end keeps the callers'
  // loops moving and lets the next byte be read afresh.
  if (length == 0 || at + length > text.size()) {
    *code = byte;
    return 1;
  }
  // The mask keeps the lead byte's share of the value: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. E3 81 82 starts as 3, becomes 0xC1 and ends as 0x3042.
  std::uint32_t value = length == 1 ? byte : byte & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next >> 6) != 2) {
      *code = byte;
      return 1;
    }
    value = (value << 6) | (next & 0x3F);
  }
  *code = value;
  return length;
}

bool isWide(std::uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Cuts to the precision first, then pads what is left to the width. A wide character that would
// cross the limit is dropped whole: two wide characters under "%3.3s" leave one, two columns
// across, with one space before it.
std::string paddedText(const Conversion& conversion, std::string text) {
  if (conversion.precision >= 0) {
    std::size_t columns = 0, at = 0;
    while (at < text.size()) {
      std::uint32_t code = 0;
      const std::size_t length = characterAt(text, at, &code);
      const std::size_t width = isWide(code) ? 2 : 1;
      if (columns + width > static_cast<std::size_t>(conversion.precision)) break;
      columns += width;
      at += length;
    }
    text.resize(at);
  }
  const std::size_t width = displayWidth(text);
  if (conversion.width < 0 || width >= static_cast<std::size_t>(conversion.width)) return text;
  const std::string padding(static_cast<std::size_t>(conversion.width) - width, ' ');
  return conversion.flags.find('-') != std::string::npos ? text + padding : padding + text;
}

std::string numberText(const FillValue& value) {
  switch (value.kind) {
    case FillValue::Kind::kSigned: return std::to_string(value.whole);
    case FillValue::Kind::kUnsigned: return std::to_string(value.natural);
    case FillValue::Kind::kReal: return printed("%g", value.real);
    case FillValue::Kind::kText: return value.text;
  }
  return "";
}

std::string filled(const Conversion& conversion, const FillValue& value) {
  const ConversionType type = typeOf(conversion.type);
  // This test comes first so that a text never reaches a numeric directive, where snprintf would
  // read an argument of the wrong type.
  if (type == ConversionType::kText || value.kind == FillValue::Kind::kText) {
    return paddedText(conversion, numberText(value));
  }
  const bool isUnsigned = std::strchr("ouxX", conversion.type) != nullptr;
  switch (type) {
    case ConversionType::kCharacter: {
      const long long code = value.kind == FillValue::Kind::kUnsigned
                                 ? static_cast<long long>(value.natural)
                                 : value.whole;
      // %c takes an int, and only the low byte is kept: 0x141 prints as "A".
      return printed(printfDirective(conversion, ""), static_cast<int>(code & 0xFF));
    }
    case ConversionType::kReal: {
      const double real = value.kind == FillValue::Kind::kReal ? value.real
                          : value.kind == FillValue::Kind::kSigned
                              ? static_cast<double>(value.whole)
                              : static_cast<double>(value.natural);
      return printed(printfDirective(conversion, ""), real);
    }
    default: break;
  }
  if (value.kind == FillValue::Kind::kReal) {
    return printed(printfDirective(conversion, "ll"), static_cast<long long>(value.real));
  }
  // o, u, x and X expect an unsigned argument and d and i a signed one, so the value is cast to
  // the side its directive reads.
  if (isUnsigned) {
    const unsigned long long natural = value.kind == FillValue::Kind::kUnsigned
                                           ? value.natural
                                           : static_cast<unsigned long long>(value.whole);
    return printed(printfDirective(conversion, "ll"), natural);
  }
  const long long whole =
      value.kind == FillValue::Kind::kSigned ? value.whole : static_cast<long long>(value.natural);
  return printed(printfDirective(conversion, "ll"), whole);
}

}  // namespace

std::string fillPattern(const char* pattern, const std::vector<FillValue>& values) {
  std::string out;
  if (pattern == nullptr) return out;
  // Counts only the conversions without a position; a positional one leaves it where it is.
  std::size_t next = 0;
  for (std::size_t i = 0; pattern[i] != '\0';) {
    if (pattern[i] != '%') {
      out += pattern[i++];
      continue;
    }
    if (pattern[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    const Conversion conversion = parseConversion(pattern, i);
    // Starts one past the last value, so a conversion that was not recognised takes the same path
    // as one whose value is missing: it is copied as written, and uses up no value.
    std::size_t index = values.size();
    if (conversion.type != 0) {
      index = conversion.position > 0 ? static_cast<std::size_t>(conversion.position - 1) : next++;
    }
    if (index >= values.size()) {
      out.append(pattern + i, conversion.end - i);
    } else {
      out += filled(conversion, values[index]);
    }
    i = conversion.end > i ? conversion.end : i + 1;
  }
  return out;
}

bool conversionTypes(const char* pattern, std::vector<ConversionType>* types) {
  types->clear();
  // Growing *types fills any gap with kInteger, which looks like a real entry, so this records
  // which entries a conversion has named. "%1$d %3$s" leaves the second unnamed and the result is
  // false.
  std::vector<bool> named;
  bool positional = false, sequential = false;
  std::size_t next = 0;
  for (std::size_t i = 0; pattern[i] != '\0';) {
    if (pattern[i] != '%') {
      ++i;
      continue;
    }
    if (pattern[i + 1] == '%') {
      i += 2;
      continue;
    }
    const Conversion conversion = parseConversion(pattern, i);
    if (conversion.type == 0) return false;
    (conversion.position > 0 ? positional : sequential) = true;
    const std::size_t index =
        conversion.position > 0 ? static_cast<std::size_t>(conversion.position - 1) : next++;
    if (index >= types->size()) {
      types->resize(index + 1, ConversionType::kInteger);
      named.resize(index + 1, false);
    }
    const ConversionType type = typeOf(conversion.type);
    // A value may be named again with the same type: "%1$d %1$x" passes, "%1$d %1$s" does not. On
    // false, *types may hold the entries read so far.
    if (named[index] && (*types)[index] != type) return false;
    (*types)[index] = type;
    named[index] = true;
    i = conversion.end;
  }
  if (positional && sequential) return false;
  for (bool isNamed : named) {
    if (!isNamed) return false;
  }
  return true;
}

// Measures with the same character walk that paddedText cuts by, so widths and cuts agree,
// malformed bytes included.
std::size_t displayWidth(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    at += characterAt(text, at, &code);
    columns += isWide(code) ? 2 : 1;
  }
  return columns;
}

}  // namespace text
