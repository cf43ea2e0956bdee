// The parts of writing output files that each platform does its own way, with
// one implementation per platform (output_file_posix.cc, output_file_windows.cc).
#ifndef CUTTER_OUTPUT_FILE_PLATFORM_H_
#define CUTTER_OUTPUT_FILE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "d88/file_identity.h"

namespace cutter {
namespace platform {

// True when the entry `name` itself, or the file it leads to, has `identity`.
bool nameLeadsTo(const char* name, const d88::FileIdentity& identity);

enum class NewFileResult {
  kWritten,
  kNameTaken,  // something, of whatever kind, stands under the name
  kFailed,
};

// Creates `path` exclusively as a new file with the permissions of any new file,
// writes the bytes and closes it. Nothing standing under `path` is ever opened.
// kFailed, with the system's reason in *reason, leaves no file under `path`.
NewFileResult writeNewFile(const std::string& path, const void* data, std::size_t size,
                           std::string* reason);

// Renames `from` to `to`, replacing any file standing under `to`. False, with
// the system's reason in *reason, when `to` cannot be replaced.
bool replaceFile(const std::string& from, const char* to, std::string* reason);

// A number told apart from that of any other process running at the same time.
std::uint64_t processNumber();

}  // namespace platform
}  // namespace cutter

#endif  // CUTTER_OUTPUT_FILE_PLATFORM_H_
