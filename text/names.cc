#include "text/names.h"

#include "text/format.h"

namespace text {

namespace {

std::string printable(const std::string& bytes, bool keepBackslash) {
  std::string out;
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

}  // namespace text
