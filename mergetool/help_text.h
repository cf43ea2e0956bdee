// d88merge's answer to --help.
#ifndef MERGETOOL_HELP_TEXT_H_
#define MERGETOOL_HELP_TEXT_H_

namespace mergetool {

extern const char kMergeHelp[];

}  // namespace mergetool

#endif  // MERGETOOL_HELP_TEXT_H_
