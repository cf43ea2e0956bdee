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

// Converts a run of Shift_JIS characters to UTF-8 into *utf8: false, with
// *utf8 left as it may be, when a character has no form in Unicode.
using ShiftJisDecoder = bool (*)(const std::string& shiftJis, std::string* utf8);

// Text read from an image (a disk's name) as it was written: printable ASCII as
// printableText writes it, each run of JIS X 0201 kana and JIS X 0208 pairs
// decoded to UTF-8 by `decode`, and every other byte, and each run `decode`
// refuses, as \xNN. Without a decoder, or for ASCII alone, printableText.
std::string writtenText(const std::string& bytes, ShiftJisDecoder decode);

// "C 0 H 1 R 7 N 1".
std::string sectorId(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n);

}  // namespace text

#endif  // TEXT_NAMES_H_
