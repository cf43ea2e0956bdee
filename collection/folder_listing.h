// The entries of one folder, as the platform lists them: the part of a walk
// through a collection that each system does its own way.
#ifndef COLLECTION_FOLDER_LISTING_H_
#define COLLECTION_FOLDER_LISTING_H_

#include <string>
#include <vector>

namespace collection {

enum class EntryKind {
  kFile,
  kFolder,
  kLink,     // a symbolic link or another reparse point: never followed in a walk
  kOther,    // a device, a FIFO, a socket
  kUnknown,  // the system cannot say what it is: FolderEntry::error says why
};

struct FolderEntry {
  std::string name;  // UTF-8 on Windows, the bytes as stored elsewhere
  EntryKind kind = EntryKind::kOther;
  std::string error;  // kUnknown: why it cannot be looked at
};

// The entries of the folder `path` (UTF-8 on Windows), "." and ".." left out,
// in no particular order. False, with the reason in *error, when the folder
// cannot be listed to its end: *entries then holds those listed before.
bool listFolder(const std::string& path, std::vector<FolderEntry>* entries, std::string* error);

// What `path` names when followed through links: a file, a folder or something
// else. False, with the reason in *error, when it names nothing that can be
// looked at.
bool kindOf(const std::string& path, EntryKind* kind, std::string* error);

// The separator the platform joins a folder and a name with.
extern const char kPathSeparator;

}  // namespace collection

#endif  // COLLECTION_FOLDER_LISTING_H_
