// Small archives for the fuzzers' seeds and the tests, made without outside
// tools: by libarchive's writer, and an LHA archive (which libarchive does not
// write) stored byte by byte.
#ifndef TESTIMAGES_ARCHIVE_WRITERS_H_
#define TESTIMAGES_ARCHIVE_WRITERS_H_

#include <string>
#include <utility>
#include <vector>

#include "testimages/d88_builder.h"

namespace archive_writers {

using NamedBytes = std::pair<std::string, d88build::Bytes>;

// `files` as an archive of libarchive's `format` ("zip", "7zip", "gnutar",
// "raw" for one file) through `filter` ("none", "gzip", "bzip2", "xz"), or
// nothing when libarchive cannot write it.
d88build::Bytes written(const char* format, const char* filter,
                        const std::vector<NamedBytes>& files);

// `files` in an LHA archive of level-0 headers, each stored (-lh0-) with its
// CRC-16.
d88build::Bytes storedLzh(const std::vector<NamedBytes>& files);

}  // namespace archive_writers

#endif  // TESTIMAGES_ARCHIVE_WRITERS_H_
