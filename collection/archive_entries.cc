#include "collection/archive_entries.h"

#include <memory>
#include <utility>

#include "cli/console.h"
#include "text/format.h"
#include "text/names.h"

namespace collection {

std::string entryName(const std::string& archivePath, const std::string& entry) {
  return archivePath + ":" + entry;
}

ArchiveReading readArchive(
    d88::ByteSource& file, const std::string& path,
    const std::function<void(const std::string& name, std::vector<std::uint8_t> bytes)>& visit) {
  ArchiveReading reading;
  std::unique_ptr<archive::ArchiveReader> reader =
      archive::ArchiveReader::open(file, nullptr, path);
  if (reader == nullptr) return reading;
  reading.isArchive = true;
  for (;;) {
    archive::Entry entry;
    const archive::EntryStatus status = reader->next(&entry);
    const std::string name = entryName(path, entry.name);
    switch (status) {
      case archive::EntryStatus::kEntry: visit(name, std::move(entry.bytes)); break;
      case archive::EntryStatus::kPassedOver:
        reading.passedOver.push_back({name, entry.problem, entry.why, entry.detail});
        break;
      case archive::EntryStatus::kDamaged:
        reading.damaged = true;
        reading.fault = {path, entry.problem, entry.why, entry.detail};
        return reading;
      case archive::EntryStatus::kEnd: return reading;
    }
  }
}

namespace {

// One line of the catalogue, its English and Japanese filled alike.
template <typename... Args>
void say(std::FILE* stream, const char* pattern, Args... args) {
  const std::string english = text::format(pattern, args...);
  const std::string japanese = text::format(cli::japaneseOr(pattern), args...);
  cli::writeMessage(stream, english.c_str(), japanese.c_str());
}

long long mebibytes(std::int64_t bytes) { return static_cast<long long>(bytes >> 20); }

}  // namespace

bool sayArchiveNotes(const ArchiveReading& reading, const char* program, std::FILE* stream) {
  for (const ArchiveNote& note : reading.passedOver) {
    const std::string name = text::printableName(note.name);
    switch (note.problem) {
      case archive::Problem::kTooLarge:
        say(stream,
            "%s: %s: the entry expands past %lld MiB, the most one entry may; passed over\n",
            program, name.c_str(), mebibytes(archive::kMaxEntryBytes));
        break;
      case archive::Problem::kArchiveTooLarge:
        say(stream,
            "%s: %s: the archive expands past %lld MiB, the most one archive may; this entry "
            "and the rest are passed over\n",
            program, name.c_str(), mebibytes(archive::kMaxArchiveBytes));
        break;
      case archive::Problem::kNestedArchive:
        say(stream, "%s: %s: an archive inside an archive is not opened; passed over\n", program,
            name.c_str());
        break;
      case archive::Problem::kEncrypted:
        say(stream, "%s: %s: the entry is encrypted; passed over\n", program, name.c_str());
        break;
      default:
        say(stream, "%s: %s: the entry cannot be read (%s); passed over\n", program, name.c_str(),
            text::printableName(note.detail.empty() ? note.why : note.detail).c_str());
        break;
    }
  }
  if (!reading.damaged) return false;
  const std::string name = text::printableName(reading.fault.name);
  if (reading.fault.problem == archive::Problem::kReadFailure) {
    say(stream, "%s: cannot read %s: %s\n", program, name.c_str(), reading.fault.why.c_str());
  } else {
    say(stream, "%s: %s: the archive is damaged (%s); what came before is kept\n", program,
        name.c_str(),
        text::printableName(reading.fault.detail.empty() ? reading.fault.why : reading.fault.detail)
            .c_str());
  }
  return true;
}

}  // namespace collection
