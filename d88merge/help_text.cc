/*
 * Fetches the help answer from the message catalogue by its key.
 */
#include "d88merge/help_text.h"

namespace d88merge {

const messages::Message& mergeHelp() { return messages::messageFor("d88merge --help"); }

}  // namespace d88merge
