// Lists each archive named on the command line through libarchive: for every
// entry its name, its size and its bytes in hexadecimal, one line each, so that
// a script can compare them with the files the archive was made of.
// Exit status 0 when every archive was read to its end, 1 otherwise.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool listArchive(const char* path) {
  archive* reader = archive_read_new();
  archive_read_support_filter_all(reader);
  archive_read_support_format_all(reader);
  if (archive_read_open_filename(reader, path, 64 * 1024) != ARCHIVE_OK) {
    std::fprintf(stderr, "%s: %s\n", path, archive_error_string(reader));
    archive_read_free(reader);
    return false;
  }
  bool ok = true;
  archive_entry* entry = nullptr;
  int status;
  while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    std::vector<unsigned char> bytes;
    unsigned char chunk[8192];
    la_ssize_t got;
    while ((got = archive_read_data(reader, chunk, sizeof chunk)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < 0) {
      std::fprintf(stderr, "%s: %s: %s\n", path, archive_entry_pathname(entry),
                   archive_error_string(reader));
      ok = false;
      break;
    }
    std::string hex;
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char byte : bytes) {
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 0x0f];
    }
    std::printf("%s %s %zu %s\n", archive_format_name(reader), archive_entry_pathname(entry),
                bytes.size(), hex.c_str());
  }
  if (ok && status != ARCHIVE_EOF) {
    std::fprintf(stderr, "%s: %s\n", path, archive_error_string(reader));
    ok = false;
  }
  archive_read_free(reader);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: archive_link_test ARCHIVE...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 1; i < argc; ++i) ok = listArchive(argv[i]) && ok;
  return ok ? 0 : 1;
}
