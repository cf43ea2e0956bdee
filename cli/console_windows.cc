#include "cli/console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include "messages/language.h"
#include "text/utf16.h"

namespace cli {

namespace {

constexpr UINT kShiftJisCodePage = 932;

// `text` in the code page `codePage` as UTF-16 into *out; false when it is not
// valid there.
bool toWide(UINT codePage, const std::string& text, std::wstring* out) {
  out->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length) !=
      length) {
    return false;
  }
  *out = wide;
  return true;
}

// Code page 932 gives the JIS characters that Unicode names the wave dash,
// the minus sign and the double vertical line other code points than
// Shift_JIS does (its full-width forms): the same characters, said its way.
std::wstring inCodePage932(std::wstring wide) {
  for (wchar_t& c : wide) {
    if (c == 0x301C) c = 0xFF5E;
    if (c == 0x2212) c = 0xFF0D;
    if (c == 0x2016) c = 0x2225;
  }
  return wide;
}

// `wide` in the code page `codePage` into *out; false when a character has no
// form there.
bool fromWide(UINT codePage, const std::wstring& given, std::string* out) {
  out->clear();
  if (given.empty()) return true;
  const std::wstring wide = codePage == kShiftJisCodePage ? inCodePage932(given) : given;
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  // UTF-8 holds every character, and takes no default character.
  BOOL* lossy = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossy);
  if (length <= 0 || usedDefault) return false;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(codePage, flags, wide.data(), size, &text[0], length, nullptr, lossy) !=
          length ||
      usedDefault) {
    return false;
  }
  *out = text;
  return true;
}

// `wide` in the code page `codePage`, '?' for each character without a form
// there.
std::string inCodePage(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, fallback, nullptr);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), size, &text[0], length, fallback, nullptr);
  return text;
}

// The code page of text written into a file or a pipe: the console's the
// program runs in, or the system's without one.
UINT outputCodePage() {
  const UINT consoleCodePage = GetConsoleOutputCP();
  return consoleCodePage != 0 ? consoleCodePage : GetACP();
}

bool isAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

// The console's handle behind `stream`, or nullptr when it is no console.
HANDLE consoleOf(std::FILE* stream) {
  const intptr_t osHandle = _get_osfhandle(_fileno(stream));
  const HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
  DWORD mode = 0;
  return osHandle != -1 && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Writes `wide` to the console `handle` behind `stream`.
bool writeToConsole(std::FILE* stream, HANDLE handle, const std::wstring& wide) {
  // Lines end in CR LF, as a text-mode stream writes them.
  std::wstring lines;
  for (const wchar_t ch : wide) {
    if (ch == L'\n') lines += L'\r';
    lines += ch;
  }
  // What the stream still buffers was written before this text.
  if (std::fflush(stream) != 0) return false;
  DWORD written = 0;
  return WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) !=
             0 &&
         written == lines.size();
}

}  // namespace

bool shiftJisToWide(const std::string& text, std::wstring* out) {
  return toWide(kShiftJisCodePage, text, out);
}

bool writeShiftJis(std::FILE* stream, const char* text) {
  const HANDLE console = consoleOf(stream);
  std::wstring wide;
  if (console != nullptr && shiftJisToWide(text, &wide)) {
    return writeToConsole(stream, console, wide);
  }
  return std::fputs(text, stream) >= 0;
}

bool writeText(std::FILE* stream, const char* plain, const char* text) {
  std::wstring wide;
  if (toWide(CP_UTF8, text, &wide)) {
    if (const HANDLE console = consoleOf(stream)) return writeToConsole(stream, console, wide);
    // Into a file or a pipe, the text of the console the program runs in, or
    // the system's own without one.
    std::string converted;
    if (fromWide(outputCodePage(), wide, &converted)) {
      return std::fputs(converted.c_str(), stream) >= 0;
    }
  }
  return std::fputs(plain, stream) >= 0;
}

bool writeMessage(std::FILE* stream, const char* english, const char* japanese) {
  if (japanese != nullptr && messages::userLanguage() == messages::Language::kJapanese) {
    return writeText(stream, english, japanese);
  }
  // English is ASCII but for the names it quotes, which are UTF-8.
  std::wstring wide;
  if (!isAscii(english) && toWide(CP_UTF8, english, &wide)) {
    if (const HANDLE console = consoleOf(stream)) return writeToConsole(stream, console, wide);
    return std::fputs(inCodePage(outputCodePage(), wide).c_str(), stream) >= 0;
  }
  return std::fputs(english, stream) >= 0;
}

std::string shownName(const char* name) {
  if (isAscii(name)) return name;
  return inCodePage(outputCodePage(), text::wideOf(name));
}

bool shiftJisToUtf8(const std::string& text, std::string* out) {
  std::wstring wide;
  return shiftJisToWide(text, &wide) && fromWide(CP_UTF8, wide, out);
}

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace cli
