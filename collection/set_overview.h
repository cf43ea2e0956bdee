// The answer to "where is the set in my collection, and how good can it be
// made": for each disk of the set, every copy found, the best of them, and what
// a merge of them all would give of each file, judged from the copies' digests.
#ifndef COLLECTION_SET_OVERVIEW_H_
#define COLLECTION_SET_OVERVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "collection/collection_reading.h"

namespace collection {

struct CopyPlace {
  std::size_t input = 0;  // into the inputs read
  std::size_t image = 0;  // into that input's images
  const DiskCopy* copy = nullptr;
  std::int32_t complete = 0;  // its files complete
  std::int32_t goodSectors = 0;
  // Its files not complete, those complete but with a marked sector, and those
  // complete with a sector a capture's decoding rebuilt, in table order.
  std::vector<std::string> shortFiles;
  std::vector<std::string> markedFiles;
  std::vector<std::string> rebuiltFiles;
};

struct MergedFileOutlook {
  std::string name;
  std::int32_t length = 0;
  std::int32_t sectors = 0;          // of its run
  std::int32_t withoutGoodCopy = 0;  // sectors no copy holds good
  std::int32_t disagreeing = 0;      // sectors whose good copies differ
  std::int32_t rebuilt = 0;          // sectors whose every good copy was rebuilt
};

struct DiskOutlook {
  std::int32_t row = 0;
  std::vector<CopyPlace> places;  // in input order, then disk order
  std::size_t best = 0;           // into places
  std::vector<MergedFileOutlook> merged;
};

struct SetOverview {
  std::vector<DiskOutlook> disks;  // the disks of the set found, in set order
  // The inputs a merge of every copy reads, each once, in input order.
  std::vector<std::size_t> mergeInputs;
};

// The overview of what `reads` found.
SetOverview overviewOf(const std::vector<InputRead>& reads);

// `argument` as a shell reads it back: as it stands when every byte is safe,
// in single quotes when every byte is printable ASCII, else in $'...' with
// every other byte as \xNN. On Windows, in the command prompt's double quotes.
std::string shellQuoted(const std::string& argument);

}  // namespace collection

#endif  // COLLECTION_SET_OVERVIEW_H_
