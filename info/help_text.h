// d88info's answer to --help and -h.
#ifndef INFO_HELP_TEXT_H_
#define INFO_HELP_TEXT_H_

namespace info {

extern const char kInfoHelp[];

}  // namespace info

#endif  // INFO_HELP_TEXT_H_
