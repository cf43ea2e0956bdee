#include "archive/archive_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "archive/libarchive_stream.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "flux/stream_set.h"

namespace archive {

// The largest dump a reader takes: a SuperCard Pro capture reads every track
// of its file, and one of 168 tracks of a high-density disk at five
// revolutions (some 200 KB of 16-bit flux values a revolution) runs to about
// 170 MB. A KryoFlux stream is taken up to 32 MiB, the formats read whole up to
// twice a converted disk (under 7 MB), and a D88 file of the set's disks is a
// few MB. So 256 MiB holds every dump with room, and one entry held in memory
// costs no more.
const std::int64_t kMaxEntryBytes = std::int64_t{256} << 20;
// Some hundreds of disk images, or a few captures of the largest kind: more
// than any set's archive, and a bomb's cost (the time to expand it) stays
// within a second or two.
const std::int64_t kMaxArchiveBytes = std::int64_t{1} << 30;
const Bounds kProgramBounds = {kMaxEntryBytes, kMaxArchiveBytes};

namespace {

constexpr std::size_t kEntryChunk = 1 << 20;

// What the entries held at once may cost, over every reader of the process and
// whatever its threads: an entry takes a small place while it holds no more
// than kSmallEntryBytes, and the one large place to grow past that. A thread
// waits for its place, holding none or only its small one, and the large place
// is never waited for by one who holds it: no thread waits on another for ever.
constexpr std::int64_t kSmallEntryBytes = std::int64_t{32} << 20;
constexpr int kSmallPlaces = 4;

class EntryPlaces {
 public:
  void takeSmall() { take(&smallFree_); }
  void takeLarge() { take(&largeFree_); }
  void giveSmall() { give(&smallFree_); }
  void giveLarge() { give(&largeFree_); }

 private:
  void take(int* free) {
    std::unique_lock<std::mutex> hold(mutex_);
    freed_.wait(hold, [free] { return *free > 0; });
    --*free;
  }
  void give(int* free) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ++*free;
    }
    freed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable freed_;
  int smallFree_ = kSmallPlaces;
  int largeFree_ = 1;
};

EntryPlaces& entryPlaces() {
  static EntryPlaces places;
  return places;
}

// The places one reader holds for the entry it last gave, until its next.
class HeldPlaces {
 public:
  ~HeldPlaces() { giveBack(); }
  void small() {
    if (!small_) entryPlaces().takeSmall();
    small_ = true;
  }
  void large() {
    if (!large_) entryPlaces().takeLarge();
    large_ = true;
  }
  void giveBack() {
    if (large_) entryPlaces().giveLarge();
    if (small_) entryPlaces().giveSmall();
    small_ = large_ = false;
  }

 private:
  bool small_ = false;
  bool large_ = false;
};

// The room the entry's bytes grow to next: twice what they had, the whole
// bound (and a chunk to find the end) once that is near, never more.
std::size_t grownCapacity(std::size_t had, std::int64_t bound) {
  const std::size_t most = static_cast<std::size_t>(bound) + kEntryChunk;
  const std::size_t doubled = std::max(had * 2, kEntryChunk);
  return doubled >= static_cast<std::size_t>(bound) ? most : doubled;
}

// A source the caller keeps, for a D88Image that wants to own one.
class BorrowedSource final : public d88::ByteSource {
 public:
  explicit BorrowedSource(d88::ByteSource& source) : source_(source) {}
  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    return source_.readAt(offset, dest, count);
  }
  std::int64_t size() const override { return source_.size(); }

 private:
  d88::ByteSource& source_;
};

bool holdsSetDisk(d88::ByteSource& file) {
  d88::D88Image image;
  return image.openSource(std::make_unique<BorrowedSource>(file)) && diskset::holdsSetDisk(image);
}

