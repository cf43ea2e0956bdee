// d88merge's command line: its table of options and what a given line asks for.
#ifndef D88MERGE_MERGE_OPTIONS_H_
#define D88MERGE_MERGE_OPTIONS_H_

#include <string>
#include <vector>

#include "text/finding.h"

namespace d88merge {

struct MergeRequest {
  enum class Action {
    kMerge,
    kHelp,        // --help or -h was given
    kVersion,     // --version was given, and no --help
    kUsageError,  // `error` says what is wrong, a line of its own
  };
  Action action = Action::kUsageError;
  text::Finding error;
  std::string output;
  bool force = false;  // -f: an existing OUTPUT may be replaced
  std::vector<std::string> inputs;
};

// Reads argv[1..argc-1] by the GNU rules of cli::parseCommandLine. --help or -h,
// then --version, answer whatever else the command line holds; otherwise the
// first error met, in the order of the arguments, is the one reported.
MergeRequest readMergeRequest(int argc, const char* const* argv);

}  // namespace d88merge

#endif  // D88MERGE_MERGE_OPTIONS_H_
