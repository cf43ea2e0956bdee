#include "cli/console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

namespace cli {

namespace {

constexpr UINT kShiftJisCodePage = 932;

}  // namespace

bool shiftJisToWide(const std::string& text, std::wstring* out) {
  out->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0],
                          length) != length) {
    return false;
  }
  *out = wide;
  return true;
}

bool writeShiftJis(std::FILE* stream, const char* text) {
  const intptr_t osHandle = _get_osfhandle(_fileno(stream));
  const HANDLE handle = reinterpret_cast<HANDLE>(osHandle);
  DWORD mode = 0;
  std::wstring wide;
  if (osHandle != -1 && GetConsoleMode(handle, &mode) && shiftJisToWide(text, &wide)) {
    // Lines end in CR LF, as a text-mode stream writes them.
    std::wstring lines;
    for (const wchar_t ch : wide) {
      if (ch == L'\n') lines += L'\r';
      lines += ch;
    }
    // What the stream still buffers was written before this text.
    if (std::fflush(stream) != 0) return false;
    DWORD written = 0;
    return WriteConsoleW(handle, lines.data(), static_cast<DWORD>(lines.size()), &written,
                         nullptr) != 0 &&
           written == lines.size();
  }
  return std::fputs(text, stream) >= 0;
}

}  // namespace cli
