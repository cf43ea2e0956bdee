/*
 * Turns the operands into a flat list of inputs by walking the folders among them depth first.
 * findInputs decides for an operand whether it is walked or taken as it stands, and walk calls
 * itself for the subfolders. Both append to one InputSearch, so the order of the calls is the
 * order of the results. What cannot be listed is recorded there too, and the walk goes on.
 */
#include "collection/input_search.h"

#include <algorithm>
#include <cstdint>

#include "collection/folder_listing.h"
#include "flux/stream_set.h"

namespace collection {

const char kNoFileInside[] = N_("the folder holds no file");

// The reason is held as plain text, so ours is recognised by comparing its characters with the
// constant.
text::SystemText unlistedReason(const UnlistedFolder& folder) {
  if (folder.why != kNoFileInside) return text::systemText(folder.why, text::Finding());
  return text::systemText(folder.why, text::Finding(kNoFileInside));
}

namespace {

// Far deeper than any collection is kept; a walk deeper still gives up there.
constexpr int kMaxDepth = 64;

// An operand may end in a separator already, and '/' counts as one on Windows too: "a/" and "b"
// give "a/b".
std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == kPathSeparator)) {
    return folder + name;
  }
  return folder + kPathSeparator + name;
}

bool isStreamFile(const FolderEntry& entry) {
  std::string prefix;
  std::int32_t cylinder = 0;
  std::int32_t head = 0;
  return entry.kind == EntryKind::kFile &&
         flux::parseStreamFileName(entry.name, &prefix, &cylinder, &head);
}

// The operand itself is depth 0, so folders down to depth 64 are listed and one at depth 65 is
// reported instead.
void walk(const std::string& folder, int depth, InputSearch* search) {
  std::vector<FolderEntry> entries;
  std::string why;
  if (depth > kMaxDepth) {
    search->unlisted.push_back({folder, "folders nested too deep"});
    return;
  }
  if (!listFolder(folder, &entries, &why)) search->unlisted.push_back({folder, why});
  // The platform lists in no set order; sorting makes two runs over the same folder agree.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  // The set is opened just to learn whether it can be, and not at all unless some file name fits.
  const bool streamSet = std::any_of(entries.begin(), entries.end(), isStreamFile) &&
                         flux::openStreamSet(folder.c_str()) != nullptr;
  if (streamSet) search->inputs.push_back({folder, false});
  for (const FolderEntry& entry : entries) {
    const std::string path = joined(folder, entry.name);
    switch (entry.kind) {
      case EntryKind::kFile:
        // Stream files are left out when the folder already stands for them. If the set did not
        // open, they are inputs of their own.
        if (!(streamSet && isStreamFile(entry))) search->inputs.push_back({path, false});
        break;
      case EntryKind::kFolder: walk(path, depth + 1, search); break;
      case EntryKind::kLink:
        ++search->linksPassedBy;
        search->passedBy.push_back({path, true});
        break;
      case EntryKind::kOther: search->passedBy.push_back({path, false}); break;
      case EntryKind::kUnknown: search->unlisted.push_back({path, entry.error}); break;
    }
  }
}

}  // namespace

InputSearch findInputs(const std::vector<std::string>& operands) {
  InputSearch search;
  for (const std::string& operand : operands) {
    EntryKind kind = EntryKind::kOther;
    std::string why;
    if (kindOf(operand, &kind, &why) && kind == EntryKind::kFolder &&
        flux::openStreamSet(operand.c_str()) == nullptr) {
      const std::size_t before = search.inputs.size() + search.unlisted.size();
      walk(operand, 0, &search);
      // Unlisted folders count as well, so one that failed to list is not also said to hold no
      // file. Entries passed by do not: a folder of nothing but links gets this reason.
      if (search.inputs.size() + search.unlisted.size() == before) {
        search.unlisted.push_back({operand, kNoFileInside});
      }
    } else {
      search.inputs.push_back({operand, true});
    }
  }
  return search;
}

}  // namespace collection
