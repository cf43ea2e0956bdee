#include "d88merge/help_text.h"

namespace d88merge {

const messages::Message& mergeHelp() {
  // The build writes the catalogue's table from po/, which holds this message;
  // the stand-in only keeps a catalogue without it from crashing the program.
  static const messages::Message kMissing = {"d88merge --help", "", nullptr};
  const messages::Message* help = messages::findMessage("d88merge --help");
  return help != nullptr ? *help : kMissing;
}

}  // namespace d88merge
