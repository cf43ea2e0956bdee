/*
 * Converts between UTF-8 and UTF-16 one character at a time, with a code point in between.
 * Malformed UTF-8 becomes U+FFFD, but surrogate values are let through on purpose in both
 * directions, so a unit without its pair survives the trip to UTF-8 and back. The Windows
 * overloads only copy units to and from wchar_t around the same two conversions.
 */
#include "text/utf16.h"

#include <cstdint>

namespace text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts at utf8[*at], *at moved past it; U+FFFD for a byte
// that starts none, *at moved past that byte alone.
char32_t nextCharacter(const std::string& utf8, std::size_t* at) {
  const unsigned char lead = static_cast<unsigned char>(utf8[*at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    ++*at;
    return kReplacement;
  }
  // *at is inside the text here, so the subtraction cannot wrap.
  if (utf8.size() - *at < length) {
    ++*at;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(utf8[*at + i]);
    if (!isContinuation(byte)) {
      // Only the lead byte is given up, so the bytes after it are read again: E3 41 42 gives
      // U+FFFD, then "AB".
      ++*at;
      return kReplacement;
    }
    value = value << 6 | (byte & 0x3F);
  }
  // Overlong forms and values past U+10FFFF are no characters.
  if (value < least || value > 0x10FFFF) {
    // C0 80 decodes to 0, below the least value of 0x80, and so yields U+FFFD twice, once for each
    // byte.
    ++*at;
    return kReplacement;
  }
  *at += length;
  return value;
}

void appendUtf8(char32_t value, std::string* out) {
  if (value < 0x80) {
    *out += static_cast<char>(value);
  } else if (value < 0x800) {
    *out += static_cast<char>(0xC0 | value >> 6);
    *out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    *out += static_cast<char>(0xE0 | value >> 12);
    *out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | value >> 18);
    *out += static_cast<char>(0x80 | (value >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::u16string utf16Of(const std::string& utf8) {
  std::u16string out;
  // Enough for any input: a byte never yields more than one unit, and four bytes yield two.
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t value = nextCharacter(utf8, &at);
    if (value < 0x10000) {
      out += static_cast<char16_t>(value);
    } else {
      // U+1F600 has the offset 0xF600; its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      const char32_t offset = value - 0x10000;
      out += static_cast<char16_t>(0xD800 + (offset >> 10));
      out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
  }
  return out;
}

std::string utf8Of(const std::u16string& utf16) {
  std::string out;
  // A unit takes at most three bytes, and a pair takes four for its two units.
  out.reserve(utf16.size() * 3);
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char32_t unit = utf16[at];
    if (isHighSurrogate(unit) && at + 1 < utf16.size() && isLowSurrogate(utf16[at + 1])) {
      appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (utf16[at + 1] - 0xDC00), &out);
      ++at;
    } else {
      appendUtf8(unit, &out);
    }
  }
  return out;
}

#if defined(_WIN32)
std::wstring wideOf(const std::string& utf8) {
  const std::u16string units = utf16Of(utf8);
  return std::wstring(units.begin(), units.end());
}

// Reads up to the terminating null, so `wide` must point to a terminated string.
std::string utf8Of(const wchar_t* wide) {
  std::u16string units;
  for (; *wide != L'\0'; ++wide) units += static_cast<char16_t>(*wide);
  return utf8Of(units);
}
#endif

}  // namespace text
