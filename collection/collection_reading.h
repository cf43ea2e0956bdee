// Reading every input of a collection once, on several threads, keeping of each
// only its summary: the memory a run needs is the threads times the largest
// image, and the results stand in input order whatever the threads did.
#ifndef COLLECTION_COLLECTION_READING_H_
#define COLLECTION_COLLECTION_READING_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "collection/archive_entries.h"
#include "collection/copy_summary.h"
#include "collection/input_search.h"
#include "d88/file_identity.h"
#include "diskset/disk_plan.h"
#include "text/finding.h"

namespace collection {

// One image read: a file, or an entry of an archive.
struct ImageRead {
  std::string name;  // the path, or ARCHIVE:ENTRY
  std::vector<DiskCopy> disks;
  // What d88merge holds of it in memory: the bytes of a disk converted from
  // another format, or of an archive entry read as D88.
  std::int64_t built = 0;
  // A part that failed to read while the rest was (diskset::DumpOpening::partFault).
  text::Finding partFault;
  std::vector<diskset::DiskNearMiss> nearMisses;  // disks whose labels miss a row's narrowly
};

struct InputRead {
  enum class Kind {
    kImages,      // `images` holds what it gave (one, or an archive's entries)
    kNoImage,     // it is no disk image: passed over
    kUnreadable,  // it could not be opened, or a part of it read: `why` says why
  };
  Kind kind = Kind::kNoImage;
  std::string path;         // the file (or folder, for a stream set) read
  bool identified = false;  // `identity` is the file's, as it was read
  d88::FileIdentity identity;
  text::Finding why;
  std::int64_t bytes = 0;  // read from it
  std::vector<ImageRead> images;
  // An archive: what it held and passed over. Its entries that are no disk
  // image are named in `noImage`, those that cannot be opened in `unreadable`
  // with why.
  ArchiveReading archive;
  std::vector<std::string> noImage;
  std::vector<std::pair<std::string, text::Finding>> unreadable;
  // Its images whose converted disks the run's build budget cannot hold, as
  // d88merge's budget refuses them over the same inputs: left out of the set.
  std::vector<std::string> overBudget;
  // An archive with an image in overBudget: d88merge refuses it whole, so
  // its other images are left out too.
  bool leftOutWhole = false;
};

// Another name of a file read earlier: its path, and the path it was read by.
struct SameFile {
  std::string path;
  std::string readAs;
};

// Takes out of `reads` each one of a file read before it under another name (a
// hard link, the same file named twice), so that each file counts once; returns
// their names.
std::vector<SameFile> takeOutSameFiles(std::vector<InputRead>* reads);

// What a progress line shows, at the end of each input.
struct Progress {
  std::int64_t done = 0;
  std::int64_t found = 0;
  std::int64_t bytes = 0;
};

// The number of threads a run takes when not told: the machine's cores, and
// one where threads are not to be had.
int defaultJobs();

// Reads `inputs` on `jobs` threads (1: none but the caller's) into one result
// each, in the same order, the archives among them through `openArchive` when
// it is given. `progress`, when given, is called after each input, from one
// thread at a time. The disks converted are charged to one diskset::BuildBudget
// in input order, whatever the threads did, and those it cannot hold are left
// out, named in overBudget.
// Threads that could not be started: the reading goes on with those that did.
struct ThreadShortfall {
  int started = 0;  // the threads that read, the caller's among them
  std::string why;  // the system's words, or empty when every thread started
};

std::vector<InputRead> readInputs(const std::vector<FoundInput>& inputs, int jobs,
                                  ArchiveOpener openArchive,
                                  const std::function<void(const Progress&)>& progress = {},
                                  ThreadShortfall* shortfall = nullptr);

}  // namespace collection

#endif  // COLLECTION_COLLECTION_READING_H_
