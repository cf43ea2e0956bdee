/*
 * Joins the stream files of one disk into a single run of bytes, a header and then the files, by
 * two routes. openStreamSet finds the files in a folder and hands them to StreamSetSource, which
 * reads them on demand; StreamSetGathering collects files already in memory and copies them into
 * one buffer. Both routes build the header with setHeader and order the files by cylinder, then
 * head, so a reader sees the same layout from either. Names are taken apart by
 * parseStreamFileName, whose prefix decides which files belong together.
 */
#include "flux/stream_set.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace flux {

namespace {

namespace fs = std::filesystem;

// The 12 characters leave four zeros in the array, and these are compared as well.
constexpr char kSignature[16] = "KryoFlux set";
constexpr std::uint8_t kOutOfBand = 0x0D;

void putLe(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the file begins with an out-of-band block, as stream files do.
bool beginsAsStream(d88::ByteSource& source) {
  std::uint8_t first = 0;
  return source.readAt(0, &first, 1).count == 1 && first == kOutOfBand;
}

// True when the first file whose first byte reads begins as a stream: a file
// that fails to read costs its track, not the set.
bool firstReadBeginsAsStream(const std::vector<StreamFile>& files) {
  for (const StreamFile& file : files) {
    std::uint8_t first = 0;
    const d88::ReadResult got = file.source->readAt(0, &first, 1);
    if (got.count == 1) return first == kOutOfBand;
    // An empty file settles the matter: it was read without a fault, yet has no first byte to
    // match.
    if (!got.failed()) return false;
  }
  return false;
}

}  // namespace

bool startsAsStreamSet(const std::uint8_t* bytes, std::size_t size) {
  return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

namespace {

struct FileOfSet {
  std::int32_t cylinder;
  std::int32_t head;
  std::int64_t size;
};

// Entry i stands at 0x14 + 16 * i, and bytes not written stay zero. Two files give 20 + 32 = 52
// bytes, so the first file's bytes begin at offset 52.
std::vector<std::uint8_t> setHeader(const std::vector<FileOfSet>& files) {
  std::vector<std::uint8_t> header(
      static_cast<std::size_t>(kStreamSetHeaderSize +
                               kStreamSetEntrySize * static_cast<std::int64_t>(files.size())),
      0);
  std::memcpy(header.data(), kSignature, sizeof kSignature);
  putLe(header.data() + 0x10, files.size(), 4);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint8_t* entry = header.data() + kStreamSetHeaderSize + kStreamSetEntrySize * i;
    entry[0] = static_cast<std::uint8_t>(files[i].cylinder);
    entry[1] = static_cast<std::uint8_t>(files[i].head);
    putLe(entry + 8, static_cast<std::uint64_t>(files[i].size), 8);
  }
  return header;
}

}  // namespace

// Files are laid out in the order given, with starts_ kept in step with files_. Two files of 1000
// and 500 bytes start at 52 and 1052, in a set of 1552 bytes.
StreamSetSource::StreamSetSource(std::vector<StreamFile> files, std::vector<std::string> paths)
    : files_(std::move(files)), paths_(std::move(paths)) {
  std::vector<FileOfSet> sizes;
  for (const StreamFile& file : files_) sizes.push_back({file.cylinder, file.head, file.size});
  header_ = setHeader(sizes);
  std::int64_t at = static_cast<std::int64_t>(header_.size());
  for (const StreamFile& file : files_) {
    starts_.push_back(at);
    at += file.size;
  }
}

// The header's length comes from the count of files, worked out in 64 bits so that a large count
// cannot wrap; when it passes `size` the result is -1. The sizes in the entries are not looked at.
std::int64_t streamSetFilesSize(const std::uint8_t* bytes, std::size_t size) {
  if (!startsAsStreamSet(bytes, size) || size < static_cast<std::size_t>(kStreamSetHeaderSize)) {
    return -1;
  }
  const std::uint32_t count =
      static_cast<std::uint32_t>(bytes[0x10]) | static_cast<std::uint32_t>(bytes[0x11]) << 8 |
      static_cast<std::uint32_t>(bytes[0x12]) << 16 | static_cast<std::uint32_t>(bytes[0x13]) << 24;
  const std::uint64_t header =
      static_cast<std::uint64_t>(kStreamSetHeaderSize) + std::uint64_t{count} * kStreamSetEntrySize;
  return header <= size ? static_cast<std::int64_t>(size - header) : -1;
}

// The prefix keeps the folder part of the name, so files of different folders fall into different
// groups. A refusal changes neither *bytes nor the groups.
bool StreamSetGathering::take(const std::string& name, std::vector<std::uint8_t>* bytes) {
  std::string prefix;
  std::int32_t cylinder = 0, head = 0;
  if (!parseStreamFileName(name, &prefix, &cylinder, &head) || bytes->empty() ||
      (*bytes)[0] != kOutOfBand) {
    return false;
  }
  const auto size = static_cast<std::int64_t>(bytes->size());
  // Compared with the room left, as the sum held_ + size could overflow.
  if (size > bound_ - held_) return false;
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&prefix](const Group& each) { return each.prefix == prefix; });
  // A new group holds no file that could refuse this one, so it gets its first file below. No
  // group is thus left empty, and nextSet can count on a first file.
  if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{prefix, {}});
  // Of names that differ in case alone, the first.
  for (const File& file : group->files) {
    if (file.cylinder == cylinder && file.head == head) return false;
  }
  held_ += size;
  group->files.push_back(File{cylinder, head, name, std::move(*bytes)});
  // A vector that was moved from is not guaranteed to be empty.
  bytes->clear();
  return true;
}

