// The collection library directly: the walk through folders, the reading of
// every input on several threads, the summary of each copy and the overview
// of a set's copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collection/collection_reading.h"
#include "collection/folder_listing.h"
#include "collection/input_search.h"
#include "collection/set_overview.h"
#include "flux/crc16.h"
#include "tests/damage.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using collection::FoundInput;
using collection::InputRead;
using d88build::Disk;
using testing_support::applyDamage;
using testing_support::Damage;
using testing_support::setDisk;

// All three dumps in the fixture are made from this one seed, so before damage they hold the same
// bytes and a later difference can come from nothing but applyDamage().
constexpr int kSeed = 3;

// The literals are written with '/', and make_preferred() turns that into the platform's
// separator. The result is compared as a plain string, so "a/x" has to be spelled as the search
// spells it.
std::string under(const fs::path& root, const std::string& relative) {
  return (root / fs::path(relative).make_preferred()).string();
}

// Keeps the order of the search, so comparing the result with a vector checks the order of the
// inputs as well as which were found.
std::vector<std::string> pathsOf(const collection::InputSearch& search) {
  std::vector<std::string> paths;
  for (const FoundInput& input : search.inputs) paths.push_back(input.path);
  return paths;
}

// In byte order capitals come before small letters: 'Z' is 0x5A and 'a' is 0x61, so Z.txt precedes
// the folder a, and b/B.d88 precedes b/a.d88. Z.txt and a/x are expected too, which shows that the
// walk picks files by neither extension nor content.
TEST(InputSearch, WalksFoldersInByteOrderAndKeepsOperandsInTheirOwn) {
  testing_support::ScopedTempDir scratch;
  const fs::path root = scratch.path() / "tree";
  fs::create_directories(root / "b" / "deep");
  fs::create_directories(root / "a");
  // The files are created in another order than the expected one, since a directory iterator
  // promises no order and the search has to establish it.
  for (const char* name : {"b/deep/z.d88", "b/B.d88", "b/a.d88", "a/x", "Z.txt"}) {
    testing_support::writeBytes(under(root, name), {1, 2, 3});
  }
  const std::string loose = scratch.file("loose.d88");
  testing_support::writeBytes(loose, {1});
  const collection::InputSearch search = collection::findInputs({loose, root.string()});
  const std::vector<std::string> expected = {loose,
                                             under(root, "Z.txt"),
                                             under(root, "a/x"),
                                             under(root, "b/B.d88"),
                                             under(root, "b/a.d88"),
                                             under(root, "b/deep/z.d88")};
  EXPECT_EQ(pathsOf(search), expected);
  // The first input is the file given as an operand itself. The others were met inside the folder
  // operand, so the loop below starts at 1 and expects them unnamed.
  EXPECT_TRUE(search.inputs.front().named);
  for (std::size_t i = 1; i < search.inputs.size(); ++i) EXPECT_FALSE(search.inputs[i].named);
  EXPECT_TRUE(search.unlisted.empty());
}

#if !defined(_WIN32)
TEST(InputSearch, FollowsNoLinkInsideAFolderButAnOperandThatIsOne) {
  testing_support::ScopedTempDir scratch;
  const fs::path root = scratch.path() / "tree";
  fs::create_directories(root / "sub");
  testing_support::writeBytes(under(root, "sub/image.d88"), {1});
  // The target is relative to the folder holding the link, so ".." in tree/sub is tree itself. A
  // walk that followed it would come round to sub again without end.
  fs::create_directory_symlink("..", root / "sub" / "loop");
  // Following this one would list the same image a second time under another name.
  fs::create_symlink("image.d88", root / "sub" / "again.d88");
  fs::create_directory_symlink(root, scratch.path() / "named");
  const collection::InputSearch inside = collection::findInputs({root.string()});
  EXPECT_EQ(pathsOf(inside), std::vector<std::string>{under(root, "sub/image.d88")});
  // Both links inside sub are counted, the one to a folder and the one to a file.
  EXPECT_EQ(inside.linksPassedBy, 2);
  const collection::InputSearch named =
      collection::findInputs({(scratch.path() / "named").string()});
  // The path keeps the name of the link the user gave, not of the folder it leads to. The fs::path
  // turns into a std::string by itself here because that is its native string type outside
  // Windows.
  EXPECT_EQ(pathsOf(named), std::vector<std::string>{(scratch.path() / "named/sub/image.d88")});
}
#endif

