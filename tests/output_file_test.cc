// The writer of output files, called directly on a scratch folder.
#include "output/output_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using output::ProtectedFile;
using output::StoreResult;
using output::writeFileReplacing;
using testing_support::listDir;
using testing_support::readFile;
using testing_support::ScopedTempDir;

// The sizes share one folder: the empty file is made new, then one byte replaces it, then 57344
// bytes replace that.
TEST(OutputFileTest, WritesTheBytesOverAnyOlderFileAndLeavesNothingElse) {
  ScopedTempDir dir;
  const std::string name = dir.file("OUT");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{57344}}) {
    SCOPED_TRACE(size);
    Bytes bytes(size);
    // The pattern depends on the size as well as on the position, so bytes kept from the round
    // before would not match. With size 1 the first byte is 1, with 57344 it is 0.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
    std::string reason = "untouched";
    EXPECT_EQ(writeFileReplacing(name.c_str(), bytes.data(), size, ProtectedFile(), &reason),
              StoreResult::kStored);
    // On success the reason is left as the caller had it, so a caller must go by the result and
    // not by the text.
    EXPECT_EQ(reason, "untouched");
    EXPECT_EQ(readFile(name), bytes);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"OUT"});
  }
}

// Protection follows the file itself through a rename, through other spellings of its path and
// through a second hard link.
TEST(OutputFileTest, TheProtectedFileIsKnownUnderEveryNameItHas) {
  ScopedTempDir dir;
  const Bytes image(1000, 0x5A);
  testing_support::writeBytes(dir.file("image.d88"), image);
  const ProtectedFile keep = ProtectedFile::at(dir.file("image.d88").c_str());
  // Renamed after it was taken: the file is known by what it is, not its name.
  fs::rename(dir.path() / "image.d88", dir.path() / "MUS100");
  // The same file by its plain path, through "." and by way of ".." back into the folder, so
  // comparing path strings would miss two of the three.
  std::vector<std::string> names = {
      dir.file("MUS100"),
      (dir.path() / "." / "MUS100").string(),
      (dir.path() / ".." / dir.path().filename() / "MUS100").string(),
  };
  // A file system may have no hard links; the error is taken as a value and that name is then left
  // out.
  std::error_code error;
  fs::create_hard_link(dir.path() / "MUS100", dir.path() / "LINKED", error);
  if (!error) names.push_back(dir.file("LINKED"));
  // Listed after the link was made, so that any difference later comes from the writer.
  const std::vector<std::string> before = listDir(dir.path());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string reason;
    EXPECT_EQ(writeFileReplacing(name.c_str(), "x", 1, keep, &reason), StoreResult::kProtected);
    EXPECT_EQ(readFile(name), image);
    EXPECT_EQ(listDir(dir.path()), before);
  }
  std::string reason;
  // The protected image stands in the same folder, yet a name that is not its own is written as
  // usual.
  EXPECT_EQ(writeFileReplacing(dir.file("OTHER").c_str(), "x", 1, keep, &reason),
            StoreResult::kStored);
  // Protecting nothing, the same name is replaced.
  EXPECT_EQ(writeFileReplacing(dir.file("MUS100").c_str(), "x", 1, ProtectedFile(), &reason),
            StoreResult::kStored);
  // Shows that the refusals above came from `keep` and not from the file or the folder.
  EXPECT_EQ(readFile(dir.file("MUS100")), Bytes{'x'});
}

// One ProtectedFile can hold several files: at() takes the first and add() joins another, as for a
// program that reads more than one image.
TEST(OutputFileTest, EveryFileAddedIsProtected) {
  ScopedTempDir dir;
  const Bytes image(100, 0x11);
  for (const char* name : {"a.d88", "b.d88"}) testing_support::writeBytes(dir.file(name), image);
  // Of another size, so not alike in size and time either.
  testing_support::writeBytes(dir.file("c.d88"), Bytes(101, 0x11));
  ProtectedFile keep = ProtectedFile::at(dir.file("a.d88").c_str());
  keep.add(ProtectedFile::at(dir.file("b.d88").c_str()));
  std::string reason;
  for (const char* name : {"a.d88", "b.d88"}) {
    SCOPED_TRACE(name);
    // Asks the question alone, without an attempt to write.
    EXPECT_TRUE(keep.isNamedBy(dir.file(name).c_str()));
  }
  EXPECT_EQ(writeFileReplacing(dir.file("b.d88").c_str(), "x", 1, keep, &reason),
            StoreResult::kProtected);
  EXPECT_EQ(readFile(dir.file("b.d88")), image);
  // The file of 101 bytes is the counterexample: a file that was not added is replaced.
  EXPECT_EQ(writeFileReplacing(dir.file("c.d88").c_str(), "x", 1, keep, &reason),
            StoreResult::kStored);
  EXPECT_EQ(readFile(dir.file("c.d88")), Bytes{'x'});
}

