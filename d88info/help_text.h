// d88info's answer to --help and -h, from the catalogue (po/), in English and Japanese.
#ifndef D88INFO_HELP_TEXT_H_
#define D88INFO_HELP_TEXT_H_

#include "messages/catalogue.h"

namespace d88info {

// The catalogue's message "d88info --help".
const messages::Message& infoHelp();

}  // namespace d88info

#endif  // D88INFO_HELP_TEXT_H_
