// The messages of the programs in English and Japanese, built from the
// catalogue po/d88cut.pot and po/ja.po (cmake/po_catalogue.cmake).
#ifndef MESSAGES_CATALOGUE_H_
#define MESSAGES_CATALOGUE_H_

#include <cstddef>

#include "messages/language.h"

namespace messages {

// One message: its msgctxt (nullptr when it has none), its English (ASCII, as
// the reports in English are), and its Japanese (UTF-8).
struct Message {
  const char* context;
  const char* english;
  const char* japanese;
};

// Every message of the programs, in the catalogue's order (the page's messages
// are in the page's own table).
extern const Message kCatalogue[];
extern const std::size_t kCatalogueSize;

// The message whose msgctxt is `context`, or nullptr.
const Message* findMessage(const char* context);

// The message whose msgctxt is `context`. The build makes the catalogue's table
// from po/, which holds every message the programs name; a message without an
// entry stands empty, so that a slip cannot crash a program.
const Message& messageFor(const char* context);

// The Japanese of the message without msgctxt whose English is `english`, or
// nullptr when the catalogue has none.
const char* japaneseOf(const char* english);

// The message without msgctxt whose English is `english` in `language`: its
// Japanese when the catalogue has one, else `english` itself.
const char* inLanguage(Language language, const char* english);

}  // namespace messages

#endif  // MESSAGES_CATALOGUE_H_