// The two cases part ways. An empty folder gives no input, but an entry in unlisted with the
// reason. A path that does not exist is passed on as an input, so that its failure comes out when
// it is read, as the fixture's missing.d88 shows.
TEST(InputSearch, AFolderHoldingNothingIsSaidAndAMissingOperandStaysAnInput) {
  testing_support::ScopedTempDir scratch;
  fs::create_directory(scratch.path() / "empty");
  const std::string missing = scratch.file("missing.d88");
  const collection::InputSearch search = collection::findInputs({scratch.file("empty"), missing});
  ASSERT_EQ(search.unlisted.size(), 1u);
  EXPECT_EQ(search.unlisted[0].path, scratch.file("empty"));
  EXPECT_STREQ(search.unlisted[0].why.c_str(), collection::kNoFileInside);
  EXPECT_EQ(pathsOf(search), std::vector<std::string>{missing});
}

// Disk A dumped three times: the first without DRIVER's first sector, the
// second with a marked sector in ADPCM, the third with a byte of MUS110 read
// wrong without a mark. Every sector has a good copy somewhere.
class CollectionReading : public ::testing::Test {
 protected:
  // Fills inputs in a fixed order that the tests index by number: 0 to 2 are the damaged dumps, 3
  // is a text file and 4 a path at which nothing is written. A new input belongs at the end, and
  // the tests that count inputs or compare kinds have to follow.
  CollectionReading() {
    std::vector<Disk> dumps(3, setDisk(0, kSeed));
    applyDamage(dumps[0], Damage::kMissing, 5, 1);
    applyDamage(dumps[1], Damage::kMarked, 31, 3);
    applyDamage(dumps[2], Damage::kDiffering, 47, 8);
    for (int i = 0; i < 3; ++i) {
      inputs.push_back({scratch.file("dump" + std::to_string(i) + ".d88"), false});
      testing_support::writeBytes(inputs.back().path, d88build::serialiseImage({dumps[i]}));
    }
    inputs.push_back({scratch.file("notes.txt"), false});
    testing_support::writeBytes(inputs.back().path, {'h', 'e', 'l', 'l', 'o', '\n'});
    // Nothing is created at this path, so that reading it fails. It is marked as named, as the
    // search marks a missing operand.
    inputs.push_back({scratch.file("missing.d88"), true});
  }
  // Members are built before the constructor's body runs, so scratch.file() can be used there.
  // Each test gets a fresh fixture and with it a folder of its own.
  testing_support::ScopedTempDir scratch;
  std::vector<FoundInput> inputs;
};

// The run on one thread is the reference for the others. With five inputs, 2 and 3 threads have to
// share them out, while 8 are more than there are inputs.
TEST_F(CollectionReading, EachInputHasItsResultInItsPlaceWhateverTheThreads) {
  const std::vector<InputRead> one = collection::readInputs(inputs, 1, collection::readArchive);
  for (int jobs : {2, 3, 8}) {
    const std::vector<InputRead> many =
        collection::readInputs(inputs, jobs, collection::readArchive);
    // Fatal, because the loop below indexes many by the positions of one and would run past its
    // end if the sizes differed.
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE(inputs[i].path);
      EXPECT_EQ(many[i].kind, one[i].kind);
      EXPECT_EQ(many[i].path, inputs[i].path);
      EXPECT_EQ(many[i].bytes, one[i].bytes);
      ASSERT_EQ(many[i].images.size(), one[i].images.size());
      // Compares the number of disks in each image, not what the disks hold.
      for (std::size_t d = 0; d < one[i].images.size(); ++d) {
        ASSERT_EQ(many[i].images[d].disks.size(), one[i].images[d].disks.size());
      }
    }
  }
  // The kinds are checked on the reference run; the loop above has already tied the other runs to
  // it. A readable file without an image is told apart from a file that cannot be read, and the
  // latter carries a reason.
  EXPECT_EQ(one[0].kind, InputRead::Kind::kImages);
  EXPECT_EQ(one[3].kind, InputRead::Kind::kNoImage);
  EXPECT_EQ(one[4].kind, InputRead::Kind::kUnreadable);
  EXPECT_FALSE(one[4].why.empty());
}

TEST_F(CollectionReading, ProgressCountsEveryInputAndItsBytes) {
  std::vector<collection::Progress> seen;
  // The callback appends to a plain vector without a lock, so with four threads the test relies on
  // readInputs() making these calls one at a time.
  collection::readInputs(inputs, 4, collection::readArchive,
                         [&seen](const collection::Progress& p) { seen.push_back(p); });
  // One call for each input, the text file and the missing one included. The last call has to show
  // the final totals.
  ASSERT_EQ(seen.size(), inputs.size());
  EXPECT_EQ(seen.back().done, static_cast<std::int64_t>(inputs.size()));
  EXPECT_EQ(seen.back().found, static_cast<std::int64_t>(inputs.size()));
  std::int64_t bytes = 0;
  for (const FoundInput& input : inputs) {
    // With an error_code file_size() reports the missing file instead of throwing, and that file
    // then adds nothing to the expected total.
    std::error_code none;
    const auto size = fs::file_size(input.path, none);
    if (!none) bytes += static_cast<std::int64_t>(size);
  }
  EXPECT_EQ(seen.back().bytes, bytes);
}

