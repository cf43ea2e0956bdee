// Reads the input as d88cut reads an archive: archive::ArchiveReader over a
// source that fails where the input says (faulty_source.h), each entry into
// memory, through openDump and the cutting; then the reader alone again, held
// to its bounds, and never ending cleanly with less than the same bytes read
// without the fault give.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "cutting/archive_cutting.h"
#include "fuzz/checking_sink.h"
#include "fuzz/faulty_source.h"
#include "fuzz/fuzz_support.h"

namespace {

fuzz::CheckingSink sink;

// What a walk of an archive met: each entry's status, name and bytes (their
// size and a digest), and how it ended.
struct Walk {
  std::vector<std::string> entries;
  archive::EntryStatus end = archive::EntryStatus::kEnd;
  archive::Problem problem = archive::Problem::kNone;
};

std::string summary(archive::EntryStatus status, const archive::Entry& entry) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : entry.bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return std::to_string(static_cast<int>(status)) + " " + entry.name + " " +
         std::to_string(entry.bytes.size()) + " " + std::to_string(hash);
}

// Every entry within the bound, the end or the damage reached, and then the
// same answer again.
Walk checkReader(archive::ArchiveReader& reader) {
  Walk walk;
  archive::Entry entry;
  archive::EntryStatus status = archive::EntryStatus::kEntry;
  while (status == archive::EntryStatus::kEntry || status == archive::EntryStatus::kPassedOver) {
    status = reader.next(&entry);
    if (static_cast<std::int64_t>(entry.bytes.size()) > archive::kProgramBounds.entryBytes)
      std::abort();
    if (status != archive::EntryStatus::kEntry && !entry.bytes.empty()) std::abort();
    walk.entries.push_back(summary(status, entry));
  }
  archive::Entry again;
  if (reader.next(&again) != status || again.name != entry.name) std::abort();
  if (status == archive::EntryStatus::kDamaged && again.problem != archive::Problem::kDamaged &&
      again.problem != archive::Problem::kReadFailure &&
      again.problem != archive::Problem::kEndsUnmarked) {
    std::abort();
  }
  walk.end = status;
  walk.problem = entry.problem;
  return walk;
}

// A read fault is never passed over in silence: an archive read through it
// either ends in the fault, or gives all that the same bytes give without it;
// and one taken for no archive is none by the bytes before the fault too.
void checkFaultTold(const std::uint8_t* data, std::size_t size) {
  fuzz::FaultySource faulty(data, size);
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(faulty, archive::kProgramBounds);
  Walk met;
  if (reader != nullptr) met = checkReader(*reader);
  if (!faulty.faulted()) return;
  if (reader == nullptr) {
    d88::MemorySource before(data, static_cast<std::size_t>(faulty.faultAt()));
    if (archive::ArchiveReader::open(before, archive::kProgramBounds) != nullptr) std::abort();
    return;
  }
  if (met.end == archive::EntryStatus::kDamaged) {
    if (met.problem != archive::Problem::kReadFailure &&
        met.problem != archive::Problem::kDamaged) {
      std::abort();
    }
    return;
  }
  d88::MemorySource whole(data, size);
  std::unique_ptr<archive::ArchiveReader> clean =
      archive::ArchiveReader::open(whole, archive::kProgramBounds);
  if (clean == nullptr || checkReader(*clean).entries != met.entries) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::kMaxInputSize) return 0;
  fuzz::FaultySource file(data, size);
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(file, archive::kProgramBounds, nullptr, "input.gz");
  if (reader == nullptr) return 0;
  const int status = cutting::cutArchive(*reader, "input.gz", sink, {});
  if (status != 0 && status != 1) std::abort();
  checkFaultTold(data, size);
  return 0;
}
