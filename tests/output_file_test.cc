// The writer of output files, called directly on a scratch folder.
#include "cutter/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using cutter::ProtectedFile;
using cutter::StoreResult;
using cutter::writeFileReplacing;
using d88build::Bytes;
using testing_support::listDir;
using testing_support::readFile;
using testing_support::ScopedTempDir;

TEST(OutputFileTest, WritesTheBytesOverAnyOlderFileAndLeavesNothingElse) {
  ScopedTempDir dir;
  const std::string name = dir.file("OUT");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{57344}}) {
    SCOPED_TRACE(size);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
    std::string reason = "untouched";
    EXPECT_EQ(writeFileReplacing(name.c_str(), bytes.data(), size, ProtectedFile(), &reason),
              StoreResult::kStored);
    EXPECT_EQ(reason, "untouched");
    EXPECT_EQ(readFile(name), bytes);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"OUT"});
  }
}

TEST(OutputFileTest, TheProtectedFileIsKnownUnderEveryNameItHas) {
  ScopedTempDir dir;
  const Bytes image(1000, 0x5A);
  testing_support::writeBytes(dir.file("image.d88"), image);
  const ProtectedFile keep = ProtectedFile::at(dir.file("image.d88").c_str());
  // Renamed after it was taken: the file is known by what it is, not its name.
  fs::rename(dir.path() / "image.d88", dir.path() / "MUS100");
  std::vector<std::string> names = {
      dir.file("MUS100"),
      (dir.path() / "." / "MUS100").string(),
      (dir.path() / ".." / dir.path().filename() / "MUS100").string(),
  };
  std::error_code error;
  fs::create_hard_link(dir.path() / "MUS100", dir.path() / "LINKED", error);
  if (!error) names.push_back(dir.file("LINKED"));
  const std::vector<std::string> before = listDir(dir.path());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string reason;
    EXPECT_EQ(writeFileReplacing(name.c_str(), "x", 1, keep, &reason), StoreResult::kProtected);
    EXPECT_EQ(readFile(name), image);
    EXPECT_EQ(listDir(dir.path()), before);
  }
  std::string reason;
  EXPECT_EQ(writeFileReplacing(dir.file("OTHER").c_str(), "x", 1, keep, &reason),
            StoreResult::kStored);
  // Protecting nothing, the same name is replaced.
  EXPECT_EQ(writeFileReplacing(dir.file("MUS100").c_str(), "x", 1, ProtectedFile(), &reason),
            StoreResult::kStored);
  EXPECT_EQ(readFile(dir.file("MUS100")), Bytes{'x'});
}

TEST(OutputFileTest, EveryFileAddedIsProtected) {
  ScopedTempDir dir;
  const Bytes image(100, 0x11);
  for (const char* name : {"a.d88", "b.d88", "c.d88"})
    testing_support::writeBytes(dir.file(name), image);
  ProtectedFile keep = ProtectedFile::at(dir.file("a.d88").c_str());
  keep.add(ProtectedFile::at(dir.file("b.d88").c_str()));
  std::string reason;
  for (const char* name : {"a.d88", "b.d88"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(keep.isNamedBy(dir.file(name).c_str()));
  }
  EXPECT_EQ(writeFileReplacing(dir.file("b.d88").c_str(), "x", 1, keep, &reason),
            StoreResult::kProtected);
  EXPECT_EQ(readFile(dir.file("b.d88")), image);
  EXPECT_EQ(writeFileReplacing(dir.file("c.d88").c_str(), "x", 1, keep, &reason),
            StoreResult::kStored);
  EXPECT_EQ(readFile(dir.file("c.d88")), Bytes{'x'});
}

TEST(OutputFileTest, AFailureNamesItsCauseAndLeavesNoTemporaryFile) {
  ScopedTempDir dir;
  fs::create_directories(dir.path() / "FOLDER" / "inside");
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"a folder that is not empty stands under the name", dir.file("FOLDER")},
      {"the name's folder does not exist", dir.file("missing/OUT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    EXPECT_EQ(writeFileReplacing(c.name.c_str(), "data", 4, ProtectedFile(), &reason),
              StoreResult::kFailed);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"FOLDER"});
    EXPECT_EQ(listDir(dir.path() / "FOLDER"), std::vector<std::string>{"inside"});
  }
#if !defined(_WIN32)
  std::string reason;
  writeFileReplacing(dir.file("missing/OUT").c_str(), "data", 4, ProtectedFile(), &reason);
  EXPECT_EQ(reason, "No such file or directory");
#endif
}

}  // namespace
