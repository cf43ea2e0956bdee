/*
 * Turns a source's error code into text: fixed wording for the two negative codes, the system's
 * for the rest.
 */
#include <cerrno>
#include <cstring>

#include "d88/byte_source.h"

namespace d88 {

const char* readErrorText(int error) {
  if (error == kErrorSourceShrank) return N_("the file became shorter while it was read");
  if (error == kErrorSourceReplaced) {
    return N_("the file was replaced or changed while the run read it");
  }
  // A cause of 0, from a source that cannot tell, reads as EIO.
  return std::strerror(error != 0 ? error : EIO);
}

text::Finding readErrorFinding(int error) {
  if (error == kErrorSourceShrank || error == kErrorSourceReplaced) {
    return text::Finding(readErrorText(error));
  }
  return text::systemFinding(readErrorText(error));
}

}  // namespace d88
