// What no output may replace, end to end: every file a run reads (each stream
// file of a set, each member of a folder walked, the archive holding an entry),
// and whatever is no file (a device, a FIFO, a socket), through d88cut and
// d88merge; and a file known by several names, read and counted once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testimages/archive_writers.h"
#include "testimages/d88_builder.h"
#include "testimages/stream_writer.h"
#include "tests/test_support.h"

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

// The paths come from macros that the build has to define. The tests run the real programs and
// judge them by exit status, output and the files left behind.
const std::string kCutter = D88CUT_PATH;
const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;

#if defined(_WIN32)
TEST(OutputRefusalTest, NoInputAndNothingThatIsNoFileIsEverReplaced) {
  GTEST_SKIP() << "the table of outputs that are inputs or no file needs hard links, device "
                  "nodes, FIFOs and sockets: it runs on Linux";
}
#else

// What stands under the output's name before a run, and is to stand there after it.
struct Node {
  // Stays false when nothing is found under the name; the other fields then keep their zero
  // values.
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  dev_t device = 0;
  // Filled for regular files alone, and empty for devices, FIFOs and sockets.
  Bytes bytes;
};

Node nodeAt(const fs::path& path) {
  Node node;
  struct stat info;
  // lstat does not follow a symbolic link, so a link put in place of the node would show as a
  // change of type.
  if (lstat(path.c_str(), &info) != 0) return node;
  node.exists = true;
  node.type = info.st_mode & S_IFMT;
  node.inode = info.st_ino;
  // st_rdev is the number of the device that a node stands for, not st_dev, the file system the
  // node lies on.
  node.device = info.st_rdev;
  // The type is tested first because opening a FIFO to read it would wait for a writer, and a
  // device may have no end.
  if (S_ISREG(info.st_mode)) node.bytes = readFile(path.string());
  return node;
}

void expectSameNode(const Node& before, const Node& after) {
  EXPECT_TRUE(after.exists);
  EXPECT_EQ(after.type, before.type);
  // A file replaced by a copy with equal bytes, as by renaming a temporary file over it, would
  // pass the comparison of bytes but shows here as another inode.
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.device, before.device);
  EXPECT_TRUE(after.bytes == before.bytes);
}

// Makes the thing under `path`: "" when made, else why it cannot be.
using Maker = std::string (*)(const fs::path& path);

std::string makeCharacterDevice(const fs::path& path) {
  // The text returned becomes the reason for skipping the test, so lacking the right to make a
  // node does not count as a failure.
  if (geteuid() != 0)
    return "a device node is made with mknod, which needs root: run ctest as root";
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? "" : "mknod failed";
}

std::string makeBlockDevice(const fs::path& path) {
  if (geteuid() != 0)
    return "a device node is made with mknod, which needs root: run ctest as root";
  return mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0 ? "" : "mknod failed";
}

std::string makeFifo(const fs::path& path) {
  return mkfifo(path.c_str(), 0666) == 0 ? "" : "mkfifo failed";
}

std::string makeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte is kept for the closing zero: where sun_path has 108 bytes, a path of 107 fits and
  // one of 108 is refused.
  if (path.string().size() >= sizeof address.sun_path) return "the socket's path is too long";
  // std::string::copy writes no closing zero; the address was zeroed when declared, which supplies
  // it.
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return "no socket can be made here";
  // Binding is what creates the socket's name in the file system. Closing the descriptor
  // afterwards does not remove that name, so the node stays for the run to meet.
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound ? "" : "the socket cannot be bound";
}

// A row has either an input, with make and noFile null, or no input and both of those set. The
// loop below decides by input alone and then uses the others without testing them.
struct Row {
  const char* what;
  // An input that no output may replace, from the scratch folder; d88cut meets
  // it as its output MUS100, a hard link to it.
  const char* input;
  // Else what is no file, made under the output's name.
  Maker make;
  const char* noFile;              // its words: "a FIFO"
  std::vector<std::string> cut;    // d88cut's operand, from a work folder
  // The output must stand third, after -f and -o, since the expected message is built from
  // merge[2].
  std::vector<std::string> merge;  // d88merge's arguments; an output MUS100 stands for the node
};

