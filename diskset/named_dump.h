// What a dump named by a path is read from: most are one file, a KryoFlux
// stream set is many.
#ifndef DISKSET_NAMED_DUMP_H_
#define DISKSET_NAMED_DUMP_H_

#include <cstdint>
#include <memory>

#include "d88/byte_source.h"

namespace diskset {

// The source openDump is to read for `path`: the KryoFlux stream set it names
// (one of the set's files, or the folder holding them), or else `file`. A
// set's files' bytes in all go to *setBytes, when given.
std::unique_ptr<d88::ByteSource> dumpSource(const char* path, std::unique_ptr<d88::ByteSource> file,
                                            std::int64_t* setBytes = nullptr);

}  // namespace diskset

#endif  // DISKSET_NAMED_DUMP_H_