TEST(OutputFileTest, AFailureNamesItsCauseAndLeavesNoTemporaryFile) {
  ScopedTempDir dir;
  // The inner folder keeps FOLDER from being empty and shows afterwards that its contents were
  // left in place.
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
    // Holds for both cases: no temporary file stays behind, and the folder "missing" is not
    // created for the sake of the output.
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"FOLDER"});
    EXPECT_EQ(listDir(dir.path() / "FOLDER"), std::vector<std::string>{"inside"});
  }
#if !defined(_WIN32)
  // The exact text is compared where the system's wording for a missing folder is known; elsewhere
  // it is enough that the reason is not empty.
  std::string reason;
  writeFileReplacing(dir.file("missing/OUT").c_str(), "data", 4, ProtectedFile(), &reason);
  EXPECT_EQ(reason, "No such file or directory");
#endif
}

// A file that comes under the name while the new one is written.
std::string lateDir;

// The folder comes from lateDir, which has to be set before the write starts; the argument of the
// hook is not used.
void plantLateFile(const char*) {
  testing_support::writeBytes((fs::path(lateDir) / "LATE").string(), Bytes{'l', 'a', 't', 'e'});
}

TEST(OutputFileTest, WhatStandsUnderTheNameIsKeptWhenNotToBeReplaced) {
  ScopedTempDir dir;
  const Bytes older = {'o', 'l', 'd'};
  testing_support::writeBytes(dir.file("OUT"), older);
  fs::create_directory(dir.path() / "FOLDER");
  output::WriteOptions options;
  // From here on an existing file gives kExists and stays, while a free name is written as before.
  options.replaceExisting = false;
  std::string reason;
  EXPECT_EQ(
      writeFileReplacing(dir.file("OUT").c_str(), "new", 3, ProtectedFile(), &reason, options),
      StoreResult::kExists);
  EXPECT_EQ(readFile(dir.file("OUT")), older);
  EXPECT_EQ(
      writeFileReplacing(dir.file("NEW").c_str(), "new", 3, ProtectedFile(), &reason, options),
      StoreResult::kStored);
  EXPECT_EQ(readFile(dir.file("NEW")), (Bytes{'n', 'e', 'w'}));
  // A folder is never replaced: the failure it always was.
  EXPECT_EQ(
      writeFileReplacing(dir.file("FOLDER").c_str(), "new", 3, ProtectedFile(), &reason, options),
      StoreResult::kFailed);
  EXPECT_FALSE(reason.empty());
  // Looked at again as the new file takes the name.
  lateDir = dir.path().string();
  // The new file gets a temporary name of its own here. At the first look LATE is free; the hook
  // then creates it, so kExists can come only from a second look as the name is taken.
  options.unnamedFiles = false;
  options.beforeReplace = plantLateFile;
  EXPECT_EQ(
      writeFileReplacing(dir.file("LATE").c_str(), "new", 3, ProtectedFile(), &reason, options),
      StoreResult::kExists);
  // The late file keeps its own four bytes; the new content is given up.
  EXPECT_EQ(readFile(dir.file("LATE")), (Bytes{'l', 'a', 't', 'e'}));
  // The temporary file of the last call is gone as well.
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"FOLDER", "LATE", "NEW", "OUT"}));
  EXPECT_TRUE(listDir(dir.path() / "FOLDER").empty());
}