class OutputRefusalTest : public ::testing::Test {
 protected:
  // Runs anew for each test. Image, stream sets, folder member and archive all hold the same disk
  // A, so a row differs from the next in how the input is stored, not in its data.
  OutputRefusalTest() {
    const d88build::Disk diskA = setDisk(0, 1);
    const Bytes image = d88build::serialiseImage({diskA});
    write("image.d88", image);
    // The folders come before the files, as the stream sets and the folder member are written into
    // them.
    fs::create_directories(scratch.path() / "kf");
    fs::create_directories(scratch.path() / "coll" / "sub");
    fs::create_directories(scratch.path() / "coll" / "kf");
    for (const fluxbuild::NamedFile& file : fluxbuild::writeStreamSet(diskA)) {
      write("kf/" + file.name, file.bytes);
      write("coll/kf/" + file.name, file.bytes);
    }
    write("coll/sub/b.d88", image);
    write("coll/set.zip", archive_writers::written("zip", "none", {{"a.d88", image}}));
  }
  void write(const std::string& name, const Bytes& bytes) {
    testing_support::writeBytes((scratch.path() / name).string(), bytes);
  }

  ScopedTempDir scratch;
};

TEST_F(OutputRefusalTest, NoInputAndNothingThatIsNoFileIsEverReplaced) {
  // Paths begin with ../ because each run starts in a work folder directly under the scratch
  // folder.
  const std::vector<std::string> cutImage = {"../image.d88"};
  // -f is given and the refusal is expected all the same.
  const std::vector<std::string> mergeOverNode = {"-f", "-o", "MUS100", "../image.d88"};
  const Row rows[] = {
      {"a stream file, the set named by another of its files",
       "kf/track05.0.raw",
       nullptr,
       nullptr,
       {"../kf/track00.0.raw"},
       {"-f", "-o", "../kf/track05.0.raw", "../kf/track00.0.raw"}},
      {"a stream file of a set found in a folder walk",
       "coll/kf/track07.1.raw",
       nullptr,
       nullptr,
       {"../coll/kf"},
       {"-f", "-o", "../coll/kf/track07.1.raw", "../coll"}},
      {"a member of a folder walked",
       "coll/sub/b.d88",
       nullptr,
       nullptr,
       {"../coll/sub/b.d88"},
       {"-f", "-o", "../coll/sub/b.d88", "../coll"}},
      {"the archive holding an entry",
       "coll/set.zip",
       nullptr,
       nullptr,
       {"../coll/set.zip"},
       {"-f", "-o", "../coll/set.zip", "../coll"}},
      {"a character device", nullptr, makeCharacterDevice, "a character device", cutImage,
       mergeOverNode},
      {"a block device", nullptr, makeBlockDevice, "a block device", cutImage, mergeOverNode},
      {"a FIFO", nullptr, makeFifo, "a FIFO", cutImage, mergeOverNode},
      {"a socket", nullptr, makeSocket, "a socket", cutImage, mergeOverNode},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row's place in the table, got by subtracting pointers. It gives each pair of program and
    // row a folder of its own, such as cut0 and merge0, so a MUS100 from one run is not met by
    // another.
    const std::string index = std::to_string(&row - rows);
    for (const bool cutting : {true, false}) {
      SCOPED_TRACE(cutting ? "d88cut" : "d88merge");
      const fs::path work = scratch.path() / ((cutting ? "cut" : "merge") + index);
      fs::create_directory(work);
      // What the run must leave as it is, and the name it meets it by.
      fs::path kept = work / "MUS100";
      std::string expected;
      if (row.input != nullptr) {
        if (cutting) {
          // The link shares the input's inode under another name and folder, so comparing paths
          // would not reveal that the output is the input; the file's identity has to be compared.
          // Both names lie in the scratch folder, as a hard link cannot cross file systems.
          fs::create_hard_link(scratch.path() / row.input, kept);
          expected = "d88cut: MUS100: is the image being read; not replaced\n";
        } else {
          // d88merge is pointed at the input by its own path, so no link is needed. The message is
          // expected to repeat the relative path as it was given.
          kept = scratch.path() / row.input;
          expected = "d88merge: " + row.merge[2] + ": is an input; not replaced\n";
        }
      } else {
        const std::string why = row.make(kept);
        // Skipping leaves the whole test at this row. The rows for inputs stand first in the
        // table, so they have been checked by then.
        if (!why.empty()) GTEST_SKIP() << why;
        expected = std::string(cutting ? "d88cut" : "d88merge") + ": MUS100: is " + row.noFile +
                   ", not a file; not replaced\n";
      }
      // Taken after the node is made and before the program starts, so any change found later is
      // the program's doing.
      const Node before = nodeAt(kept);
      const RunResult run =
          runProgram(cutting ? kCutter : kMerge, cutting ? row.cut : row.merge, work);
      EXPECT_EQ(run.status, 1);
      // Searched for and not compared whole, so other messages may stand beside the refusal.
      EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
      expectSameNode(before, nodeAt(kept));
      // When cutting, the kept name and the input are two names of one file, and both must still
      // lead to the same inode. When merging, the two paths are the same.
      if (row.input != nullptr) expectSameNode(before, nodeAt(scratch.path() / row.input));
      if (cutting) {
        // The other files are cut as ever.
        EXPECT_NE(run.out.find("cutting ... MUS101\n"), std::string::npos) << run.out;
      }
      // No temporary file is left beside the output.
      for (const auto& entry : fs::directory_iterator(kept.parent_path())) {
        // The folder searched is the one holding the kept file: for a merge over an input that is
        // the input's own folder, not the work folder.
        EXPECT_EQ(entry.path().filename().string().find(".d88cut-"), std::string::npos)
            << entry.path();
      }
    }
  }
}

