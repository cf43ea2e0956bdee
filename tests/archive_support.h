// Archives of the demo disks written by their own tools, for the tests of the
// archive reader and of the programs that read archives.
#ifndef TESTS_ARCHIVE_SUPPORT_H_
#define TESTS_ARCHIVE_SUPPORT_H_

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace testing_support {

// One kind of archive and the tool that writes it.
struct ArchiveKind {
  const char* name;  // for the test's name: "zip", "tar_gz"...
  const char* tool;  // the program, found on PATH
  const char* debianPackage;
  const char* suffix;  // of the archive's file name
  // The options before the archive's name; for a single file, the options
  // before the file, which the tool compresses to FILE + suffix beside it.
  std::vector<std::string> options;
  bool singleFile;     // the tool compresses one file: no archive name given
  const char* format;  // what ArchiveReader::open names it
};

// The kind's name, for a parameterised test's listing.
void PrintTo(const ArchiveKind& kind, std::ostream* out);

// Every kind the tests write: zip, lzh, 7z (two writers), tar (plain and three
// filters), cpio, ISO 9660, and single files of gzip, bzip2, xz and lzma.
extern const std::vector<ArchiveKind> kArchiveKinds;

// The kind named `name` in kArchiveKinds.
const ArchiveKind& archiveKind(const std::string& name);

// True when `tool` is a program on PATH.
bool toolPresent(const std::string& tool);

// Why a test of `kind` skips when its tool is absent.
std::string noTool(const ArchiveKind& kind);

// Writes into `dir` the archive `archive` (a name in dir) of `files` (names in
// dir), in their order, with the kind's tool; for a single-file kind, `files`
// is one file and `archive` is ignored (the file's name + the suffix). The
// archive's path, or empty with *why saying what the tool said.
std::string writeArchive(const ArchiveKind& kind, const std::filesystem::path& dir,
                         const std::string& archive, const std::vector<std::string>& files,
                         std::string* why);

// Each disk of a D88 image as an image of its own, in order.
std::vector<Bytes> splitDisks(const Bytes& image);

// Writes into `dir` the five disks make_demo_image writes, each alone, as
// A.d88 ... E.d88, and disk A of its damaged copy as damaged.d88: their names,
// in that order, or none when make_demo_image failed.
std::vector<std::string> writeDemoDisks(const std::filesystem::path& dir);

}  // namespace testing_support

#endif  // TESTS_ARCHIVE_SUPPORT_H_
