/*
 * Turns what an ArchiveReader left in an Entry into messages for the user, keeping no state
 * between calls. The entry's problem picks the sentence, and its bound, fault, name or detail
 * fills it in. One path serves entries passed over, the other an archive that broke off, with or
 * without the program and archive in front. Both take the cause from libraryWords() where
 * libarchive has to explain the failure.
 */
#include "archive/archive_notes.h"

#include "d88/byte_source.h"
#include "text/names.h"

namespace archive {

namespace {

// Whole mebibytes, any remainder dropped: a bound of 1 << 30 bytes gives 1024. The cast matches
// the %lld of the patterns, as std::int64_t is plain long on some platforms.
long long mebibytes(std::int64_t bytes) { return static_cast<long long>(bytes >> 20); }

// The kind of a failure, in our words: a pattern of no values.
const char* failureWords(Failure failure) {
  switch (failure) {
    case Failure::kCutShort: return N_("the data is cut short");
    case Failure::kWrongSize: return N_("the data is of the wrong size");
    case Failure::kUnsupported: return N_("a method that is not supported");
    case Failure::kNone:
    // A failure of no known kind is worded as damage too, so the result is never null.
    case Failure::kDamagedData: break;
  }
  return N_("the data is damaged");
}

}  // namespace

text::SystemText libraryWords(const Entry& entry) {
  const char* kind = failureWords(entry.failure);
  // With the detail "truncated gzip input" the failure is kCutShort: the text is libarchive's own,
  // the kind "the data is cut short".
  const std::string said = entry.detail.empty() ? kind : text::printableText(entry.detail);
  return text::systemText(said, text::Finding(kind));
}

text::Finding passedOverNote(const char* program, const std::string& place, const Entry& entry) {
  const char* name = place.c_str();
  switch (entry.problem) {
    case Problem::kTooLarge:
      return text::Finding(
          "%s: %s: the entry expands past %lld MiB, the most one entry may; passed over\n", program,
          name, mebibytes(entry.bound));
    case Problem::kTooLargeWithDisk:
      return text::Finding(
          "%s: %s: the entry expands past %lld MiB, the most one entry may, and holds a disk of "
          "the set; passed over\n",
          program, name, mebibytes(entry.bound));
    // The bound here is the whole archive's, not the entry's: the reader stores whichever was
    // passed.
    case Problem::kArchiveTooLarge:
      return text::Finding(
          "%s: %s: the archive expands past %lld MiB, the most one archive may; this entry "
          "and the rest are passed over\n",
          program, name, mebibytes(entry.bound));
    case Problem::kNestedArchive:
      return text::Finding("%s: %s: an archive inside an archive is not opened; passed over\n",
                           program, name);
    case Problem::kEncrypted:
      return text::Finding("%s: %s: the entry is encrypted; passed over\n", program, name);
    // Takes kUnreadable, and any problem without a sentence of its own.
    default:
      return text::Finding("%s: %s: the entry cannot be read (%s); passed over\n", program, name,
                           libraryWords(entry));
  }
}

text::Finding damageNote(const char* program, const std::string& archiveName, const Entry& damage) {
  const char* name = archiveName.c_str();
  // Asked before the detail, which the reader fills for a failed read as well: the fault gives the
  // offset and the cause by themselves.
  if (damage.problem == Problem::kReadFailure) {
    return text::Finding(
        "%s: %s: cannot read the file at offset %lld: %s; what came before is kept\n", program,
        name, static_cast<long long>(damage.fault.offset),
        d88::readErrorFinding(damage.fault.cause));
  }
  if (damage.problem == Problem::kEndsUnmarked) {
    return text::Finding(
        "%s: %s: the archive ends after %s without its end mark: it may be cut there, and "
        "what followed lost; what came before is kept\n",
        program, name, text::printableName(damage.name));
  }
  // Without this case libraryWords() would fall back on the kind, and the note could say "damaged"
  // twice.
  if (damage.detail.empty()) {
    return text::Finding("%s: %s: the archive is damaged; what came before is kept\n", program,
                         name);
  }
  return text::Finding("%s: %s: the archive is damaged (%s); what came before is kept\n", program,
                       name, libraryWords(damage));
}

text::Finding damageReason(const Entry& damage) {
  // The cases keep the order of damageNote(), so both give the same reason for one entry.
  if (damage.problem == Problem::kReadFailure) {
    return text::Finding("cannot read the file at offset %lld: %s",
                         static_cast<long long>(damage.fault.offset),
                         d88::readErrorFinding(damage.fault.cause));
  }
  if (damage.problem == Problem::kEndsUnmarked) {
    return text::Finding("the archive ends after %s without its end mark",
                         text::printableName(damage.name));
  }
  if (damage.detail.empty()) return text::Finding("the archive is damaged");
  return text::Finding("the archive is damaged: %s", libraryWords(damage));
}

// kTooLargeWithDisk is a separate value and so gives true.
bool leavesDumpUnread(Problem problem) { return problem != Problem::kTooLarge; }

}  // namespace archive
