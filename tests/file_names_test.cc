// Names outside every ANSI code page at the system's edge: every call that
// names a file takes them, and a listing gives them back as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection/folder_listing.h"
#include "collection/input_search.h"
#include "d88/byte_source.h"
#include "d88/file_identity.h"
#include "diskset/file_kind.h"
#include "output/output_file.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

// A folder in Hangul with an emoji, and a file in Japanese with a CJK
// character beyond the BMP: no ANSI code page holds either.
const std::string kFolder = "\xEB\x94\x94\xEC\x8A\xA4\xED\x81\xAC \xF0\x9F\x92\xBE";
const std::string kFile = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\xF0\xA0\x80\x8B.d88";

// Joins with the program's own separator, because the path found at the end of the test is
// compared with this one as a string.
std::string joined(const std::string& folder, const std::string& name) {
  return folder + collection::kPathSeparator + name;
}

// Takes one file through its whole life: created, replaced, opened, identified, listed and found.
// Each step works on what the earlier ones left on disk.
TEST(FileNames, EveryCallTakesANameOutsideTheCodePages) {
  testing_support::ScopedTempDir dir;
  // The path stays UTF-8 in a std::string from here on, and fs::u8path marks it as such for the
  // standard library, which on Windows would otherwise read a narrow string in the ANSI code page.
  const std::string folder = joined(dir.path().u8string(), kFolder);
  ASSERT_TRUE(fs::create_directory(fs::u8path(folder)));
  const std::string name = joined(folder, kFile);
  const Bytes first(300, 0x11);
  const Bytes second(500, 0x22);
  std::string reason;
  // The first write creates the name and the second replaces it. Length and fill byte both differ,
  // so the 500 bytes of 0x22 read back below can only come from the second write.
  ASSERT_EQ(output::writeFileReplacing(name.c_str(), first.data(), first.size(),
                                       output::ProtectedFile(), &reason),
            output::StoreResult::kStored)
      << reason;
  ASSERT_EQ(output::writeFileReplacing(name.c_str(), second.data(), second.size(),
                                       output::ProtectedFile(), &reason),
            output::StoreResult::kStored)
      << reason;
  EXPECT_TRUE(output::nameIsTaken(name.c_str()));

  int error = 0;
  const std::unique_ptr<d88::FileSource> file = d88::FileSource::open(name.c_str(), &error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->size(), 500);
  Bytes read(500);
  EXPECT_EQ(file->readAt(0, read.data(), 500).count, 500);
  EXPECT_TRUE(read == second);
  // The identity taken from the open file and the one looked up by name must agree.
  d88::FileIdentity open, named;
  ASSERT_TRUE(file->identify(&open));
  ASSERT_TRUE(d88::identifyPath(name.c_str(), true, &named));
  EXPECT_TRUE(d88::sameFile(open, named));
  EXPECT_TRUE(output::ProtectedFile::at(name.c_str()).isNamedBy(name.c_str()));
  EXPECT_TRUE(output::ProtectedFile::of(*file, name.c_str()).isNamedBy(name.c_str()));

  EXPECT_EQ(diskset::fileKindAt(folder.c_str()), diskset::FileKind::kFolder);
  EXPECT_EQ(diskset::fileKindAt(name.c_str()), diskset::FileKind::kFileOrUnknown);
  collection::EntryKind kind = collection::EntryKind::kOther;
  ASSERT_TRUE(collection::kindOf(folder, &kind, &reason)) << reason;
  EXPECT_EQ(kind, collection::EntryKind::kFolder);
  std::vector<collection::FolderEntry> entries;
  ASSERT_TRUE(collection::listFolder(folder, &entries, &reason)) << reason;
  // Exactly one entry: neither write may leave another file beside the target. An assertion, since
  // entries[0] is read next.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, kFile);
  EXPECT_EQ(entries[0].kind, collection::EntryKind::kFile);
  const collection::InputSearch search = collection::findInputs({folder});
  ASSERT_EQ(search.inputs.size(), 1u);
  EXPECT_EQ(search.inputs[0].path, name);
}

}  // namespace
