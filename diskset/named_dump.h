// What a dump named by a path is read from: most are one file, a KryoFlux
// stream set is many.
#ifndef DISKSET_NAMED_DUMP_H_
#define DISKSET_NAMED_DUMP_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "d88/byte_source.h"

namespace diskset {

// The source openDump is to read for `path`: the KryoFlux stream set it names
// (one of the set's files, or the folder holding them), or else `file`. A
// set's files' bytes in all go to *setBytes, when given.
std::unique_ptr<d88::ByteSource> dumpSource(const char* path, std::unique_ptr<d88::ByteSource> file,
                                            std::int64_t* setBytes = nullptr);

// What the files of a dump held in memory hold: a stream set's files alone,
// without the header that joins them (an archive's stream set).
std::int64_t heldDumpBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace diskset

#endif  // DISKSET_NAMED_DUMP_H_
