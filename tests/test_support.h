// Helpers shared by the tests: scratch folders, files, and running the tool.
#ifndef TESTS_TEST_SUPPORT_H_
#define TESTS_TEST_SUPPORT_H_

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "testimages/d88_builder.h"

namespace testing_support {

using d88build::Bytes;

// The five labels of the recognition table, typed here again so that a slip in
// the table shows: row 0 is disk A ... row 4 is disk E.
extern const char* const kLabels[5];

// A disk in the set's layout (d88build::standardDisk) carrying row `row`'s label,
// or no label for -1.
d88build::Disk setDisk(int row, int seed);

// The offset in an image of standard disks (d88build::standardDisk, all of the
// same track count) of the record of `r` in `track` of disk `disk`.
std::int64_t standardRecordOffset(int disk, int track, int r,
                                  int trackCount = d88build::kStandardTrackCount);

// An image in memory whose bytes [failFrom, failTo) cannot be read: a read that
// touches one of them delivers the bytes before it and fails with `error`. At
// the image's end a read is merely short.
class FailingSource final : public d88::ByteSource {
 public:
  FailingSource(Bytes bytes, std::int64_t failFrom,
                std::int64_t failTo = std::numeric_limits<std::int64_t>::max(), int error = EIO)
      : bytes_(std::move(bytes)), failFrom_(failFrom), failTo_(failTo), error_(error) {}

  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override;
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  // The reads that failed.
  int failures() const { return failures_; }

 private:
  Bytes bytes_;
  std::int64_t failFrom_;
  std::int64_t failTo_;
  int error_;
  int failures_ = 0;
};

// Opens the file at `path` in `image`, as the programs do: false when it cannot
// be opened or read (D88Image::openSource).
bool openFile(d88::D88Image& image, const char* path);

// The real images in the fixtures folder, and the disk name each one holds.
struct RealImage {
  const char* file;
  const char* name;
};
extern const RealImage kRealImages[2];

// A fresh, uniquely named folder, removed with everything in it at scope exit.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Bytes readFile(const std::string& path);
std::string readText(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` in folder `cwd`, capturing stdout and stderr. Safe
// to call from several threads at once.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const std::string& shellPrefix = "");

// Under wine, the host's program `program` (in its /usr/bin or /bin), which
// runProgram runs through the host's sh when there is no Windows program of
// that name; empty elsewhere, or when the host has none.
std::string hostProgram(const std::string& program);

// As runProgram, with stdout and stderr going to one file: `out` holds both, as
// they came, and `err` is empty.
RunResult runProgramMerged(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd);

// Console text as the tools write it: each line ends in the platform's line end.
std::string console(const std::string& text);

// `run` with each CR LF of its output read as a line feed, for tests of what
// the lines say (the console tests hold the line ends).
RunResult lineFeedsOnly(RunResult run);

// What `program --version` prints: its name and version, the copyright and the
// licence of LICENSE.
std::string versionText(const std::string& program);

// The names of the regular files and folders in `dir`, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

// Bytes as hex, for failure messages.
std::string hex(const Bytes& bytes, std::size_t limit = 64);

// A record of a D88 image as the reader lists it, with its density byte and
// its data.
struct ListedRecord {
  int c, h, r, n;
  int density, deleted, status;
  Bytes data;
};
// The records of `track` on disk 0 of the D88 image `image`, in file order.
std::vector<ListedRecord> listTrack(const Bytes& image, int track);

// The folder of the shared real images, or an empty path when it is absent.
std::filesystem::path fixturesDir();

// Why the tests on the real images skip when that folder is absent, and where
// it was looked for.
std::string noFixtures();
// The same for the captures of the demo disks that another program wrote.
std::string noCaptureFixtures();

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_H_
