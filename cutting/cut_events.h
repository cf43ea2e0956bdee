// What a cut met, handed to the program that tells it, in the order it was met.
#ifndef CUTTING_CUT_EVENTS_H_
#define CUTTING_CUT_EVENTS_H_

#include <functional>

#include "text/finding.h"

namespace cutting {

struct CutEvent {
  enum class Kind {
    kRecognised,  // a disk of the set recognised: `line`, its Shift_JIS line
    kCutting,     // a file about to be kept: `line`, its name
    kNote,   // a note (a disk read from an entry, an entry passed over, a zero fill): `finding`
    kFault,  // a part that cannot be read, a file that cannot be kept: `finding`
    kUnopenable,  // the image cannot be opened as any dump
  };
  Kind kind = Kind::kNote;
  const char* line = nullptr;
  text::Finding finding;
};

// Takes each event as it happens; an empty one takes none.
using CutEvents = std::function<void(const CutEvent&)>;

}  // namespace cutting

#endif  // CUTTING_CUT_EVENTS_H_
