#include "cutter/output_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cutter/output_file_platform.h"

namespace cutter {

namespace {

// Clashes come from another run picking the same name at once, or from a file
// planted under it; either way a few fresh names get past them.
constexpr int kTemporaryNameAttempts = 100;

// Spreads the bits of x over the whole word (the finaliser of splitmix64).
std::uint64_t scrambled(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// NAME.d88cut-XXXXXXXXXXXX: beside the output, so that the rename stays within
// one folder, and new at every try, so that runs at once do not meet; a name
// planted ahead costs one more try, since the file is only ever created new.
std::string temporaryName(const char* name) {
  static std::uint64_t drawn = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const std::uint64_t value = scrambled(
      platform::processNumber() ^ scrambled(static_cast<std::uint64_t>(now) ^ (++drawn << 48)) ^
      scrambled(static_cast<std::uint64_t>(wall)));
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".d88cut-%012llx",
                static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFu));
  return std::string(name) + suffix;
}

}  // namespace

ProtectedFile ProtectedFile::of(const d88::FileSource& file, const char* path) {
  Entry entry;
  entry.path = path;
  entry.identified = file.identify(&entry.identity);
  ProtectedFile kept;
  kept.entries_.push_back(entry);
  return kept;
}

ProtectedFile ProtectedFile::at(const char* path) {
  const std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path);
  if (file == nullptr) {
    ProtectedFile kept;
    kept.entries_.push_back(Entry{path, false, {}});
    return kept;
  }
  return of(*file, path);
}

void ProtectedFile::add(const ProtectedFile& other) {
  entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
}

bool ProtectedFile::isNamedBy(const char* name) const {
  for (const Entry& entry : entries_) {
    if (entry.path.empty()) continue;
    if (entry.identified) {
      if (platform::nameLeadsTo(name, entry.identity)) return true;
      continue;
    }
    std::error_code error;
    if (std::filesystem::equivalent(entry.path, name, error)) return true;
  }
  return false;
}

StoreResult writeFileReplacing(const char* name, const void* data, std::size_t size,
                               const ProtectedFile& keep, std::string* reason) {
  std::string temporary;
  platform::NewFileResult created = platform::NewFileResult::kNameTaken;
  for (int attempt = 0;
       attempt < kTemporaryNameAttempts && created == platform::NewFileResult::kNameTaken;
       ++attempt) {
    temporary = temporaryName(name);
    created = platform::writeNewFile(temporary, data, size, reason);
  }
  if (created == platform::NewFileResult::kNameTaken) {
    *reason = "every temporary name tried beside it was taken";
    return StoreResult::kFailed;
  }
  if (created == platform::NewFileResult::kFailed) return StoreResult::kFailed;
  // Checked as late as possible: the name is looked at just before it is replaced.
  if (keep.isNamedBy(name)) {
    std::remove(temporary.c_str());
    return StoreResult::kProtected;
  }
  if (!platform::replaceFile(temporary, name, reason)) {
    std::remove(temporary.c_str());
    return StoreResult::kFailed;
  }
  return StoreResult::kStored;
}

}  // namespace cutter
