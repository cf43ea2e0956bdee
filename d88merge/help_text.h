// d88merge's answer to --help and -h, from the catalogue (po/), in English and Japanese.
#ifndef D88MERGE_HELP_TEXT_H_
#define D88MERGE_HELP_TEXT_H_

#include "messages/catalogue.h"

namespace d88merge {

// The catalogue's message "d88merge --help".
const messages::Message& mergeHelp();

}  // namespace d88merge

#endif  // D88MERGE_HELP_TEXT_H_
