
#include "archive/header_locale.h"

// libarchive's header, read into a namespace of its own as libarchive_stream.cc
// reads it, what it includes included first.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <cwchar>

#include <windows.h>

namespace archive {
namespace libarchive {
#include <archive_entry.h>
}  // namespace libarchive
}  // namespace archive
#include "text/utf16.h"

namespace archive {

Utf8Headers::Utf8Headers() = default;

Utf8Headers::~Utf8Headers() = default;

bool Utf8Headers::available() { return false; }

bool lhaNamesInCp932() { return true; }

std::string entryName(libarchive::archive_entry* entry) {
  if (const wchar_t* wide = libarchive::archive_entry_pathname_w(entry)) return text::utf8Of(wide);
  const char* name = libarchive::archive_entry_pathname(entry);
  return name != nullptr ? name : "";
}

}  // namespace archive