TEST_F(OutputRefusalTest, AFileUnderSeveralNamesIsReadAndCountedOnce) {
  const fs::path folder = scratch.path() / "links";
  fs::create_directory(folder);
  std::error_code error;
  for (const char* name : {"a.d88", "b.d88", "c.d88"}) {
    // The form with an error code does not throw, so a file system without hard links leads to a
    // skip.
    fs::create_hard_link(scratch.path() / "image.d88", folder / name, error);
    if (error) GTEST_SKIP() << "hard links cannot be made here: " << error.message();
  }
  const RunResult set = runProgram(kInfo, {"--set", "links"}, scratch.path());
  EXPECT_EQ(set.status, 0) << set.err;
  // Compared whole, so nothing else may be reported. The first name in order is the one read, and
  // the later two are told as repeats of it.
  EXPECT_EQ(set.err,
            "d88info: links/b.d88: the same file as links/a.d88; read once\n"
            "d88info: links/c.d88: the same file as links/a.d88; read once\n");
  // Three names of one file must count as one find, or the disk would seem to be confirmed by
  // three separate dumps.
  EXPECT_NE(set.out.find("Disk A: found once\n"), std::string::npos) << set.out;
  EXPECT_NE(set.out.find("  d88merge -o merged.d88 links/a.d88\n"), std::string::npos) << set.out;
  EXPECT_NE(set.out.find("Files read: 1;"), std::string::npos) << set.out;

  const RunResult merge = runProgram(kMerge, {"-o", "out.d88", "links"}, scratch.path());
  EXPECT_EQ(merge.status, 0) << merge.err;
  EXPECT_EQ(merge.err,
            "d88merge: links/b.d88: the same file as links/a.d88; read once\n"
            "d88merge: links/c.d88: the same file as links/a.d88; read once\n");
  // Position 0 means that the output begins with this line.
  EXPECT_EQ(merge.out.find("Disk A: from links/a.d88\n"), 0u) << merge.out;
  // With one disk from one file, merging must give back the image byte for byte.
  EXPECT_TRUE(readFile(scratch.file("out.d88")) == readFile(scratch.file("image.d88")));
}

TEST_F(OutputRefusalTest, ADeviceIsNoInputOfAnyProgram) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  // The end of the message is shared, so the three programs may differ in their own name alone.
  const std::string why = "it is a character device, not an image file\n";
  const RunResult cut = runProgram(kCutter, {"/dev/zero"}, scratch.path());
  const RunResult info = runProgram(kInfo, {"/dev/zero"}, scratch.path());
  // /dev/zero has no end, so a program that set out to read it whole would not finish; the refusal
  // has to rest on what kind of file it is.
  const RunResult merge = runProgram(kMerge, {"-o", "out.d88", "/dev/zero"}, scratch.path());
  EXPECT_EQ(cut.err, "d88cut: cannot open /dev/zero: " + why);
  EXPECT_EQ(info.err, "d88info: cannot open /dev/zero: " + why);
  EXPECT_EQ(merge.err, "d88merge: cannot open /dev/zero: " + why);
  for (const RunResult* run : {&cut, &info, &merge}) EXPECT_EQ(run->status, 1);
  // The refusal must come without an output file, not even an empty one.
  EXPECT_FALSE(fs::exists(scratch.path() / "out.d88"));
}
#endif

}  // namespace
