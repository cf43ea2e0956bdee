#include <archive_entry.h>

#include "archive/header_locale.h"
#include "text/utf16.h"

namespace libarchive_stream {

Utf8Headers::Utf8Headers() = default;

Utf8Headers::~Utf8Headers() = default;

bool Utf8Headers::available() { return false; }

bool lhaNamesInCp932() { return true; }

std::string entryName(archive_entry* entry) {
  if (const wchar_t* wide = archive_entry_pathname_w(entry)) return text::utf8Of(wide);
  const char* name = archive_entry_pathname(entry);
  return name != nullptr ? name : "";
}

}  // namespace libarchive_stream