// Groups come out in the order their prefixes were first met and leave the gathering as they do. A
// file of the same prefix taken afterwards starts a new set, so the archive's entries should be
// taken before the sets are asked for.
bool StreamSetGathering::nextSet(std::string* name, std::vector<std::uint8_t>* bytes) {
  if (groups_.empty()) return false;
  std::vector<File> files = std::move(groups_.front().files);
  groups_.erase(groups_.begin());
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
    return a.cylinder != b.cylinder ? a.cylinder < b.cylinder : a.head < b.head;
  });
  std::vector<FileOfSet> sizes;
  std::size_t total = 0;
  for (const File& file : files) {
    sizes.push_back({file.cylinder, file.head, static_cast<std::int64_t>(file.bytes.size())});
    total += file.bytes.size();
  }
  *bytes = setHeader(sizes);
  bytes->reserve(bytes->size() + total);
  for (File& file : files) {
    bytes->insert(bytes->end(), file.bytes.begin(), file.bytes.end());
    held_ -= static_cast<std::int64_t>(file.bytes.size());
    // The swap frees the memory, which clear() would keep, so that the files already copied are
    // not held twice while the rest follow.
    std::vector<std::uint8_t>().swap(file.bytes);
  }
  *name = files.front().name;
  return true;
}

// What file i adds to the list stands from `first` on. Entries there without a path get paths_[i];
// a path the source gave is kept.
void StreamSetSource::listFilesRead(std::vector<d88::FileRead>* files) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const std::size_t first = files->size();
    files_[i].source->listFilesRead(files);
    if (i >= paths_.size()) continue;
    for (std::size_t j = first; j < files->size(); ++j) {
      if ((*files)[j].path.empty()) (*files)[j].path = paths_[i];
    }
  }
}

// One read can run over the header and several files: with files of 1000 and 500 bytes, 2000 bytes
// from offset 40 bring 12 of the header, then 1000 and 500, a count of 1512. Past the set's end
// the count is 0, without a fault.
d88::ReadResult StreamSetSource::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  if (offset < 0 || count <= 0) return d88::ReadResult{};
  auto* out = static_cast<std::uint8_t*>(dest);
  std::int64_t done = 0;
  const auto headerSize = static_cast<std::int64_t>(header_.size());
  if (offset < headerSize) {
    done = std::min(count, headerSize - offset);
    std::memcpy(out, header_.data() + offset, static_cast<std::size_t>(done));
  }
  // The file holding the next byte, then each one after it.
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), offset + done) - starts_.begin());
  i = i == 0 ? 0 : i - 1;
  for (; done < count && i < files_.size(); ++i) {
    const std::int64_t within = offset + done - starts_[i];
    // Passes over empty files, and over the last file when the position lies past its end.
    if (within < 0 || within >= files_[i].size) continue;
    const std::int64_t want = std::min(count - done, files_[i].size - within);
    const d88::ReadResult got = files_[i].source->readAt(within, out + done, want);
    done += got.count;
    if (got.failed() || got.count < want) {
      // The fault is made anew because the file was read at an offset of its own, not the set's.
      return d88::failedRead(offset, done,
                             got.failed() ? got.fault.cause : d88::kErrorSourceShrank);
    }
  }
  return d88::ReadResult{done, {}};
}

