/*
 * Turns raw bytes into plain ASCII and sector numbers into words. The two public byte functions
 * share one escaping loop and differ only in how they treat a backslash, while the sector
 * functions build on format and numberRanges.
 */
#include "text/names.h"

#include "text/format.h"

namespace text {

namespace {

std::string printable(const std::string& bytes, bool keepBackslash) {
  std::string out;
  // Unsigned, so that byte 0xE9 compares as 233 and prints as \xE9 instead of as a sign-extended
  // negative.
  for (unsigned char ch : bytes) {
    if (ch >= 0x20 && ch < 0x7F && (ch != '\\' || keepBackslash)) {
      out += static_cast<char>(ch);
    } else {
      out += format("\\x%02X", ch);
    }
  }
  return out;
}

}  // namespace

std::string printableName(const std::string& bytes) { return printable(bytes, true); }

std::string printableText(const std::string& bytes) { return printable(bytes, false); }

std::string sectorId(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
  return format("C %d H %d R %d N %d", static_cast<int>(c), static_cast<int>(h),
                static_cast<int>(r), static_cast<int>(n));
}

std::string sectorName(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                       std::int32_t n) {
  return sectorId(c, h, r, n) + format(" on track %d", static_cast<int>(track));
}

std::string sectorList(const std::vector<std::pair<std::int32_t, std::int32_t>>& trackAndR,
                       const char* eachTrack) {
  std::string out;
  for (std::size_t i = 0; i < trackAndR.size();) {
    std::vector<std::int32_t> rs;
    std::size_t j = i;
    // Only neighbours with the same track are joined: a track that comes back later in the list
    // gets a second part.
    while (j < trackAndR.size() && trackAndR[j].first == trackAndR[i].first) {
      rs.push_back(trackAndR[j].second);
      ++j;
    }
    if (i > 0) out += ", ";
    out += format(eachTrack, static_cast<int>(trackAndR[i].first), numberRanges(rs).c_str());
    i = j;
  }
  return out;
}

std::string counted(std::int64_t count, const char* noun) {
  // Just 1 takes the bare noun; 0 gives "0 sectors".
  return format("%lld %s%s", static_cast<long long>(count), noun, count == 1 ? "" : "s");
}

}  // namespace text