bool hasSuffix(const std::string& name, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  if (name.size() <= length) return false;
  std::string tail = name.substr(name.size() - length);
  // ".Z" is compress's alone; the others are written in either case.
  if (std::strcmp(suffix, ".Z") != 0) {
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  return tail == suffix;
}

class LibArchiveReader final : public ArchiveReader {
 public:
  LibArchiveReader(std::unique_ptr<Stream> stream, const Bounds& bounds, std::string singleName)
      : stream_(std::move(stream)), bounds_(bounds), singleName_(std::move(singleName)) {}

  EntryStatus next(Entry* entry) override;

 private:
  // The archive's next entry, as next() gives it but for the stream sets.
  EntryStatus readEntry(Entry* entry);
  // Reads the current entry's data into entry->bytes, within the bounds.
  EntryStatus readData(Entry* entry);
  // Reads and drops the rest of the current entry, counted against the
  // archive's bound: what stopped it, kEntry when the entry ended.
  EntryStatus drainData(Entry* entry);
  // Counts `bytes` more expanded: false past the archive's bound.
  bool expand(std::int64_t bytes) {
    expanded_ += bytes;
    return expanded_ <= bounds_.archiveBytes;
  }
  EntryStatus damaged(Entry* entry);
  // The entry passed over at the archive's bound, and the end for every later call.
  EntryStatus overArchiveBound(Entry* entry);
  EntryStatus passOver(Entry* entry, Problem problem);
  // libarchive's words on the latest failure, and their kind, into `entry`.
  void takeDetail(Entry* entry) const {
    entry->detail = stream_->errorText();
    entry->failure = stream_->failure();
  }
  EntryStatus end(Entry* entry, EntryStatus status);

  std::unique_ptr<Stream> stream_;
  const Bounds bounds_;
  std::string singleName_;  // the entry's name for a single file, or empty
  std::string lastName_;    // of the latest header read
  std::int64_t expanded_ = 0;
  std::vector<std::uint8_t> drain_;
  HeldPlaces places_;
  // The stream files met, given as sets once the archive has ended.
  flux::StreamSetGathering streamFiles_{bounds_.entryBytes};
  // Set once the archive has ended or failed: what every later call returns.
  bool done_ = false;
  EntryStatus doneStatus_ = EntryStatus::kEnd;
  Entry doneEntry_;
};

EntryStatus LibArchiveReader::passOver(Entry* entry, Problem problem) {
  std::vector<std::uint8_t>().swap(entry->bytes);
  entry->problem = problem;
  return EntryStatus::kPassedOver;
}

EntryStatus LibArchiveReader::end(Entry* entry, EntryStatus status) {
  std::vector<std::uint8_t>().swap(entry->bytes);
  done_ = true;
  doneStatus_ = status;
  doneEntry_ = *entry;
  return status;
}

EntryStatus LibArchiveReader::overArchiveBound(Entry* entry) {
  entry->bound = bounds_.archiveBytes;
  passOver(entry, Problem::kArchiveTooLarge);
  done_ = true;
  doneStatus_ = EntryStatus::kEnd;
  doneEntry_ = Entry();
  return EntryStatus::kPassedOver;
}

EntryStatus LibArchiveReader::damaged(Entry* entry) {
  takeDetail(entry);
  const d88::ReadFault& fault = stream_->readFault();
  if (fault.failed) {
    entry->fault = fault;
    entry->problem = Problem::kReadFailure;
  } else {
    entry->problem = Problem::kDamaged;
  }
  return end(entry, EntryStatus::kDamaged);
}

EntryStatus LibArchiveReader::drainData(Entry* entry) {
  if (drain_.empty()) drain_.resize(kEntryChunk);
  for (;;) {
    const std::int64_t got = stream_->readData(drain_.data(), drain_.size());
    if (got == 0) return EntryStatus::kEntry;
    if (got == kArchiveFatal) return damaged(entry);
    // The entry is passed over already; why its rest cannot be read matters not.
    if (got < 0) return EntryStatus::kEntry;
    if (!expand(got)) return overArchiveBound(entry);
  }
}

EntryStatus LibArchiveReader::readData(Entry* entry) {
  std::vector<std::uint8_t>& bytes = entry->bytes;
  for (;;) {
    const std::size_t had = bytes.size();
    if (static_cast<std::int64_t>(had) > bounds_.entryBytes) break;
    if (had + kEntryChunk > bytes.capacity()) {
      const std::size_t room = grownCapacity(bytes.capacity(), bounds_.entryBytes);
      if (static_cast<std::int64_t>(room) > kSmallEntryBytes) places_.large();
      bytes.reserve(room);
    }
    bytes.resize(had + kEntryChunk);
    const std::int64_t got = stream_->readData(bytes.data() + had, kEntryChunk);
    bytes.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (got == 0) return EntryStatus::kEntry;
    if (got == kArchiveFatal) return damaged(entry);
    if (got < 0) {
      takeDetail(entry);
      return passOver(entry, Problem::kUnreadable);
    }
    if (!expand(got)) return overArchiveBound(entry);
  }
  // Too large: what was read goes, and the rest is read through to the next
  // header, which a compressed stream cannot skip without expanding it anyway.
  // A D88 file of many disks is the one dump that large: its first disks are
  // in what was read.
  d88::MemorySource head(bytes.data(), bytes.size());
  const bool setDisk = holdsSetDisk(head);
  std::vector<std::uint8_t>().swap(bytes);
  const EntryStatus drained = drainData(entry);
  if (drained != EntryStatus::kEntry) return drained;
  entry->bound = bounds_.entryBytes;
  return passOver(entry, setDisk ? Problem::kTooLargeWithDisk : Problem::kTooLarge);
}

EntryStatus LibArchiveReader::next(Entry* entry) {
  // The entry given before is the caller's now, and let go.
  places_.giveBack();
  while (!done_) {
    const EntryStatus status = readEntry(entry);
    if (status == EntryStatus::kEntry && streamFiles_.take(entry->name, &entry->bytes)) {
      places_.giveBack();
      continue;
    }
    // The end (not an entry passed over at the archive's bound, whose end
    // comes after it) waits for the stream sets.
    if (!done_ || status == EntryStatus::kPassedOver) return status;
  }
  *entry = Entry();
  if (streamFiles_.nextSet(&entry->name, &entry->bytes)) return EntryStatus::kEntry;
  *entry = doneEntry_;
  return doneStatus_;
}

EntryStatus LibArchiveReader::readEntry(Entry* entry) {
  *entry = Entry();
  Header header;
  for (;;) {
    const Step step = stream_->nextHeader(&header);
    if (step == Step::kEnd) return end(entry, EntryStatus::kEnd);
    if (step == Step::kEndUnmarked) {
      entry->name = lastName_;
      entry->problem = Problem::kEndsUnmarked;
      return end(entry, EntryStatus::kDamaged);
    }
    entry->name = singleName_.empty() ? header.path : singleName_;
    lastName_ = entry->name;
    if (step == Step::kFatal) return damaged(entry);
    if (header.regularFile && !header.link) break;
  }
  if (header.encrypted) return passOver(entry, Problem::kEncrypted);
  // The bytes grow with what has been read, whatever the header says.
  places_.small();
  const EntryStatus status = readData(entry);
  if (status != EntryStatus::kEntry) return status;
  d88::MemorySource inside(entry->bytes.data(), entry->bytes.size());
  if (ArchiveReader::open(inside, bounds_) != nullptr) {
    return passOver(entry, Problem::kNestedArchive);
  }
  return EntryStatus::kEntry;
}

}  // namespace

