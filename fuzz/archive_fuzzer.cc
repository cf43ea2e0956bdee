// Reads the input as d88cut reads an archive: archive::ArchiveReader over a
// source that fails where the input says (faulty_source.h), each entry into
// memory, through openDump and the cutting; then the reader alone again, held
// to its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "archive/archive_reader.h"
#include "cutting/archive_cutting.h"
#include "fuzz/checking_sink.h"
#include "fuzz/faulty_source.h"
#include "fuzz/fuzz_support.h"

namespace {

fuzz::CheckingSink sink;

// Every entry within the bound, the end or the damage reached, and then the
// same answer again.
void checkReader(archive::ArchiveReader& reader) {
  archive::Entry entry;
  archive::EntryStatus status = archive::EntryStatus::kEntry;
  while (status == archive::EntryStatus::kEntry || status == archive::EntryStatus::kPassedOver) {
    status = reader.next(&entry);
    if (static_cast<std::int64_t>(entry.bytes.size()) > archive::kProgramBounds.entryBytes)
      std::abort();
    if (status != archive::EntryStatus::kEntry && !entry.bytes.empty()) std::abort();
  }
  archive::Entry again;
  if (reader.next(&again) != status || again.name != entry.name) std::abort();
  if (status == archive::EntryStatus::kDamaged && again.problem != archive::Problem::kDamaged &&
      again.problem != archive::Problem::kReadFailure) {
    std::abort();
  }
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
  reader = archive::ArchiveReader::open(file, archive::kProgramBounds);
  if (reader != nullptr) checkReader(*reader);
  return 0;
}
