// Japanese locales built for the tests of Japanese output (the C library's own
// are seldom installed), and UTF-8 text in EUC-JP to compare with what such a
// locale writes. POSIX only: localedef and the C library's iconv.
#ifndef TESTS_JAPANESE_LOCALES_H_
#define TESTS_JAPANESE_LOCALES_H_

#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

namespace testing_support {

// Builds each of `locales`, a name and its character map such as
// {"ja_JP.EUC-JP", "EUC-JP"}, from the ja_JP sources into `folder` (for
// LOCPATH); false when the sources (Debian's package locales) or localedef are
// missing.
inline bool buildJapaneseLocales(
    const std::filesystem::path& folder,
    std::initializer_list<std::pair<const char*, const char*>> locales) {
  if (!std::filesystem::exists("/usr/share/i18n/locales/ja_JP")) return false;
  std::filesystem::create_directory(folder);
  for (const auto& [name, charmap] : locales) {
    const std::filesystem::path built = folder / name;
    const std::string command = std::string("localedef --no-warnings=ascii -i ja_JP -f ") +
                                charmap + " '" + built.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(built / "LC_CTYPE")) {
      return false;
    }
  }
  return true;
}

// `text` in EUC-JP, or "" when the C library has no such conversion or the
// text holds a character EUC-JP lacks.
inline std::string utf8ToEucJp(const std::string& text) {
  const iconv_t conversion = iconv_open("EUC-JP", "UTF-8");
  if (conversion == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(text.size() * 2, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* next = &out[0];
  std::size_t outLeft = out.size();
  const bool done = iconv(conversion, &in, &inLeft, &next, &outLeft) == 0;
  iconv_close(conversion);
  out.resize(done ? out.size() - outLeft : 0);
  return out;
}

}  // namespace testing_support

#endif  // TESTS_JAPANESE_LOCALES_H_
