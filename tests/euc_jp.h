// UTF-8 text in EUC-JP, for the tests of Japanese output in an EUC-JP locale
// (POSIX only: the C library's iconv).
#ifndef TESTS_EUC_JP_H_
#define TESTS_EUC_JP_H_

#include <iconv.h>

#include <string>

namespace testing_support {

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

#endif  // TESTS_EUC_JP_H_
