// What every program says of an archive's entry it passes over, and of an
// archive that breaks off: one home for those words, in English and Japanese.
#ifndef ARCHIVE_ARCHIVE_NOTES_H_
#define ARCHIVE_ARCHIVE_NOTES_H_

#include <string>

#include "archive/archive_reader.h"

namespace archive {

struct NoteText {
  std::string english;
  std::string japanese;
};

// "PROGRAM: ARCHIVE:ENTRY: why; passed over", `place` as it is printed.
NoteText passedOverNote(const char* program, const std::string& place, const Entry& entry);

// "PROGRAM: ARCHIVE: ...; what came before is kept" for an entry next() gave
// as kDamaged, `archiveName` as it is printed.
NoteText damageNote(const char* program, const std::string& archiveName, const Entry& damage);

// True when an entry passed over for `problem` may hold a dump left unread: the
// run then ends with a failure. An entry larger than any dump is none.
bool leavesDumpUnread(Problem problem);

}  // namespace archive

#endif  // ARCHIVE_ARCHIVE_NOTES_H_