// A folder that gives each spelling of a name an index number of its own holds
// one entry for both; a case-sensitive one stands in for it here with two files.
TEST(OutputFileTest, TheImageIsKnownByItsNameInAnyCaseInItsFolderAndByItsStamp) {
  ScopedTempDir dir;
  fs::create_directory(dir.path() / "other");
  const Bytes image(1000, 0x5A), other(999, 0x33);  // of another size: unlike in stamp
  testing_support::writeBytes(dir.file("image.d88"), image);
  // Must be asked before IMAGE.D88 is written: on a folder that ignores case the name already
  // finds image.d88, and writing to it would overwrite the image.
  const bool caseSensitive = !fs::exists(dir.path() / "IMAGE.D88");
  if (caseSensitive) testing_support::writeBytes(dir.file("IMAGE.D88"), other);
  // The same name in another folder, with 999 bytes against 1000, so neither the name rule nor the
  // stamp rule applies to it.
  testing_support::writeBytes((dir.path() / "other" / "IMAGE.D88").string(), other);
  testing_support::writeBytes(dir.file("COPY"), image);
  // In whole seconds, which every system can set.
  const fs::file_time_type stamp = std::chrono::time_point_cast<std::chrono::seconds>(
      fs::last_write_time(dir.path() / "image.d88") - std::chrono::seconds(100));
  // Set after both files are written, since a write would move the time again. From here image.d88
  // and COPY agree in size and time.
  fs::last_write_time(dir.path() / "image.d88", stamp);
  fs::last_write_time(dir.path() / "COPY", stamp);
  // Holds the 999 bytes on a case-sensitive folder and the image itself on any other, so the check
  // below works on both.
  const Bytes inFolder = readFile(dir.file("IMAGE.D88"));

  // Taken through a "." in the path, so the folder has to be recognised although it is spelled
  // differently from the output's.
  const ProtectedFile keep = ProtectedFile::at((dir.path() / "." / "image.d88").string().c_str());
  std::string reason;
  EXPECT_EQ(writeFileReplacing(dir.file("IMAGE.D88").c_str(), "x", 1, keep, &reason),
            StoreResult::kProtected);
  EXPECT_EQ(readFile(dir.file("IMAGE.D88")), inFolder);
  EXPECT_EQ(writeFileReplacing(dir.file("COPY").c_str(), "x", 1, keep, &reason),
            StoreResult::kProtected)
      << "alike in volume, size and time of modification";
  EXPECT_EQ(readFile(dir.file("COPY")), image);
  // Only in the image's own folder, and only for what already stands there.
  const std::string elsewhere = (dir.path() / "other" / "IMAGE.D88").string();
  EXPECT_EQ(writeFileReplacing(elsewhere.c_str(), "x", 1, keep, &reason), StoreResult::kStored);
  EXPECT_EQ(readFile(elsewhere), Bytes{'x'});
  if (caseSensitive) {
    // Once the other spelling is gone, nothing stands under the name, and the likeness to
    // image.d88 alone does not keep it from being written.
    fs::remove(dir.path() / "IMAGE.D88");
    EXPECT_EQ(writeFileReplacing(dir.file("IMAGE.D88").c_str(), "x", 1, keep, &reason),
              StoreResult::kStored);
  }
  // Five seconds are enough to break the likeness: volume and size still agree, the time does not.
  fs::last_write_time(dir.path() / "COPY", stamp + std::chrono::seconds(5));
  EXPECT_EQ(writeFileReplacing(dir.file("COPY").c_str(), "x", 1, keep, &reason),
            StoreResult::kStored);
  EXPECT_EQ(readFile(dir.file("image.d88")), image);
}

#if defined(__linux__)
// Another process swaps the image and the output's name in the moment between
// the last look at the name and the replacement.
std::string swapDir;

// Exchanges the two names by way of a third, as a rename onto an existing name would lose that
// file. Afterwards MUS100 is the image and image.d88 the older output.
void swapImageAndOutput(const char*) {
  const fs::path dir = swapDir;
  fs::rename(dir / "image.d88", dir / "swapping");
  fs::rename(dir / "MUS100", dir / "image.d88");
  fs::rename(dir / "swapping", dir / "MUS100");
}

TEST(OutputFileTest, AnImageSwappedUnderTheNameAtTheLastMomentIsSwappedBack) {
  // Run for both ways of making the new file, with and without a temporary name, since each takes
  // the name differently.
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "an unnamed new file" : "a named new file");
    ScopedTempDir dir;
    const Bytes image(1000, 0x5A), older = {'o', 'l', 'd'};
    testing_support::writeBytes(dir.file("image.d88"), image);
    testing_support::writeBytes(dir.file("MUS100"), older);
    const ProtectedFile keep = ProtectedFile::at(dir.file("image.d88").c_str());
    swapDir = dir.path().string();
    output::WriteOptions options;
    options.unnamedFiles = unnamed;
    // The hook runs after the writer has found MUS100 harmless, so the swap can be noticed only by
    // looking at what was actually replaced.
    options.beforeReplace = swapImageAndOutput;
    std::string reason;
    const StoreResult result =
        writeFileReplacing(dir.file("MUS100").c_str(), "x", 1, keep, &reason, options);
    EXPECT_EQ(result, StoreResult::kProtected);
    // The image stands where the other process put it, whole.
    EXPECT_EQ(readFile(dir.file("MUS100")), image);
    // The writer undoes its own step and no more: the other process's swap stays as it was made,
    // with the old output under image.d88.
    EXPECT_EQ(readFile(dir.file("image.d88")), older);
    EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"MUS100", "image.d88"}));
  }
}
#endif

