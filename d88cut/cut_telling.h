// What d88cut says of a cut's events, as it always has: the recognition lines
// and "cutting ... NAME" on standard output as they stand, notes on standard
// error in the user's language, faults on standard error in English.
#ifndef D88CUT_CUT_TELLING_H_
#define D88CUT_CUT_TELLING_H_

#include "cutting/cut_events.h"

namespace d88cut {

void tellCutEvent(const cutting::CutEvent& event);

}  // namespace d88cut

#endif  // D88CUT_CUT_TELLING_H_
