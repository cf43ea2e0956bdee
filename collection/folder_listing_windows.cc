// Folders listed with FindFirstFileW, names turned from UTF-16 into UTF-8; a
// reparse point (a symbolic link, a junction) is a link, never followed.
#include <windows.h>

#include <cstdio>

#include "collection/folder_listing.h"
#include "text/utf16.h"

namespace collection {

const char kPathSeparator = '\\';

namespace {

// The system's texts end in a full stop and a line break, which are stripped so that the reason
// can stand inside a longer message: "Access is denied.\r\n" becomes "Access is denied". A code
// the system has no text for gives its number instead.
std::string systemError(DWORD code) {
  char text[256] = {};
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr) == 0) {
    std::snprintf(text, sizeof text, "system error %lu", static_cast<unsigned long>(code));
  }
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

// The reparse point is tested first because a junction carries the directory attribute as well.
// Tested the other way round, it would count as a folder and the walk would follow it, perhaps in
// a circle.
EntryKind kindOfAttributes(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return EntryKind::kFile;
}

}  // namespace

bool listFolder(const std::string& path, std::vector<FolderEntry>* entries, std::string* error) {
  entries->clear();
  WIN32_FIND_DATAW found;
  // The search takes a pattern, not a folder, and hands back the first entry at once, hence the
  // loop that tests at its end.
  const HANDLE search = FindFirstFileW(text::wideOf(path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The root of an empty drive has no "." entry, so nothing matches the pattern there: an empty
    // folder, not a failure.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    *error = systemError(code);
    return false;
  }
  do {
    const std::string name = text::utf8Of(found.cFileName);
    if (name.empty() || name == "." || name == "..") continue;
    entries->push_back({name, kindOfAttributes(found.dwFileAttributes), std::string()});
  } while (FindNextFileW(search, &found));
  // FindNextFileW fails at the end of the folder too. The code tells which it was, and is read
  // before FindClose can replace it.
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    *error = systemError(code);
    return false;
  }
  return true;
}

bool kindOf(const std::string& path, EntryKind* kind, std::string* error) {
  // Followed, as the user named it: the attributes of what the link leads to.
  const HANDLE file = CreateFileW(text::wideOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = systemError(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  // Read before CloseHandle can overwrite it; it has a meaning just when the call above failed.
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!known) {
    *error = systemError(code);
    return false;
  }
  *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder
                                                                  : EntryKind::kFile;
  return true;
}

}  // namespace collection
