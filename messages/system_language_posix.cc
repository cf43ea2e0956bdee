#include "messages/language.h"

namespace messages {

// On POSIX systems the locale variables are the whole of the user's choice.
const char* systemLanguage() { return nullptr; }

}  // namespace messages
