// What d88cut makes of an image whose bytes cannot all be read: the cut of a
// whole set over a source that fails reads of chosen bytes, into a real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cutting/cutter.h"
#include "d88/d88_image.h"
#include "d88cut/cut_telling.h"
#include "diskset/catalogue.h"
#include "output/output_file.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using testing_support::FailingSource;
using testing_support::ScopedTempDir;
using testing_support::standardRecordOffset;

// Keeps each file in a folder of the test's, as the working folder sink does.
class FolderSink final : public output::FileSink {
 public:
  explicit FolderSink(fs::path dir) : dir_(std::move(dir)) {}
  output::StoreResult store(const char* name, const void* data, std::size_t size,
                            std::string* reason) override {
    return output::writeFileReplacing((dir_ / name).string().c_str(), data, size,
                                      output::ProtectedFile(), reason);
  }

 private:
  fs::path dir_;
};

struct Cut {
  int status;
  std::string out;
  std::string err;
};

// Cuts the disks of the open image into `dir`.
Cut cutOpened(d88::D88Image& image, const fs::path& dir) {
  FolderSink sink(dir);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Cut cut;
  cut.status = cutting::cutDisks(image, "image.d88", sink, d88cut::tellCutEvent);
  std::fflush(stdout);
  cut.out = testing::internal::GetCapturedStdout();
  cut.err = testing::internal::GetCapturedStderr();
  return cut;
}

Cut cutInto(std::unique_ptr<d88::ByteSource> source, const fs::path& dir) {
  d88::D88Image image;
  EXPECT_TRUE(image.openSource(std::move(source)));
  return cutOpened(image, dir);
}

// The names of a disk's files, in the order they are cut.
std::vector<std::string> filesOf(int row) {
  std::vector<std::string> names;
  const diskset::CutList* list = diskset::kDiskLabels[row].cutList;
  if (list != nullptr) {
    diskset::forEachCut(*list, [&](const diskset::FileCut& cut) { names.push_back(cut.name); });
  }
  return names;
}

TEST(ReadFaultTest, AFaultCostsTheFilesWhoseRunsMeetItAndNothingElse) {
  std::vector<d88build::Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(testing_support::setDisk(row, row + 1));
  const Bytes image = d88build::serialiseImage(disks);

  ScopedTempDir scratch;
  const fs::path plain = scratch.path() / "plain";
  fs::create_directory(plain);
  const Cut whole = cutInto(std::make_unique<d88::MemorySource>(image.data(), image.size()), plain);
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::map<std::string, Bytes> plainFiles;
  for (int row = 0; row < 5; ++row) {
    for (const std::string& name : filesOf(row)) {
      plainFiles[name] = testing_support::readFile((plain / name).string());
    }
  }
  ASSERT_EQ(plainFiles.size(), 39u);

  const auto dataOf = [](int disk, int track, int r) {
    return standardRecordOffset(disk, track, r) + 16;
  };
  struct Case {
    const char* what;
    std::int64_t at;  // the one byte that cannot be read
    std::int32_t track;
    std::set<std::string> lost;  // the files whose runs meet it
    std::string cost;
  };
  std::set<std::string> diskB;
  for (const std::string& name : filesOf(1)) diskB.insert(name);
  const Case cases[] = {
      {"disk B's label sector", dataOf(1, 0, 16) + 20, 0, diskB, "disk 1 is passed over"},
      {"DRIVER's first sector", dataOf(0, 5, 1) + 7, 5, {"DRIVER"}, "DRIVER is not written"},
      {"the middle of ADPCM", dataOf(0, 35, 7) + 100, 35, {"ADPCM"}, "ADPCM is not written"},
      // MUS100 lies on track 44, whose read ahead reaches into track 45.
      {"MUS101's first sector, MUS100 on the track before it",
       dataOf(0, 45, 1),
       45,
       {"MUS101"},
       "MUS101 is not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = scratch.path() / ("cut-" + std::to_string(&c - cases));
    fs::create_directory(dir);
    const Bytes older = {'o', 'l', 'd'};
    for (const std::string& name : c.lost)
      testing_support::writeBytes((dir / name).string(), older);

    const Cut cut = cutInto(std::make_unique<FailingSource>(image, c.at, c.at + 1), dir);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "d88cut: image.d88: cannot read track " + std::to_string(c.track) +
                           " at offset " + std::to_string(c.at) + ": " + d88::readErrorText(EIO) +
                           "; " + c.cost + "\n");
    for (const auto& [name, bytes] : plainFiles) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(testing_support::readFile((dir / name).string()) ==
                  (c.lost.count(name) != 0 ? older : bytes));
      const bool announced = cut.out.find("cutting ... " + name + "\n") != std::string::npos;
      EXPECT_EQ(announced, c.lost.count(name) == 0);
    }
    EXPECT_EQ(testing_support::listDir(dir).size(), plainFiles.size()) << "no temporary file";
  }
}

// Another program shortens the image while it is cut: what is gone is a read
// error, not an image that ends early, and no file is zero-filled for it.
TEST(ReadFaultTest, AnImageThatShrinksDuringTheCutIsAReadError) {
  std::vector<d88build::Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(testing_support::setDisk(row, row + 1));
  ScopedTempDir scratch;
  const std::string path = scratch.file("image.d88");
  testing_support::writeBytes(path, d88build::serialiseImage(disks));
  const fs::path dir = scratch.path() / "cut";
  fs::create_directory(dir);
  const Bytes older = {'o', 'l', 'd'};
  testing_support::writeBytes((dir / "ADPCM").string(), older);

  d88::D88Image image;
  ASSERT_TRUE(testing_support::openFile(image, path.c_str()));
  // Cut inside ADPCM's run, on track 38 of disk A.
  const std::int64_t cutAt = standardRecordOffset(0, 38, 5) + 100;
  fs::resize_file(path, static_cast<std::uintmax_t>(cutAt));
  const Cut cut = cutOpened(image, dir);
  EXPECT_EQ(cut.status, 1);
  const std::string shrank = d88::readErrorText(d88::kErrorSourceShrank);
  EXPECT_NE(cut.err.find("d88cut: image.d88: cannot read track 38 at offset " +
                         std::to_string(cutAt) + ": " + shrank + "; ADPCM is not written\n"),
            std::string::npos)
      << cut.err;
  EXPECT_NE(cut.err.find("d88cut: image.d88: cannot read the header of disk 1 at offset 348848: " +
                         shrank + "; disk 1 is passed over\n"),
            std::string::npos)
      << cut.err;
  EXPECT_EQ(cut.err.find("zero-filled"), std::string::npos);
  EXPECT_TRUE(testing_support::readFile((dir / "ADPCM").string()) == older);
  // DRIVER lies before the cut, MUS100 after it.
  EXPECT_TRUE(fs::exists(dir / "DRIVER"));
  EXPECT_FALSE(fs::exists(dir / "MUS100"));
}

}  // namespace