// Follows the reading into the overview: three inputs hold the same disk, so they become three
// places of a single entry. A place refers to its input by position in reads.
TEST_F(CollectionReading, EachCopysVerdictsAndTheMergeFromTheirDigests) {
  const std::vector<InputRead> reads = collection::readInputs(inputs, 2, collection::readArchive);
  const collection::SetOverview overview = collection::overviewOf(reads);
  ASSERT_EQ(overview.disks.size(), 1u);
  const collection::DiskOutlook& disk = overview.disks[0];
  EXPECT_EQ(disk.row, 0);
  ASSERT_EQ(disk.places.size(), 3u);
  EXPECT_EQ(disk.places[0].input, 0u);
  EXPECT_EQ(disk.places[2].input, 2u);
  // The third copy is wrong in one byte, but nothing says so: by its verdicts
  // it is the only whole one.
  EXPECT_EQ(disk.best, 2u);
  EXPECT_EQ(disk.places[0].copy->files[0].outcome, verdict::Outcome::kSkipped);  // DRIVER
  EXPECT_EQ(disk.places[1].copy->files[1].outcome, verdict::Outcome::kMarked);   // ADPCM
  // Inputs 3 and 4 hold no disk and are left out of the merge.
  EXPECT_EQ(overview.mergeInputs, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_EQ(disk.merged.size(), 16u);
  for (const collection::MergedFileOutlook& file : disk.merged) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(file.withoutGoodCopy, 0);
    // The altered sector of MUS110 bears no mark, so all its copies count as good while their
    // digests differ. The missing and the marked sector are no disagreement, since the other dumps
    // supply them.
    EXPECT_EQ(file.disagreeing, file.name == "MUS110" ? 1 : 0);
    EXPECT_GT(file.sectors, 0);
  }
}

// Reads the first dump alone, so no other copy can stand in for the sector missing from DRIVER.
// The test above has the same damage and expects 0 here.
TEST_F(CollectionReading, ASectorNoCopyHoldsGoodIsCounted) {
  const std::vector<InputRead> reads =
      collection::readInputs({inputs[0]}, 1, collection::readArchive);
  const collection::SetOverview overview = collection::overviewOf(reads);
  ASSERT_EQ(overview.disks.size(), 1u);
  const collection::MergedFileOutlook& driver = overview.disks[0].merged[0];
  EXPECT_EQ(driver.name, "DRIVER");
  EXPECT_EQ(driver.sectors, 12);
  EXPECT_EQ(driver.withoutGoodCopy, 1);
}

// An input holding one copy of disk A whose files are `files`.
InputRead copyHolding(std::vector<collection::FileCopy> files) {
  collection::DiskCopy copy;
  copy.files = std::move(files);
  collection::ImageRead image;
  image.disks.push_back(std::move(copy));
  InputRead read;
  read.kind = InputRead::Kind::kImages;
  read.images.push_back(std::move(image));
  return read;
}

// A capture's two readings of a 256-byte sector, each wrong in one byte.
std::shared_ptr<const d88::UnreadSector> readingsWrongAt(std::size_t a, std::size_t b) {
  std::vector<std::uint8_t> field(256);
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = static_cast<std::uint8_t>(i * 5 + 1);
  // The CRC covers the data mark 0xFB and the 256 data bytes. It has to be computed before its own
  // two bytes are appended, high byte first, because field.size() is the length it runs over.
  const std::uint16_t crc =
      flux::updateCrc(flux::updateCrc(flux::kCrcAfterSync, 0xFB), field.data(), field.size());
  field.push_back(static_cast<std::uint8_t>(crc >> 8));
  field.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  auto sector = std::make_shared<d88::UnreadSector>();
  for (const std::size_t at : {a, b}) {
    d88::SectorReading reading;
    reading.bytes = field;
    // The CRC bytes stay those of the unaltered data, so neither reading matches its own CRC.
    reading.bytes[at] ^= 0x42;
    // No byte is marked as doubtful, so the readings give no hint of where they are wrong.
    reading.doubt.assign(field.size(), 0);
    sector->readings.push_back(std::move(reading));
  }
  return sector;
}

