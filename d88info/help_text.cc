#include "d88info/help_text.h"

namespace d88info {

const messages::Message& infoHelp() {
  // The build writes the catalogue's table from po/, which holds this message;
  // the stand-in only keeps a catalogue without it from crashing the program.
  static const messages::Message kMissing = {"d88info --help", "", nullptr};
  const messages::Message* help = messages::findMessage("d88info --help");
  return help != nullptr ? *help : kMissing;
}

}  // namespace d88info
