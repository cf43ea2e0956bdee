#include <locale.h>

#include "archive/header_locale.h"

// libarchive's header, read into a namespace of its own as libarchive_stream.cc
// reads it, what it includes included first.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <cwchar>

namespace archive {
namespace libarchive {
#include <archive_entry.h>
}  // namespace libarchive
}  // namespace archive

namespace archive {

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

std::string entryName(libarchive::archive_entry* entry) {
  const char* name = libarchive::archive_entry_pathname(entry);
  return name != nullptr ? name : "";
}

}  // namespace archive
