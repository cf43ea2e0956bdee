// Archives of a synthetic collection: zip and 7z written with libarchive's
// writer, lzh with the jlha program. Every entry gets the same fixed time, so
// the same entries give the same bytes.
#ifndef TESTIMAGES_COLLECTION_ARCHIVES_H_
#define TESTIMAGES_COLLECTION_ARCHIVES_H_

#include <string>
#include <vector>

#include "testimages/d88_builder.h"

namespace collbuild {

enum class ArchiveKind { kZip, kSevenZip, kLzh };
const char* archiveExtension(ArchiveKind kind);

struct ArchiveEntry {
  std::string name;  // its path inside the archive, folders separated by '/'
  d88build::Bytes bytes;
};

// Writes `entries` as an archive of `kind` at `path`. An lzh is written by jlha
// from copies of the entries in `scratch`, a folder that is made and removed
// again. False, with *why set, when it cannot be written.
bool writeArchive(ArchiveKind kind, const std::string& path,
                  const std::vector<ArchiveEntry>& entries, const std::string& scratch,
                  std::string* why);

// Whether jlha, which writes the lzh archives, is on PATH.
bool lzhWriterFound();

}  // namespace collbuild

#endif  // TESTIMAGES_COLLECTION_ARCHIVES_H_
