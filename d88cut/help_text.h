// d88cut's answer to --help and -h, from the catalogue (po/), in English and Japanese.
#ifndef D88CUT_HELP_TEXT_H_
#define D88CUT_HELP_TEXT_H_

#include "messages/catalogue.h"

namespace d88cut {

// The catalogue's message "d88cut --help".
const messages::Message& cutterHelp();

}  // namespace d88cut

#endif  // D88CUT_HELP_TEXT_H_