// The outputs are written when the whole name fits, and not otherwise. "kf/track03.1.raw" gives
// "kf/track", 3 and 1; "03.1.raw" gives an empty prefix.
bool parseStreamFileName(const std::string& name, std::string* prefix, std::int32_t* cylinder,
                         std::int32_t* head) {
  // "CC.H.raw": two digits, a dot, 0 or 1, ".raw" (in any case).
  constexpr std::size_t kTail = 8;
  if (name.size() < kTail) return false;
  const char* tail = name.c_str() + name.size() - kTail;
  std::string extension(tail + 4, 4);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (!isDigit(tail[0]) || !isDigit(tail[1]) || tail[2] != '.' ||
      (tail[3] != '0' && tail[3] != '1') || extension != ".raw") {
    return false;
  }
  *prefix = name.substr(0, name.size() - kTail);
  *cylinder = (tail[0] - '0') * 10 + (tail[1] - '0');
  *head = tail[3] - '0';
  return true;
}

std::unique_ptr<StreamSetSource> openStreamSet(const char* path) {
  std::error_code error;
  const fs::path named = fs::u8path(path);
  fs::path folder;
  std::string prefix;
  bool prefixKnown = false;
  if (fs::is_directory(named, error)) {
    folder = named;
  } else {
    std::int32_t cylinder = 0, head = 0;
    if (!parseStreamFileName(named.filename().u8string(), &prefix, &cylinder, &head))
      return nullptr;
    std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path);
    if (file == nullptr || !beginsAsStream(*file)) return nullptr;
    // A bare file name has an empty parent path, which cannot be listed.
    folder = named.has_parent_path() ? named.parent_path() : fs::path(".");
    prefixKnown = true;
  }
  struct Found {
    std::string prefix;
    std::int32_t cylinder, head;
    fs::path path;
  };
  std::vector<Found> found;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    // Kept apart from `error`, which would end the walk through the folder for one bad entry.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    Found entry{"", 0, 0, it->path()};
    if (!parseStreamFileName(it->path().filename().u8string(), &entry.prefix, &entry.cylinder,
                             &entry.head)) {
      continue;
    }
    found.push_back(std::move(entry));
  }
  if (found.empty()) return nullptr;
  // This order puts the least prefix first, lays the tracks out by cylinder and head, and sets
  // names of the same track side by side, so that a look at files.back() is enough to find a
  // repeat.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.prefix != b.prefix       ? a.prefix < b.prefix
           : a.cylinder != b.cylinder ? a.cylinder < b.cylinder
           : a.head != b.head         ? a.head < b.head
                                      : a.path < b.path;
  });
  if (!prefixKnown) prefix = found.front().prefix;
  std::vector<StreamFile> files;
  std::vector<std::string> paths;
  for (const Found& entry : found) {
    // Of names that differ in case alone, the first.
    if (entry.prefix != prefix || (!files.empty() && files.back().cylinder == entry.cylinder &&
                                   files.back().head == entry.head)) {
      continue;
    }
    std::unique_ptr<d88::FileSource> file = d88::FileSource::open(entry.path.u8string().c_str());
    std::error_code sizeError;
    // The set's offsets rest on the size found here; a file that shrinks later fails in readAt.
    const std::uintmax_t size = fs::file_size(entry.path, sizeError);
    // A file that cannot be opened stands as a missing track.
    if (file == nullptr || sizeError) continue;
    files.push_back(
        StreamFile{entry.cylinder, entry.head, std::move(file), static_cast<std::int64_t>(size)});
    // Added after the skips, together with the file, so that paths[i] names files[i].
    paths.push_back(entry.path.string());
  }
  // A file named by the caller was checked above; for a folder, the first file that can be read
  // answers for the others.
  if (files.empty() || (!prefixKnown && !firstReadBeginsAsStream(files))) return nullptr;
  return std::make_unique<StreamSetSource>(std::move(files), std::move(paths));
}

}  // namespace flux
