// The arguments from the UTF-16 command line, split by the shell's rules
// (CommandLineToArgvW), each turned into UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "text/utf16.h"

namespace cli {

void takeArguments(int* argc, char*** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide command line, the C library's argv is all there is.
  if (wide == nullptr) return;
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(text::utf8Of(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& arg : texts) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  *argc = count;
  *argv = pointers.data();
}

}  // namespace cli
