// The one way every report and the page's JSON write the names they quote: a
// file's name or path, a disk's name or comment, and a sector's ID (its place in
// words: verdict::sectorFinding).
#ifndef TEXT_NAMES_H_
#define TEXT_NAMES_H_

#include <cstdint>
#include <string>

namespace text {

// A file's name or path as plain ASCII: printable characters as they stand
// (the backslash too, which separates folders on Windows), every other byte
// as \xNN.
std::string printableName(const std::string& bytes);

// Text read from an image (a disk's name, a dump's comment) as plain ASCII:
// printable characters as they stand, every other byte and the backslash as
// \xNN, so that each \x in it stands for one byte.
std::string printableText(const std::string& bytes);

// "C 0 H 1 R 7 N 1".
std::string sectorId(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n);

}  // namespace text

#endif  // TEXT_NAMES_H_
