// The language the user reads messages in.
#ifndef MESSAGES_LANGUAGE_H_
#define MESSAGES_LANGUAGE_H_

namespace messages {

enum class Language { kEnglish, kJapanese };

// The language of the locale variables as GNU programs read them, each null or
// empty when unset: the messages' locale is the first set of LC_ALL,
// LC_MESSAGES and LANG; in the C or POSIX locale (or none) English. Otherwise
// the first entry of the colon-separated LANGUAGE list that names Japanese or
// English decides, and without one the locale's own language: Japanese for
// "ja" and "ja_*", English for any other. `system` stands in for the locale
// when no variable is set (the system's own language on Windows, else null).
Language languageOf(const char* lcAll, const char* lcMessages, const char* lang,
                    const char* language, const char* system);

// The language of this process's environment, read once, or the one
// setUserLanguage set.
Language userLanguage();

// Sets the language userLanguage() gives from now on: for the page, which has
// no environment of its own and shows the language its reader chose.
void setUserLanguage(Language language);

// The system's own language as a locale name ("ja" for Japanese) when the
// platform has one beside the environment (Windows), else nullptr.
const char* systemLanguage();

}  // namespace messages

#endif  // MESSAGES_LANGUAGE_H_
