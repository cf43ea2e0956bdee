// Output files on Windows, named in UTF-8 and written under their UTF-16 names.
#include <windows.h>

#include <cstring>

#include "output/output_file_platform.h"
#include "text/utf16.h"

namespace output {

// A name of a device (NUL, COM1, a pipe) opens as one; a file or a folder opens
// as a disk file, without being followed or written.
StoreResult noFileUnder(const char* name) {
  const HANDLE opened = CreateFileA(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return StoreResult::kStored;
  const DWORD type = GetFileType(opened);
  CloseHandle(opened);
  if (type == FILE_TYPE_CHAR) return StoreResult::kCharacterDevice;
  if (type == FILE_TYPE_PIPE) return StoreResult::kFifo;
  return StoreResult::kStored;
}

namespace {

// Clashes come from another run picking the same name at once, or from a file
// planted under it; either way a few fresh names get past them.
constexpr int kTemporaryNameAttempts = 100;

// The system's text for an error code, without its closing period and line end.
std::string systemReason(DWORD error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

// The temporary file that a console control event (Ctrl+C, a closed window)
// removes: set only while the buffer holds a whole path.
wchar_t pendingPath[4 * MAX_PATH];
volatile LONG pendingSet = 0;

void setPending(const std::wstring& path) {
  InterlockedExchange(&pendingSet, 0);
  if (path.size() >= sizeof pendingPath / sizeof pendingPath[0]) return;
  std::memcpy(pendingPath, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  InterlockedExchange(&pendingSet, 1);
}

void clearPending() { InterlockedExchange(&pendingSet, 0); }

// Runs on a thread of its own. The file is open to be shared for deletion, so it
// goes once its handle closes; the next handler then ends the process.
BOOL WINAPI onControl(DWORD) {
  if (InterlockedCompareExchange(&pendingSet, 0, 1) == 1) DeleteFileW(pendingPath);
  return FALSE;
}

void catchControlEvents() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  SetConsoleCtrlHandler(onControl, TRUE);
}

enum class NewFileResult { kWritten, kNameTaken, kFailed };

// Creates `path` exclusively as a new file, writes the bytes and closes it.
// Nothing standing under `path` is ever opened. kFailed, with the system's reason
// in *reason, leaves no file under `path`.
NewFileResult writeNewFile(const std::wstring& path, const void* data, std::size_t size,
                           std::string* reason) {
  setPending(path);
  // CREATE_NEW refuses whatever stands under the name, a link included.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    clearPending();
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return NewFileResult::kNameTaken;
    }
    *reason = systemReason(error);
    return NewFileResult::kFailed;
  }
  DWORD error = 0;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0 && error == 0) {
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD wrote = 0;
    if (WriteFile(file, bytes, chunk, &wrote, nullptr) == 0 || wrote == 0) {
      error = GetLastError();
      if (error == 0) error = ERROR_WRITE_FAULT;
    }
    bytes += wrote;
    size -= wrote;
  }
  // Closing can be where a full disk first shows.
  if (CloseHandle(file) == 0 && error == 0) error = GetLastError();
  if (error != 0) {
    *reason = systemReason(error);
    DeleteFileW(path.c_str());
    clearPending();
    return NewFileResult::kFailed;
  }
  return NewFileResult::kWritten;
}

// Renames `from` to `to`, replacing any file standing under `to` when
// `replaceExisting`. kFailed, with the system's reason in *reason, when `to`
// cannot be replaced: a read-only file stays as it is.
StoreResult replaceFile(const std::wstring& from, const std::wstring& to, bool replaceExisting,
                        std::string* reason) {
  // Another process replacing the same name at the same moment holds it for that
  // moment, and the system says "access denied" then: such a refusal passes.
  constexpr int kAttempts = 200;
  DWORD error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0) !=
        0) {
      return StoreResult::kStored;
    }
    error = GetLastError();
    if (!replaceExisting && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
      // A folder is never replaced, asked or not.
      const DWORD attributes = GetFileAttributesW(to.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return StoreResult::kExists;
      }
      error = ERROR_ACCESS_DENIED;
      break;
    }
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    // A folder or a read-only file under the name refuses for good.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      break;
    }
    Sleep(1 + attempt % 4);
  }
  *reason = systemReason(error);
  return StoreResult::kFailed;
}

}  // namespace

StoreResult storeFileOnPlatform(const char* name, const void* data, std::size_t size,
                                const ProtectedFile& keep, const WriteOptions& options,
                                std::string* reason) {
  catchControlEvents();
  // A read-only file is not replaced: refused before anything is written.
  const std::wstring wideName = text::wideOf(name);
  const DWORD attributes = GetFileAttributesW(wideName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    *reason = systemReason(ERROR_ACCESS_DENIED);
    return StoreResult::kFailed;
  }
  std::string temporary;
  std::wstring wideTemporary;
  NewFileResult created = NewFileResult::kNameTaken;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && created == NewFileResult::kNameTaken;
       ++attempt) {
    temporary = temporaryName(name);
    wideTemporary = text::wideOf(temporary);
    created = writeNewFile(wideTemporary, data, size, reason);
  }
  if (created == NewFileResult::kNameTaken) {
    *reason = "every temporary name tried beside it was taken";
    return StoreResult::kFailed;
  }
  if (created == NewFileResult::kFailed) return StoreResult::kFailed;
  // Checked as late as possible: the name is looked at just before it is
  // replaced. The system has no exchange of two names, so a rename in the moment
  // between the two goes unseen.
  StoreResult result = StoreResult::kFailed;
  const StoreResult noFile = noFileUnder(name);
  if (keep.isNamedBy(name)) {
    result = StoreResult::kProtected;
  } else if (noFile != StoreResult::kStored) {
    result = noFile;
  } else {
    if (options.beforeReplace != nullptr) options.beforeReplace(temporary.c_str());
    result = replaceFile(wideTemporary, wideName, options.replaceExisting, reason);
  }
  if (result != StoreResult::kStored) DeleteFileW(wideTemporary.c_str());
  clearPending();
  return result;
}

std::uint64_t processNumber() { return GetCurrentProcessId(); }

}  // namespace output
