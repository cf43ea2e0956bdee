#include "d88cut/help_text.h"

namespace d88cut {

const messages::Message& cutterHelp() {
  // The build writes the catalogue's table from po/, which holds this message;
  // the stand-in only keeps a catalogue without it from crashing the program.
  static const messages::Message kMissing = {"d88cut --help", "", nullptr};
  const messages::Message* help = messages::findMessage("d88cut --help");
  return help != nullptr ? *help : kMissing;
}

}  // namespace d88cut