std::string singleFileName(const std::string& archiveName) {
  const std::size_t slash = archiveName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? archiveName : archiveName.substr(slash + 1);
  struct Suffix {
    const char* suffix;
    const char* becomes;
  };
  static const Suffix kSuffixes[] = {
      {".tgz", ".tar"}, {".tbz2", ".tar"}, {".tbz", ".tar"}, {".txz", ".tar"}, {".gz", ""},
      {".bz2", ""},     {".xz", ""},       {".lzma", ""},    {".Z", ""},
  };
  for (const Suffix& each : kSuffixes) {
    if (hasSuffix(name, each.suffix)) {
      name = name.substr(0, name.size() - std::strlen(each.suffix)) + each.becomes;
      break;
    }
  }
  return name.empty() ? "data" : name;
}

std::unique_ptr<ArchiveReader> ArchiveReader::open(d88::ByteSource& file, const Bounds& bounds,
                                                   std::string* format,
                                                   const std::string& archiveName) {
  if (holdsSetDisk(file)) return nullptr;
  std::unique_ptr<Stream> stream = openStream(file);
  const std::string filters = stream->filterNames();
  // An archive of no entry is none: a run of zeros reads as an empty tar.
  if (stream->firstStep() == Step::kEnd) return nullptr;
  switch (stream->kind()) {
    case StreamKind::kNone: return nullptr;
    case StreamKind::kSingleFile:
      // A file is no archive merely because it is not compressed.
      if (filters.empty()) return nullptr;
      if (format != nullptr) *format = filters;
      return std::make_unique<LibArchiveReader>(std::move(stream), bounds,
                                                singleFileName(archiveName));
    case StreamKind::kOldCpio:
      // Its magic is two bytes, which any file may start with: it counts only
      // when its first header reads.
      if (stream->firstStep() != Step::kHeader) return nullptr;
      break;
    case StreamKind::kArchive: break;
  }
  const std::string name = stream->formatName();
  if (format != nullptr) *format = filters.empty() ? name : name + " (" + filters + ")";
  return std::make_unique<LibArchiveReader>(std::move(stream), bounds, std::string());
}

}  // namespace archive
