/*
 * Fetches the help by its key, holding no text itself.
 */
#include "d88cut/help_text.h"

namespace d88cut {

const messages::Message& cutterHelp() { return messages::messageFor("d88cut --help"); }

}  // namespace d88cut
