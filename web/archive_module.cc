// The page's second wasm module: the images inside an archive, read through
// archive::ArchiveReader and libarchive. It is apart from the first module
// because libarchive alone is larger than the page's whole first load; the
// page loads it only when an archive is dropped.
//
// The page copies the archive into the module's memory (page_archive_buffer), opens
// it (page_archive_open), then asks for one entry after another (page_archive_next) and
// takes each entry's name, bytes and reason from the accessors below, which
// hold until the next call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_notes.h"
#include "archive/archive_reader.h"
#include "d88/byte_source.h"
#include "messages/wording.h"

namespace {

std::vector<std::uint8_t> archiveBytes;
std::unique_ptr<d88::MemorySource> source;
std::unique_ptr<archive::ArchiveReader> reader;
std::string format;
archive::Entry entry;
std::string why;

}  // namespace

extern "C" {

// Room for an archive of `size` bytes, for the page to write into before
// page_archive_open; what an earlier archive left is dropped.
std::uint8_t* page_archive_buffer(std::uint32_t size) {
  reader.reset();
  source.reset();
  entry = archive::Entry();
  archiveBytes.assign(size, 0);
  return archiveBytes.data();
}

// 1 when the buffer holds an archive libarchive reads, 0 when it holds none.
// `name` is the archive's name, which names the file a compressed file holds.
int page_archive_open(const char* name) {
  source = std::make_unique<d88::MemorySource>(archiveBytes.data(), archiveBytes.size());
  format.clear();
  reader = archive::ArchiveReader::open(*source, archive::kProgramBounds, &format, name);
  return reader ? 1 : 0;
}

// The kind of the open archive, as archive::ArchiveReader names it.
const char* page_archive_format() { return format.c_str(); }

// The next entry: 0 an entry and its bytes, 1 an entry passed over (see
// page_archive_entry_why), 2 the end, 3 a damaged archive (page_archive_entry_why).
int page_archive_next() {
  if (!reader) return 2;
  entry = archive::Entry();
  why.clear();
  switch (reader->next(&entry)) {
    case archive::EntryStatus::kEntry: return 0;
    case archive::EntryStatus::kPassedOver: why = entry.detail; return 1;
    case archive::EntryStatus::kEnd: return 2;
    case archive::EntryStatus::kDamaged: break;
  }
  why = messages::worded(archive::damageReason(entry), messages::Language::kEnglish);
  return 3;
}

const char* page_archive_entry_name() { return entry.name.c_str(); }
const std::uint8_t* page_archive_entry_bytes() { return entry.bytes.data(); }
std::uint32_t page_archive_entry_size() { return static_cast<std::uint32_t>(entry.bytes.size()); }
// Why, in English: libarchive's words on an entry passed over, or why a
// damaged archive cannot be read on.
const char* page_archive_entry_why() { return why.c_str(); }
// Why, as the number of its archive::Problem, for the page's own words.
int page_archive_entry_problem() { return static_cast<int>(entry.problem); }

}  // extern "C"
