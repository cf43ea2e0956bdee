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
  ProtectedFile kept;
  kept.path_ = path;
  kept.identified_ = file.identify(&kept.identity_);
  return kept;
}

ProtectedFile ProtectedFile::at(const char* path) {
  const std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path);
  if (file == nullptr) {
    ProtectedFile kept;
    kept.path_ = path;
    return kept;
  }
  return of(*file, path);
}

bool ProtectedFile::isNamedBy(const char* name) const {
  if (path_.empty()) return false;
  if (identified_) return platform::nameLeadsTo(name, identity_);
  std::error_code error;
  return std::filesystem::equivalent(path_, name, error);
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
