#include "cli/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "messages/language.h"

namespace cli {

namespace {

// The names C libraries give the Shift_JIS family as a locale's character set:
// a terminal in such a locale shows the texts' own bytes.
bool isShiftJis(const std::string& charset) {
  static const char* const kNames[] = {"SHIFT_JIS",   "SHIFT-JIS", "SJIS",      "CP932",
                                       "WINDOWS-31J", "MS_KANJI",  "CSSHIFTJIS"};
  for (const char* name : kNames) {
    if (strcasecmp(charset.c_str(), name) == 0) return true;
  }
  return false;
}

// True for the names the C library gives the C locale, which has no character
// set beyond ASCII.
bool isCLocale(const char* name) {
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// The character set a terminal is taken to show: that of the user's locale,
// but UTF-8 in the C locale, which is also what a locale that cannot be set
// leaves. A terminal left in the C locale almost always shows UTF-8, and ASCII
// has no form for the texts at all. The program's own locale is put back: the
// rest of the tool runs in the C locale, as it always has.
std::string terminalCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const char* user = std::setlocale(LC_CTYPE, "");
  const std::string charset = user == nullptr || isCLocale(user) ? "UTF-8" : nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

bool isUtf8(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// The character set a locale's name gives after its dot ("UTF-8" of
// "ja_JP.UTF-8") when that is UTF-8, else "": what a locale that is not
// installed still says for certain.
std::string utf8OfName() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && name[0] != '\0') break;
  }
  if (name == nullptr) return "";
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return "";
  std::string codeset = dot + 1;
  codeset = codeset.substr(0, codeset.find('@'));
  return isUtf8(codeset) ? "UTF-8" : "";
}

// The character set of the user's locale for a file or a pipe; "" in the C
// locale, whose readers expect no more than ASCII, and in a locale that cannot
// be set unless its name says UTF-8.
std::string fileCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const char* user = std::setlocale(LC_CTYPE, "");
  const std::string charset = user == nullptr   ? utf8OfName()
                              : isCLocale(user) ? ""
                                                : nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

}  // namespace

bool convertShiftJis(const std::string& text, const char* charset, std::string* out) {
  return convertText(text, "SHIFT_JIS", charset, out);
}

bool convertText(const std::string& text, const char* from, const char* to, std::string* out) {
  out->clear();
#if defined(__EMSCRIPTEN__)
  // The page reads every text as it stands, the Shift_JIS lines with the
  // browser's own decoder and the messages in UTF-8: its module links none of
  // the C library's conversion tables.
  (void)text;
  (void)from;
  (void)to;
  return false;
#else
  const iconv_t conversion = iconv_open(to, from);
  if (conversion == reinterpret_cast<iconv_t>(-1)) return false;
  // Ample for any character set a terminal uses, shift sequences included.
  std::string converted(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* next = &converted[0];
  std::size_t outLeft = converted.size();
  // A count above zero means characters replaced by a stand-in, which some
  // iconv implementations do rather than fail.
  const bool done = iconv(conversion, &in, &inLeft, &next, &outLeft) == 0 &&
                    iconv(conversion, nullptr, nullptr, &next, &outLeft) == 0;
  iconv_close(conversion);
  if (!done) return false;
  converted.resize(converted.size() - outLeft);
  *out = converted;
  return true;
#endif
}

bool writeShiftJis(std::FILE* stream, const char* text) {
  if (isatty(fileno(stream))) {
    static const std::string charset = terminalCharset();
    std::string converted;
    if (!isShiftJis(charset) && convertShiftJis(text, charset.c_str(), &converted)) {
      return std::fwrite(converted.data(), 1, converted.size(), stream) == converted.size();
    }
  }
  return std::fputs(text, stream) >= 0;
}

namespace {

// The character set setMessageCharset chose, or empty.
std::string& chosenCharset() {
  static std::string charset;
  return charset;
}

}  // namespace

void setMessageCharset(const char* charset) { chosenCharset() = charset; }

bool writeText(std::FILE* stream, const char* plain, const char* text) {
  static const std::string terminal = terminalCharset();
  static const std::string file = fileCharset();
  const std::string& chosen = chosenCharset();
  const std::string& charset = !chosen.empty() ? chosen : isatty(fileno(stream)) ? terminal : file;
  std::string converted;
  if (isUtf8(charset)) {
    converted = text;
  } else if (charset.empty() || !convertText(text, "UTF-8", charset.c_str(), &converted)) {
    converted.clear();
  }
  if (!converted.empty()) {
    return std::fwrite(converted.data(), 1, converted.size(), stream) == converted.size();
  }
  return std::fputs(plain, stream) >= 0;
}

bool writeMessage(std::FILE* stream, const char* english, const char* japanese) {
  if (japanese != nullptr && messages::userLanguage() == messages::Language::kJapanese) {
    return writeText(stream, english, japanese);
  }
  return std::fputs(english, stream) >= 0;
}

std::string shownName(const char* name) { return name; }

bool shiftJisToUtf8(const std::string& text, std::string* out) {
  return convertShiftJis(text, "UTF-8", out);
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace cli
