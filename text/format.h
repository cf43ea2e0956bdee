// Text for messages and reports: printf-style formatting into a string, and a
// list of numbers written as ranges.
#ifndef TEXT_FORMAT_H_
#define TEXT_FORMAT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace text {

// The text `pattern` gives with its arguments, whatever its length.
#if defined(__GNUC__)
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string format(const char* pattern, ...);

// Rising numbers as "0", "0..4" or "0..4, 6..79": each run of consecutive
// numbers as its first and last.
std::string numberRanges(const std::vector<std::int32_t>& numbers);

}  // namespace text

#endif  // TEXT_FORMAT_H_
