// What every program says of an archive's entry it passes over, and of an
// archive that breaks off: one home for those findings, worded by the catalogue.
#ifndef ARCHIVE_ARCHIVE_NOTES_H_
#define ARCHIVE_ARCHIVE_NOTES_H_

#include <string>

#include "archive/archive_reader.h"
#include "text/finding.h"

namespace archive {

// "PROGRAM: ARCHIVE:ENTRY: why; passed over", `place` as it is printed.
text::Finding passedOverNote(const char* program, const std::string& place, const Entry& entry);

// "PROGRAM: ARCHIVE: ...; what came before is kept" for an entry next() gave
// as kDamaged, `archiveName` as it is printed.
text::Finding damageNote(const char* program, const std::string& archiveName, const Entry& damage);

// Why the archive of `damage` (an entry next() gave as kDamaged) cannot be read
// on, without the program or the archive: "the archive is damaged: ...".
text::Finding damageReason(const Entry& damage);

// libarchive's words on `entry`, said as they stand in English and by their
// kind in other languages; the kind alone when libarchive gave no words.
text::SystemText libraryWords(const Entry& entry);

// True when an entry passed over for `problem` may hold a dump left unread: the
// run then ends with a failure. An entry larger than any dump is none, unless
// it is a D88 file of many disks, a disk of the set among the first.
bool leavesDumpUnread(Problem problem);

}  // namespace archive

#endif  // ARCHIVE_ARCHIVE_NOTES_H_
