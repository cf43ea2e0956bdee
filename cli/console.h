// Writing the tool's Japanese texts so that a terminal shows them as text, and
// the catalogue's messages in the user's language.
#ifndef CLI_CONSOLE_H_
#define CLI_CONSOLE_H_

#include <cstdarg>
#include <cstdio>
#include <string>

#include "text/finding.h"

namespace cli {

// Writes `text`, Shift_JIS ending in a line feed, to `stream`. Into a file or a
// pipe the bytes go out as they are, the line feed as the platform's line end.
// On a terminal the text is shown in the terminal's own encoding: on POSIX, when
// the locale's character set is not Shift_JIS, converted to it with iconv, and
// to UTF-8 in the C locale (or when the locale cannot be set); on a Windows
// console, as UTF-16 through WriteConsoleW. When no conversion is possible the
// bytes go out as they are. False when the write failed.
bool writeShiftJis(std::FILE* stream, const char* text);

// Writes `japanese` (UTF-8) when the user reads Japanese (messages::userLanguage)
// and `stream` can show it, else `english` as it is. The Japanese goes out in
// the text `stream` is read in: on POSIX a terminal's character set as
// writeShiftJis takes it, into a file or a pipe the locale's (LC_ALL, LC_CTYPE,
// LANG) through iconv, and none in the C locale or one that cannot be set; on
// Windows a console's UTF-16, else the console's (or the system's) code page.
// `japanese` may be null, and a character the text cannot hold means English.
// False when the write failed.
bool writeMessage(std::FILE* stream, const char* english, const char* japanese);

// Writes `text` (UTF-8) in the text `stream` is read in, as writeMessage writes
// Japanese, whatever language the user reads; `plain`, as it is, where the text
// cannot hold a character of it. False when the write failed.
bool writeText(std::FILE* stream, const char* plain, const char* text);

// Shift_JIS `text` in UTF-8 into *out (a text::ShiftJisDecoder). False when a
// character has no form in it, or no conversion is to be had.
bool shiftJisToUtf8(const std::string& text, std::string* out);

// `finding` in English and in Japanese, written as writeMessage writes. False
// when the write failed.
bool printFinding(std::FILE* stream, const text::Finding& finding);

// The catalogue's message `pattern` (one without msgctxt, a printf pattern)
// filled in with `values`, written as printFinding writes it.
template <typename... Values>
bool printMessage(std::FILE* stream, const char* pattern, const Values&... values) {
  return printFinding(stream, text::Finding(pattern, values...));
}

// A name as the programs hold it (UTF-8 on Windows) in the bytes a console or a
// file shows it by: on Windows in the console's code page (else the system's),
// as a name given in that code page was printed before, with '?' for each
// character the code page lacks; elsewhere the name as it is.
std::string shownName(const char* name);

// True when `stream` goes to a terminal (a console on Windows), where a line
// may be rewritten in place.
bool isTerminal(std::FILE* stream);

#if !defined(_WIN32)
// Sets the character set writeMessage writes Japanese in from now on, in place
// of the terminal's or the locale's: for the page, whose console is the page's
// own and reads UTF-8.
void setMessageCharset(const char* charset);
#endif

#if defined(_WIN32)
// `text` (code page 932) as UTF-16 into *out. False, with *out empty, when the
// text is not valid in that code page.
bool shiftJisToWide(const std::string& text, std::wstring* out);
#else
// `text` (Shift_JIS) in the character set `charset`, an iconv name, into *out.
// False, with *out empty, when iconv has no such conversion or a character of
// the text has no form in `charset`.
bool convertShiftJis(const std::string& text, const char* charset, std::string* out);

// The same from the character set `from` to `to`.
bool convertText(const std::string& text, const char* from, const char* to, std::string* out);
#endif

}  // namespace cli

#endif  // CLI_CONSOLE_H_
