// d88cut's answer to --help and -h.
#ifndef CUTTER_HELP_TEXT_H_
#define CUTTER_HELP_TEXT_H_

namespace cutter {

extern const char kCutterHelp[];

}  // namespace cutter

#endif  // CUTTER_HELP_TEXT_H_
