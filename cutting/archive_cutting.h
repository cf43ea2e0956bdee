// Cutting the files of the recognised disks of every image inside an archive.
#ifndef CUTTING_ARCHIVE_CUTTING_H_
#define CUTTING_ARCHIVE_CUTTING_H_

#include "archive/archive_reader.h"
#include "cutting/cut_events.h"
#include "output/output_file.h"

namespace cutting {

// Cuts from each entry of `reader` in the archive's order, one entry in memory
// at a time, as cutDisks cuts an image: the entries together are cut as one
// image holding their disks back to back. To `events`, a note names the entry
// each recognised disk came from, each entry passed over and why, and each
// entry that holds no disk image; `archiveName` names the archive in them. Returns the exit status:
// 1 when the archive is damaged or cannot be read on (what was cut before stays), when a part of an
// entry's image cannot be read or a file could not be kept; 0 otherwise.
int cutArchive(archive::ArchiveReader& reader, const char* archiveName, output::FileSink& sink,
               const CutEvents& events);

}  // namespace cutting

#endif  // CUTTING_ARCHIVE_CUTTING_H_
