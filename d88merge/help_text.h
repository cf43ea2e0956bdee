// d88merge's answer to --help.
#ifndef D88MERGE_HELP_TEXT_H_
#define D88MERGE_HELP_TEXT_H_

namespace d88merge {

extern const char kMergeHelp[];

}  // namespace d88merge

#endif  // D88MERGE_HELP_TEXT_H_
