// The one way every report and the page's JSON write the names they quote: a
// file's name or path, a disk's name or comment, and a sector.
#ifndef TEXT_NAMES_H_
#define TEXT_NAMES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// "C 0 H 1 R 7 N 1 on track 1".
std::string sectorName(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                       std::int32_t n);

// Sectors by track and R, in the order given, as "track 31 R 7..10, track 32 R 1":
// each track's part from `eachTrack`, a pattern of its track (%d) and its Rs (%s).
std::string sectorList(const std::vector<std::pair<std::int32_t, std::int32_t>>& trackAndR,
                       const char* eachTrack = "track %d R %s");

// "1 sector", "4 sectors".
std::string counted(std::int64_t count, const char* noun);

}  // namespace text

#endif  // TEXT_NAMES_H_