#if !defined(_WIN32)
// By a new file with a name and by one without: a replaced file's mode is
// kept, and a file without any write permission bit stays, whoever runs this.
TEST(OutputFileTest, AReplacedFileKeepsItsModeAndOneWithoutAWriteBitStays) {
  struct Case {
    fs::perms mode;
    StoreResult result;
  };
  const Case cases[] = {
      {fs::perms(0640), StoreResult::kStored}, {fs::perms(0600), StoreResult::kStored},
      {fs::perms(0755), StoreResult::kStored}, {fs::perms(0444), StoreResult::kFailed},
      {fs::perms::none, StoreResult::kFailed},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      // Gives for instance "named 0640", as the modes are easier to read in octal.
      SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed" : "named") << " 0" << std::oct
                                      << static_cast<unsigned>(c.mode));
      ScopedTempDir dir;
      const Bytes older = {'o', 'l', 'd'};
      testing_support::writeBytes(dir.file("OUT"), older);
      // Set after the content is written, because a file of mode 0444 could no longer be opened
      // for writing by an ordinary user.
      fs::permissions(dir.path() / "OUT", c.mode);
      output::WriteOptions options;
      options.unnamedFiles = unnamed;
      std::string reason;
      EXPECT_EQ(
          writeFileReplacing(dir.file("OUT").c_str(), "new", 3, ProtectedFile(), &reason, options),
          c.result);
      // Holds for both outcomes. On success the new file has taken over the mode; on failure the
      // old file was not touched.
      EXPECT_EQ(fs::status(dir.path() / "OUT").permissions(), c.mode);
      if (c.result == StoreResult::kFailed) {
        EXPECT_EQ(reason, "Permission denied");
        // A file of mode 0 cannot be read by an ordinary user. The mode is opened up after it has
        // been checked, never before.
        fs::permissions(dir.path() / "OUT", fs::perms::owner_all);
        EXPECT_EQ(readFile(dir.file("OUT")), older);
      } else {
        EXPECT_EQ(readFile(dir.file("OUT")), (Bytes{'n', 'e', 'w'}));
      }
      EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"OUT"});
    }
  }
}

// Sends the signal to the writing process itself, so it arrives exactly at the hook and not at a
// random moment.
void raiseTerm(const char*) { std::raise(SIGTERM); }

// SIGTERM between the new file's completion and its naming ends the process as
// the signal would, and leaves nothing but what stood before.
TEST(OutputFileDeathTest, AnInterruptionLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    bool unnamed;
    bool existing;
  };
  const Case cases[] = {
      {"an unnamed file replacing an older one", true, true},
      {"a named file replacing an older one", false, true},
      {"a named file under a new name", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const Bytes older = {'o', 'l', 'd'};
    if (c.existing) testing_support::writeBytes(dir.file("OUT"), older);
    // The block runs in a child process, which the signal may end while the test goes on. Should
    // the write survive the signal, exit(0) ends the child normally and KilledBySignal does not
    // match.
    EXPECT_EXIT(
        {
          output::WriteOptions options;
          options.unnamedFiles = c.unnamed;
          options.beforeReplace = raiseTerm;
          std::string reason;
          writeFileReplacing(dir.file("OUT").c_str(), "new", 3, ProtectedFile(), &reason, options);
          std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    // Looked at from the parent, after the child has died: the older file if there was one,
    // otherwise an empty folder.
    EXPECT_EQ(listDir(dir.path()),
              c.existing ? std::vector<std::string>{"OUT"} : std::vector<std::string>());
    if (c.existing) {
      EXPECT_EQ(readFile(dir.file("OUT")), older);
    }
  }
}
#endif

}  // namespace
