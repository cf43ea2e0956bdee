// The parts of writing output files that each platform does its own way, with
// one implementation per platform (output_file_posix.cc, output_file_windows.cc).
#ifndef OUTPUT_OUTPUT_FILE_PLATFORM_H_
#define OUTPUT_OUTPUT_FILE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "output/output_file.h"

namespace output {

// A fresh temporary name beside `name` (output_file.cc): NAME.d88cut-XXXXXXXXXXXX.
std::string temporaryName(const char* name);

// writeFileReplacing, as the platform does it: the new file is written whole
// before any name leads to it, and an interruption by a signal (or a console
// control event) removes it.
StoreResult storeFileOnPlatform(const char* name, const void* data, std::size_t size,
                                const ProtectedFile& keep, const WriteOptions& options,
                                std::string* reason);

// A number told apart from that of any other process running at the same time.
std::uint64_t processNumber();

}  // namespace output

#endif  // OUTPUT_OUTPUT_FILE_PLATFORM_H_
