/*
 * Measures printf-style output before allocating room for it, and builds the range lists on top of
 * that formatting.
 */
#include "text/format.h"

#include <cstdarg>
#include <cstdio>

namespace text {

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The first vsnprintf uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(&text[0], text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

std::string numberRanges(const std::vector<std::int32_t>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    // For 0, 1, 2, 4 the scan stops at index 2, giving "0..2, 4"; a repeated number starts a new
    // entry.
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (i > 0) out += ", ";
    out += j == i ? format("%d", static_cast<int>(numbers[i]))
                  : format("%d..%d", static_cast<int>(numbers[i]), static_cast<int>(numbers[j]));
    i = j + 1;
  }
  return out;
}

}  // namespace text
