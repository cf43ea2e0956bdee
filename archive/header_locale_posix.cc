#include <archive_entry.h>
#include <locale.h>

#include "archive/header_locale.h"

namespace libarchive_stream {

namespace {

// Made once, and kept for the life of the process.
locale_t utf8() {
  static const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return made;
}

}  // namespace

Utf8Headers::Utf8Headers() {
  if (utf8() != static_cast<locale_t>(0)) previous_ = static_cast<void*>(uselocale(utf8()));
}

Utf8Headers::~Utf8Headers() {
  if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

bool Utf8Headers::available() { return utf8() != static_cast<locale_t>(0); }

bool lhaNamesInCp932() { return Utf8Headers::available(); }

std::string entryName(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  return name != nullptr ? name : "";
}

}  // namespace libarchive_stream
