// d88cut's answer to --help and -h.
#ifndef D88CUT_HELP_TEXT_H_
#define D88CUT_HELP_TEXT_H_

namespace d88cut {

extern const char kCutterHelp[];

}  // namespace d88cut

#endif  // D88CUT_HELP_TEXT_H_
