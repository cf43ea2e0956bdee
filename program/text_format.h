// printf-style formatting into a string, for the programs' report lines.
#ifndef PROGRAM_TEXT_FORMAT_H_
#define PROGRAM_TEXT_FORMAT_H_

#include <string>

namespace program {

// The text `pattern` gives with its arguments, whatever its length.
#if defined(__GNUC__)
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string format(const char* pattern, ...);

}  // namespace program

#endif  // PROGRAM_TEXT_FORMAT_H_