// A sector counts as rebuilt in the merge when it has good copies and every
// one of them was rebuilt; a copy names its complete files with one rebuilt.
TEST(SetOverview, ASectorIsRebuiltWhenEveryGoodCopyOfItWas) {
  using collection::SectorDigest;
  // Equal leading numbers stand for equal content: rebuilt and readRight agree, while otherRebuilt
  // differs from both. The two flags say whether the copy is good and whether it was rebuilt.
  const SectorDigest rebuilt{1, 1, true, true, nullptr}, readRight{1, 1, true, false, nullptr},
      otherRebuilt{2, 2, true, true, nullptr}, bad{3, 3, false, false, nullptr};
  // Two captures' readings of a sector, each wrong in its own byte: together
  // they give it back; alone, neither does.
  SectorDigest keptFirst = bad, keptSecond = bad;
  // Of the four readings made here, three agree at each of the bytes 30, 60, 90 and 120. Within
  // one pair the two are split one against one at both of its bytes.
  keptFirst.readings = readingsWrongAt(30, 60);
  keptSecond.readings = readingsWrongAt(90, 120);
  // Sectors: a rebuilt copy and one read right; a rebuilt copy alone; two
  // rebuilt copies that differ; no good copy; no good copy, but readings in
  // both that a merge rebuilds it from; readings in one alone.
  const collection::FileCopy first = {"F",
                                      1024,
                                      verdict::Outcome::kComplete,
                                      {rebuilt, rebuilt, rebuilt, bad, keptFirst, keptFirst}};
  const collection::FileCopy second = {
      "F", 1024, verdict::Outcome::kMarked, {readRight, bad, otherRebuilt, bad, keptSecond, bad}};
  // G is the counterpart to F: read right in both inputs, so it must appear in no list and add to
  // no count.
  const collection::FileCopy plain = {"G", 256, verdict::Outcome::kComplete, {readRight}};
  const collection::SetOverview overview =
      collection::overviewOf({copyHolding({first, plain}), copyHolding({second, plain})});
  ASSERT_EQ(overview.disks.size(), 1u);
  const collection::DiskOutlook& disk = overview.disks[0];
  ASSERT_EQ(disk.places.size(), 2u);
  // F is named once although three of its sectors were rebuilt. Its outcome was set to complete by
  // hand and is taken as given, in spite of the bad digests among its sectors.
  EXPECT_EQ(disk.places[0].rebuiltFiles, std::vector<std::string>{"F"});
  EXPECT_TRUE(disk.places[1].rebuiltFiles.empty());  // F is marked there, not complete
  EXPECT_EQ(disk.places[1].markedFiles, std::vector<std::string>{"F"});
  ASSERT_EQ(disk.merged.size(), 2u);
  // Counting from 1, these are sectors 2, 3 and 5. Sector 1 is left out because the second input
  // read it right, and sector 5 is rebuilt by the merge itself from the readings of both inputs.
  EXPECT_EQ(disk.merged[0].rebuilt, 3);
  // Sector 3, whose two good copies have different digests.
  EXPECT_EQ(disk.merged[0].disagreeing, 1);
  // Sector 4, bad in both inputs, and sector 6, where the first input's readings find no others to
  // join.
  EXPECT_EQ(disk.merged[0].withoutGoodCopy, 2);
  EXPECT_EQ(disk.merged[1].rebuilt, 0);
}

#if !defined(_WIN32)
TEST(ShellQuoting, EveryArgumentReadsBackAsItWas) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // Plain names stay bare, and a space, '$' or '*' brings single quotes. A single quote inside
  // them closes the string, adds an escaped quote and opens it again. Control characters and bytes
  // beyond ASCII need the $'...' form, where they become \xHH and both the quote and the backslash
  // are escaped. The empty argument needs its quotes, or the shell would drop it.
  const Case cases[] = {
      {"dumps/a-1_b.d88", "dumps/a-1_b.d88"},
      {"my dumps/a.d88", "'my dumps/a.d88'"},
      {"it's.d88", "'it'\\''s.d88'"},
      {"$HOME*.d88", "'$HOME*.d88'"},
      {"", "''"},
      {"\xE3\x83\x87.d88", "$'\\xE3\\x83\\x87.d88'"},
      {"a'\\\n", "$'a\\'\\\\\\x0A'"},
  };
  for (const Case& c : cases) EXPECT_EQ(collection::shellQuoted(c.argument), c.quoted) << c.quoted;
}
#else
// A backslash is the ordinary separator here and calls for no quotes. A space brings double
// quotes, within which the single quote stays as it is.
TEST(ShellQuoting, ArgumentsAreQuotedForTheCommandPrompt) {
  EXPECT_EQ(collection::shellQuoted("dumps\\a-1_b.d88"), "dumps\\a-1_b.d88");
  EXPECT_EQ(collection::shellQuoted("my dumps\\it's.d88"), "\"my dumps\\it's.d88\"");
}
#endif

}  // namespace
