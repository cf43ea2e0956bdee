#include "output/output_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "d88/file_identity.h"
#include "output/output_file_platform.h"

namespace output {

namespace {

// Spreads the bits of x over the whole word (the finaliser of splitmix64).
std::uint64_t scrambled(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Where the last part of a path starts.
std::size_t lastPartOf(const std::string& path) {
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? 0 : slash + 1;
}

// The folder part of a path: "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::size_t last = lastPartOf(path);
  if (last == 0) return ".";
  return last == 1 ? path.substr(0, 1) : path.substr(0, last - 1);
}

bool sameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  d88::FileIdentity first, second;
  return d88::identifyPath(a.c_str(), true, &first) &&
         d88::identifyPath(b.c_str(), true, &second) && d88::sameFile(first, second);
}

bool matches(const d88::FileIdentity& found, const d88::FileIdentity& identity) {
  return d88::sameFile(found, identity) || d88::sameStamp(found, identity);
}

}  // namespace

// NAME.d88cut-XXXXXXXXXXXX: beside the output, so that the rename stays within
// one folder, and new at every try, so that runs at once do not meet; a name
// planted ahead costs one more try, since the file is only ever created new.
std::string temporaryName(const char* name) {
  static std::uint64_t drawn = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const std::uint64_t value =
      scrambled(processNumber() ^ scrambled(static_cast<std::uint64_t>(now) ^ (++drawn << 48)) ^
                scrambled(static_cast<std::uint64_t>(wall)));
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".d88cut-%012llx",
                static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFu));
  return std::string(name) + suffix;
}

ProtectedFile ProtectedFile::of(const d88::FileSource& file, const char* path) {
  ProtectedFile kept;
  kept.path_ = path;
  kept.identified_ = file.identify(&kept.identity_);
  return kept;
}

ProtectedFile ProtectedFile::ofEvery(const d88::ByteSource& source, const char* path) {
  std::vector<d88::FileRead> files;
  source.listFilesRead(&files);
  ProtectedFile kept;
  for (const d88::FileRead& file : files) {
    kept.add(of(*file.file, file.path.empty() ? path : file.path.c_str()));
  }
  return kept;
}

ProtectedFile ProtectedFile::at(const char* path) {
  // Asked by name, not opened: `path` may be a folder (a KryoFlux stream set).
  ProtectedFile kept;
  kept.path_ = path;
  kept.identified_ = d88::identifyPath(path, true, &kept.identity_);
  return kept;
}

bool ProtectedFile::isNamedBy(const char* name) const {
  for (const ProtectedFile& other : others_) {
    if (other.isNamedBy(name)) return true;
  }
  if (path_.empty()) return false;
  d88::FileIdentity found;
  if (!d88::identifyPath(name, false, &found)) return false;
  if (identified_) {
    if (matches(found, identity_)) return true;
    if (d88::identifyPath(name, true, &found) && matches(found, identity_)) return true;
  } else {
    std::error_code error;
    if (std::filesystem::equivalent(std::filesystem::u8path(path_), std::filesystem::u8path(name),
                                    error))
      return true;
  }
  // Where each spelling of a name has an index number of its own, the name alone
  // tells: a case-insensitive folder holds one entry for both.
  const std::string output = name;
  return equalIgnoringAsciiCase(output.substr(lastPartOf(output)),
                                path_.substr(lastPartOf(path_))) &&
         sameFolder(folderOf(output), folderOf(path_));
}

bool isNoFile(StoreResult result) { return !noFileKind(result).empty(); }

text::Finding noFileKind(StoreResult result) {
  switch (result) {
    case StoreResult::kCharacterDevice: return text::Finding(N_("a character device"));
    case StoreResult::kBlockDevice: return text::Finding(N_("a block device"));
    case StoreResult::kFifo: return text::Finding(N_("a FIFO"));
    case StoreResult::kSocket: return text::Finding(N_("a socket"));
    default: return text::Finding();
  }
}

bool nameIsTaken(const char* name) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(std::filesystem::u8path(name), error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

StoreResult writeFileReplacing(const char* name, const void* data, std::size_t size,
                               const ProtectedFile& keep, std::string* reason,
                               const WriteOptions& options) {
  // Looked at first, so that nothing is written for the image's name or a name
  // that is not to be replaced, and again by the platform just before the name
  // is taken.
  if (keep.isNamedBy(name)) return StoreResult::kProtected;
  const StoreResult noFile = noFileUnder(name);
  if (noFile != StoreResult::kStored) return noFile;
  if (!options.replaceExisting && nameIsTaken(name)) return StoreResult::kExists;
  return storeFileOnPlatform(name, data, size, keep, options, reason);
}

}  // namespace output
