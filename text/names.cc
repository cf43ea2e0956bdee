/*
 * Writes raw bytes as text that a report can quote, with \xNN for what it cannot show. The two
 * ASCII forms share one byte loop and differ only in whether a backslash stands. writtenText
 * gathers kana and two-byte pairs into runs, gives each run to the decoder and falls back to the
 * ASCII form.
 */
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

bool isKana(unsigned char ch) { return ch >= 0xA1 && ch <= 0xDF; }

// The first byte of a pair of JIS X 0208 (with the rows Windows adds, up to 0xEF).
bool isLead(unsigned char ch) { return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xEF); }

// The range takes in ASCII values, so a pair must be consumed whole: in 83 5C the second byte is
// half a character, not a backslash.
bool isTrail(unsigned char ch) { return ch >= 0x40 && ch <= 0xFC && ch != 0x7F; }

}  // namespace

std::string writtenText(const std::string& bytes, ShiftJisDecoder decode) {
  if (decode == nullptr) return printableText(bytes);
  std::string out;
  std::string run;  // Shift_JIS characters beyond ASCII, not yet decoded
  const auto flush = [&] {
    if (run.empty()) return;
    std::string decoded;
    out += decode(run, &decoded) ? decoded : printableText(run);
    run.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto ch = static_cast<unsigned char>(bytes[i]);
    if (isKana(ch)) {
      run += bytes[i];
    } else if (isLead(ch) && i + 1 < bytes.size() &&
               isTrail(static_cast<unsigned char>(bytes[i + 1]))) {
      run += bytes.substr(i, 2);
      ++i;
    } else {
      // The waiting run goes out first, or this byte would overtake the characters before it.
      flush();
      out += printableText(bytes.substr(i, 1));
    }
  }
  // A run that reaches the end of the input has no later byte to flush it.
  flush();
  return out;
}

std::string printableName(const std::string& bytes) { return printable(bytes, true); }

std::string printableText(const std::string& bytes) { return printable(bytes, false); }

std::string sectorId(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
  return format("C %d H %d R %d N %d", static_cast<int>(c), static_cast<int>(h),
                static_cast<int>(r), static_cast<int>(n));
}

}  // namespace text
