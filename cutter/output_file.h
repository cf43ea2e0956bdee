// Writing an output file so that a failure loses nothing.
#ifndef CUTTER_OUTPUT_FILE_H_
#define CUTTER_OUTPUT_FILE_H_

#include <cstddef>
#include <string>

#include "cutter/cutter.h"

namespace cutter {

// Writes `size` bytes as the file `name`, raw. The bytes go to a temporary file
// beside it first, which replaces `name` only once it is complete, so that on
// failure an existing file of that name stays as it was and no partial file is
// left. False on failure, with the system's reason in *reason.
bool writeFileReplacing(const char* name, const void* data, std::size_t size,
                        std::string* reason);

// Keeps each file in the working folder, by writeFileReplacing.
class WorkingFolderSink final : public FileSink {
 public:
  bool store(const char* name, const void* data, std::size_t size,
             std::string* reason) override {
    return writeFileReplacing(name, data, size, reason);
  }
};

}  // namespace cutter

#endif  // CUTTER_OUTPUT_FILE_H_
