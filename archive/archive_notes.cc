#include "archive/archive_notes.h"

#include "d88/byte_source.h"
#include "messages/catalogue.h"
#include "text/format.h"
#include "text/names.h"

namespace archive {

namespace {

// One line of the catalogue, its English and Japanese filled alike.
template <typename... Args>
NoteText note(const char* pattern, Args... args) {
  const char* japanese = messages::japaneseOf(pattern);
  return {text::format(pattern, args...),
          text::format(japanese != nullptr ? japanese : pattern, args...)};
}

long long mebibytes(std::int64_t bytes) { return static_cast<long long>(bytes >> 20); }

}  // namespace

NoteText passedOverNote(const char* program, const std::string& place, const Entry& entry) {
  const char* name = place.c_str();
  switch (entry.problem) {
    case Problem::kTooLarge:
      return note("%s: %s: the entry expands past %lld MiB, the most one entry may; passed over\n",
                  program, name, mebibytes(kMaxEntryBytes));
    case Problem::kArchiveTooLarge:
      return note(
          "%s: %s: the archive expands past %lld MiB, the most one archive may; this entry "
          "and the rest are passed over\n",
          program, name, mebibytes(kMaxArchiveBytes));
    case Problem::kNestedArchive:
      return note("%s: %s: an archive inside an archive is not opened; passed over\n", program,
                  name);
    case Problem::kEncrypted:
      return note("%s: %s: the entry is encrypted; passed over\n", program, name);
    default:
      return note("%s: %s: the entry cannot be read (%s); passed over\n", program, name,
                  text::printableText(entry.detail.empty() ? entry.why : entry.detail).c_str());
  }
}

NoteText damageNote(const char* program, const std::string& archiveName, const Entry& damage) {
  const char* name = archiveName.c_str();
  if (damage.problem == Problem::kReadFailure) {
    return note("%s: %s: cannot read the file at offset %lld: %s; what came before is kept\n",
                program, name, static_cast<long long>(damage.fault.offset),
                d88::readErrorText(damage.fault.cause));
  }
  if (damage.detail.empty()) {
    return note("%s: %s: the archive is damaged; what came before is kept\n", program, name);
  }
  return note("%s: %s: the archive is damaged (%s); what came before is kept\n", program, name,
              text::printableText(damage.detail).c_str());
}

bool leavesDumpUnread(Problem problem) { return problem != Problem::kTooLarge; }

}  // namespace archive
