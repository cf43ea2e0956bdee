/*
 * Looks the help up by key; the wording lives elsewhere.
 */
#include "d88info/help_text.h"

namespace d88info {

const messages::Message& infoHelp() { return messages::messageFor("d88info --help"); }

}  // namespace d88info
