// The arguments are bytes as the system hands them over: nothing to turn.
#include "cli/arguments.h"

namespace cli {

void takeArguments(int*, char***) {}

}  // namespace cli
