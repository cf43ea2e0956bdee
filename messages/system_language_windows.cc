#include "messages/language.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace messages {

// Windows sets no locale variables: the language of its user interface stands
// for them.
const char* systemLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : nullptr;
}

}  // namespace messages
