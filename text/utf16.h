// Names as the system's wide calls take them (UTF-16) and as the programs hold
// them (UTF-8): the one place the two meet.
#ifndef TEXT_UTF16_H_
#define TEXT_UTF16_H_

#include <string>

namespace text {

// `utf8` in UTF-16. A byte that begins or continues no character stands as
// U+FFFD. The three-byte form of a surrogate, which utf8Of writes for a UTF-16
// unit without its pair, is taken back as that unit: every name the system
// lists leads back to the same file.
std::u16string utf16Of(const std::string& utf8);

// `utf16` in UTF-8; a surrogate without its pair in the three-byte form of its
// own value.
std::string utf8Of(const std::u16string& utf16);

#if defined(_WIN32)
// The same with the system's wchar_t, UTF-16 on Windows.
std::wstring wideOf(const std::string& utf8);
std::string utf8Of(const wchar_t* wide);
#endif

}  // namespace text

#endif  // TEXT_UTF16_H_
