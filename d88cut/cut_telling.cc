#include "d88cut/cut_telling.h"

#include <cstdio>
#include <string>

#include "cli/console.h"
#include "cli/standard_output.h"
#include "cutting/cutter.h"

namespace d88cut {

void tellCutEvent(const cutting::CutEvent& event) {
  using Kind = cutting::CutEvent::Kind;
  switch (event.kind) {
    case Kind::kRecognised: cli::writeShiftJis(stdout, event.line); return;
    case Kind::kCutting: std::printf("cutting ... %s\n", event.line); return;
    case Kind::kNote:
    case Kind::kFault:
      cli::flushStandardOutput();
      cli::printFinding(stderr, event.finding);
      break;
    case Kind::kUnopenable:
      cli::flushStandardOutput();
      cli::writeShiftJis(stderr, cutting::kOpenFailedMessage);
      break;
  }
  // Where the C library buffers standard error (a Windows one into a file),
  // the line goes out before the next one on standard output.
  std::fflush(stderr);
}

}  // namespace d88cut
