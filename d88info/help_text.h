// d88info's answer to --help and -h.
#ifndef D88INFO_HELP_TEXT_H_
#define D88INFO_HELP_TEXT_H_

namespace d88info {

extern const char kInfoHelp[];

}  // namespace d88info

#endif  // D88INFO_HELP_TEXT_H_
