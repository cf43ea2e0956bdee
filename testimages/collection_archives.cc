/*
 * Turns named byte buffers into one archive file by two routes. libarchive builds zip and 7z
 * straight from memory, while lzh needs real files, so the entries are copied into a scratch
 * folder and a jlha child process packs them there. Both routes stamp the entries with kEntryTime.
 * lzhWriterFound lets a caller look for jlha beforehand; writeArchive does not call it.
 */
#include "testimages/collection_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace collbuild {

namespace {

// 2003-06-01 12:00:00 UTC, the time of every entry.
constexpr std::time_t kEntryTime = 1054468800;

bool writeWithLibarchive(ArchiveKind kind, const std::string& path,
                         const std::vector<ArchiveEntry>& entries, std::string* why) {
  struct archive* out = archive_write_new();
  bool written = false;
  const int formatSet = kind == ArchiveKind::kZip ? archive_write_set_format_zip(out)
                                                  : archive_write_set_format_7zip(out);
  // A quick level: the bytes of most disks do not compress, and the writing
  // of a collection is not what is timed.
  const char* options = kind == ArchiveKind::kZip
                            ? "zip:compression=deflate,zip:compression-level=6"
                            : "7zip:compression=lzma2,7zip:compression-level=1";
  if (formatSet == ARCHIVE_OK && archive_write_set_options(out, options) == ARCHIVE_OK &&
      archive_write_open_filename(out, path.c_str()) == ARCHIVE_OK) {
    written = true;
    for (const ArchiveEntry& entry : entries) {
      struct archive_entry* header = archive_entry_new();
      archive_entry_set_pathname_utf8(header, entry.name.c_str());
      archive_entry_set_filetype(header, AE_IFREG);
      archive_entry_set_perm(header, 0644);
      archive_entry_set_size(header, static_cast<la_int64_t>(entry.bytes.size()));
      archive_entry_set_mtime(header, kEntryTime, 0);
      const bool headerWritten = archive_write_header(out, header) == ARCHIVE_OK;
      archive_entry_free(header);
      if (!headerWritten || (!entry.bytes.empty() &&
                             archive_write_data(out, entry.bytes.data(), entry.bytes.size()) !=
                                 static_cast<la_ssize_t>(entry.bytes.size()))) {
        written = false;
        break;
      }
    }
    // Closing writes the archive's own directory of entries, so a failure here spoils the file
    // even when each entry went in.
    if (archive_write_close(out) != ARCHIVE_OK) written = false;
  }
  // The error text belongs to the writer, so it is copied before archive_write_free releases it.
  if (!written) *why = archive_error_string(out) ? archive_error_string(out) : "libarchive failed";
  archive_write_free(out);
  return written;
}

// Runs jlha in `folder` with `arguments`, its chatter thrown away.
bool runJlha(const std::string& folder, const std::vector<std::string>& arguments) {
  // The pointers lead into the caller's strings, which must stay alive until the exec. execvp
  // needs the null pointer at the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("jlha"));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The times in an lzh's headers are local: one zone gives one archive.
    setenv("TZ", "UTC", 1);
    const int devNull = open("/dev/null", O_WRONLY);
    // _exit leaves without the parent's exit handlers and without flushing stdio buffers copied by
    // the fork. Any nonzero status, 127 included, reads as failure in the parent.
    if (devNull < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execvp("jlha", argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeLzh(const std::string& path, const std::vector<ArchiveEntry>& entries,
              const std::string& scratch, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code error;
  // jlha runs inside the scratch folder, where a relative path would name another place.
  const fs::path archive = fs::absolute(path, error);
  // create_directories returns false for a folder that already exists, so scratch must be new.
  // This also keeps remove_all below from deleting a folder the caller already had.
  if (error || !fs::create_directories(scratch, error)) {
    *why = "cannot make the scratch folder " + scratch;
    return false;
  }
  std::vector<std::string> arguments = {"aq", archive.string()};
  bool copied = true;
  for (const ArchiveEntry& entry : entries) {
    const fs::path copy = fs::path(scratch) / entry.name;
    fs::create_directories(copy.parent_path(), error);
    const timespec times[2] = {{kEntryTime, 0}, {kEntryTime, 0}};
    // The times are set after the write, since writing would move the modification time again.
    if (!d88build::writeFile(copy.string(), entry.bytes) ||
        utimensat(AT_FDCWD, copy.c_str(), times, 0) != 0) {
      copied = false;
      break;
    }
    // The name is relative to scratch, where jlha runs, so the scratch path stays out of the
    // archive.
    arguments.push_back(entry.name);
  }
  const bool written = copied && runJlha(scratch, arguments);
  // The copies go whether or not jlha succeeded.
  fs::remove_all(scratch, error);
  if (!written) *why = copied ? "jlha failed" : "cannot copy the entries into " + scratch;
  return written && !error;
}

}  // namespace

const char* archiveExtension(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kZip: return ".zip";
    case ArchiveKind::kSevenZip: return ".7z";
    case ArchiveKind::kLzh: return ".lzh";
  }
  return "";
}

bool writeArchive(ArchiveKind kind, const std::string& path,
                  const std::vector<ArchiveEntry>& entries, const std::string& scratch,
                  std::string* why) {
  if (kind == ArchiveKind::kLzh) return writeLzh(path, entries, scratch, why);
  return writeWithLibarchive(kind, path, entries, why);
}

bool lzhWriterFound() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, so npos is cut to the string's length. An empty item
    // means the current folder: in "/bin::/usr/bin" the second pass has start 5 and end 5, which
    // gives ".".
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (access((folder + "/jlha").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace collbuild
