// The inputs of a run over a collection: the files the operands name, and every
// file inside the folders they name, walked in a stable order.
#ifndef COLLECTION_INPUT_SEARCH_H_
#define COLLECTION_INPUT_SEARCH_H_

#include <string>
#include <vector>

#include "text/finding.h"

namespace collection {

struct FoundInput {
  std::string path;
  // Named on the command line, not met in a folder: a file that is no image
  // is then a fault, as it always was.
  bool named = false;
};

// Why a folder named is passed over when its walk finds nothing to read.
extern const char kNoFileInside[];

// A folder that could not be listed (to its end) or held nothing, or an
// entry of a folder that cannot be looked at, and why.
struct UnlistedFolder {
  std::string path;
  std::string why;
};

// What a walk passes over that is neither a file nor a folder.
struct PassedEntry {
  std::string path;
  bool link = false;  // a link, not followed; else a device, a FIFO or a socket
};

// Why `folder` is unlisted: the system's text, or ours for a folder that holds
// no file.
text::SystemText unlistedReason(const UnlistedFolder& folder);

struct InputSearch {
  std::vector<FoundInput> inputs;  // in the operands' order, each folder's names in byte order
  std::vector<UnlistedFolder> unlisted;
  int linksPassedBy = 0;              // links met inside folders, not followed
  std::vector<PassedEntry> passedBy;  // the links and the rest, in the walk's order
};

// The inputs `operands` lead to. An operand that is a folder (followed when it
// is a link: the user named it) is walked through, its subfolders too, but no
// link inside it is followed, so a walk always ends. A folder holding a
// KryoFlux stream set gives the set as one input, named by the folder, beside
// its other files. An operand that names nothing is kept as an input named,
// so that its reading says why. The walk goes on past what it cannot list or
// look at, each named in `unlisted`, and walks what a folder listed before its
// listing failed.
InputSearch findInputs(const std::vector<std::string>& operands);

}  // namespace collection

#endif  // COLLECTION_INPUT_SEARCH_H_
