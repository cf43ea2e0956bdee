// The programs that write test images, run as a newcomer runs them: --help
// prints what the program does and writes nothing; an unknown option, or
// operands that do not fit, are refused with the usage and write nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using testing_support::listDir;
using testing_support::RunResult;
using testing_support::ScopedTempDir;

// One run of a tool and all it may leave behind. The rows take three forms: help (status 0, text
// on stdout), refusal (status 2, text on stderr) and a file written (status 0, both streams
// silent).
struct Case {
  // Also the source of the test's name, which keeps only letters and digits, so two rows must
  // still differ once spaces and punctuation are gone.
  const char* what;
  const char* tool;  // the program's name
  std::string path;  // the built program
  std::vector<std::string> args;
  int status;
  const char* out;  // found in stdout; stdout is empty when null
  const char* err;  // found in stderr; stderr is empty when null
  // The whole content of the working folder after the run, in sorted order because it is compared
  // with listDir. An empty list means that nothing at all may be written.
  std::vector<std::string> written;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The build must define these three paths, or the file does not compile; the tools added under #if
// in cases() may be left out.
const std::string kDemo = MAKE_DEMO_IMAGE_PATH;
const std::string kDump = MAKE_DUMP_PATH;
const std::string kCapture = MAKE_CAPTURE_PATH;

// Several rows pin how options and operands mix. --help after an output name still only prints the
// help and leaves out.d88 unwritten, while after "--" the same word is an operand and a file
// called --help appears. A mistyped flag must be refused, not taken for the output's name.
std::vector<Case> cases() {
  // clang-format off
  std::vector<Case> c = {
      {"demo help", "make_demo_image", kDemo, {"--help"}, 0, "--damaged", nullptr, {}},
      {"demo short help", "make_demo_image", kDemo, {"-h"}, 0, "OUTPUT.d88 [DISKS]", nullptr, {}},
      {"demo help after the output", "make_demo_image", kDemo, {"out.d88", "--help"}, 0, "Writes",
       nullptr, {}},
      {"demo mistyped flag", "make_demo_image", kDemo, {"--damged", "out.d88"}, 2, nullptr,
       "unknown option --damged", {}},
      {"demo unknown short option", "make_demo_image", kDemo, {"-x"}, 2, nullptr,
       "unknown option -x", {}},
      {"demo disks not a number", "make_demo_image", kDemo, {"out.d88", "5x"}, 2, nullptr,
       "DISKS is a number from 1 to 64, not 5x", {}},
      {"demo no output", "make_demo_image", kDemo, {"--damaged"}, 2, nullptr, "give the OUTPUT", {}},
      {"demo written", "make_demo_image", kDemo, {"--damaged", "out.d88", "64"}, 0, nullptr, nullptr,
       {"out.d88"}},
      {"demo output after --", "make_demo_image", kDemo, {"--", "--help"}, 0, nullptr, nullptr,
       {"--help"}},
      {"dump help", "make_dump", kDump, {"--help"}, 0, "td0-advanced", nullptr, {}},
      {"dump unknown option", "make_dump", kDump, {"imd", "out.imd", "--disk=B"}, 2, nullptr,
       "unknown option --disk=B", {}},
      {"dump unknown format", "make_dump", kDump, {"dsk", "out.dsk"}, 2, nullptr,
       "unknown format dsk", {}},
      {"dump written", "make_dump", kDump, {"imd", "out.imd", "B"}, 0, nullptr, nullptr,
       {"out.imd"}},
      {"capture help", "make_capture", kCapture, {"--help"}, 0, "--hfe", nullptr, {}},
      {"capture unknown option", "make_capture", kCapture, {"--scp", "out.scp", "A"}, 2, nullptr,
       "unknown option --scp", {}},
      {"capture no such disk", "make_capture", kCapture, {"out.scp", "F"}, 2, nullptr,
       "DISK is one of A to E, not F", {}},
      {"capture written", "make_capture", kCapture, {"out.hfe", "--hfe", "A"}, 0, nullptr, nullptr,
       {"out.hfe"}},
      {"capture help on worn ID fields", "make_capture", kCapture, {"--help"}, 0,
       "--worn-id   with --worn, the sectors' ID fields worn", nullptr, {}},
      {"capture worn ID fields without wear", "make_capture", kCapture,
       {"--worn-id", "out.scp", "A"}, 2, nullptr, "--worn-id needs --worn", {}},
      // Noise and random stretches longer than an ID field wear it whole.
      {"capture noisy ID fields written", "make_capture", kCapture,
       {"--worn", "noisy:3", "--worn-id", "out.scp", "A"}, 0, nullptr, nullptr, {"out.scp"}},
      {"capture random ID fields written", "make_capture", kCapture,
       {"--worn", "random:3", "--worn-id", "out.scp", "A"}, 0, nullptr, nullptr, {"out.scp"}},
  };
#if defined(MAKE_HOSTILE_IMAGE_PATH)
  const std::string hostile = MAKE_HOSTILE_IMAGE_PATH;
  c.push_back({"hostile help", "make_hostile_image", hostile, {"--help"}, 0, "--count-one", nullptr,
               {}});
  // --count is the beginning of the real option --count-one, so this row also shows that a
  // shortened option is refused.
  c.push_back({"hostile unknown option", "make_hostile_image", hostile, {"--count", "1", "out.d88"},
               2, nullptr, "unknown option --count", {}});
  // 65 is one above the highest number allowed, and the message must repeat the value given.
  c.push_back({"hostile too many disks", "make_hostile_image", hostile, {"65", "out.d88"}, 2,
               nullptr, "DISKS is a number from 1 to 64, not 65", {}});
  c.push_back({"hostile written", "make_hostile_image", hostile, {"--count-one", "1", "out.d88"}, 0,
               nullptr, nullptr, {"out.d88"}});
#endif
#if defined(MAKE_COLLECTION_PATH)
  const std::string collection = MAKE_COLLECTION_PATH;
  c.push_back({"collection help", "make_collection", collection, {"--help"}, 0, "jlha", nullptr,
               {}});
  c.push_back({"collection unknown option", "make_collection", collection, {"--scale", "out"}, 2,
               nullptr, "unknown option --scale", {}});
  // 29 is one below the lowest number allowed. None of this tool's rows expects anything written,
  // so the folder `out` must not appear either.
  c.push_back({"collection too few images", "make_collection", collection, {"out", "29"}, 2,
               nullptr, "IMAGES is a number from 30 to 100000, not 29", {}});
  // 30 is a valid IMAGES, so the refusal can only come from SEED.
  c.push_back({"collection seed not a number", "make_collection", collection, {"out", "30", "x"},
               2, nullptr, "SEED is a number, not x", {}});
  c.push_back({"collection no folder", "make_collection", collection, {}, 2, nullptr,
               "give the FOLDER", {}});
#endif
  // clang-format on
  return c;
}

class ToolCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToolCommandLineTest, HelpIsPrintedAndAWrongCommandLineWritesNothing) {
  const Case& c = GetParam();
  ScopedTempDir work;
  // The output names in the rows are relative, so they land in the fresh folder that is the
  // program's working folder.
  const RunResult run = testing_support::runProgram(c.path, c.args, work.path());
  EXPECT_EQ(run.status, c.status) << run.err;
  const std::string usage = std::string("Usage: ") + c.tool + " ";
  if (c.out == nullptr) {
    EXPECT_EQ(run.out, "");
  } else {
    // rfind from position 0 can match only at 0, which makes this a test that the text starts with
    // the usage line. The row's own words may stand anywhere after that.
    EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
  if (c.err == nullptr) {
    EXPECT_EQ(run.err, "");
  } else {
    // The message must open stderr as "tool: message", for example "make_dump: unknown format
    // dsk"; the usage may follow at any distance.
    EXPECT_EQ(run.err.rfind(std::string(c.tool) + ": " + c.err, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(usage), std::string::npos) << run.err;
  }
  // An exact match works because runProgram keeps its capture files beside this folder, not in it.
  EXPECT_EQ(listDir(work.path()), c.written);
  for (const std::string& name : c.written) {
    // A name in the folder is not enough: an empty or badly cut file fails here. readFile gives no
    // bytes for a file it cannot open, so that fails as well.
    EXPECT_GT(testing_support::readFile(work.file(name)).size(), 10000u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolCommandLineTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p != '\0'; ++p) {
                             // GoogleTest does not accept spaces or punctuation in a test name:
                             // "demo output after --" becomes demooutputafter. The cast is needed
                             // because isalnum is undefined for negative char values.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// make_capture --worn-id wears the ID fields: d88info says of sectors whose ID
// field it rebuilt so, and of none that it rebuilt their data.
TEST(MakeCapture, WornIdFieldsAreRebuiltAsD88infoSays) {
  ScopedTempDir work;
  // The phrases looked for below belong to this kind of wear and this seed; changing either may
  // change which sectors d88info has to rebuild.
  const RunResult made = testing_support::runProgram(
      kCapture, {"--worn", "scattered:2", "--worn-id", "--seed", "5", "worn.scp", "A"},
      work.path());
  // Stops the test here, since d88info would have no worn.scp to read.
  ASSERT_EQ(made.status, 0) << made.err;
  const RunResult info = testing_support::lineFeedsOnly(
      testing_support::runProgram(D88INFO_PATH, {"worn.scp"}, work.path()));
  ASSERT_EQ(info.status, 0) << info.err;
  // Some sectors must still read right in the first revolution, so the wear has not spoiled the
  // whole disk.
  EXPECT_NE(info.out.find(" read right in revolution 1 of capture track "), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find(", its ID field rebuilt from 3 readings (revolutions 1..3 of capture "
                          "track "),
            std::string::npos)
      << info.out;
  // In this phrase "rebuilt from" directly follows the size code, with no mention of the ID field,
  // so it would speak of the sector's data. N 1 stands for 256-byte sectors.
  EXPECT_EQ(info.out.find(" N 1 rebuilt from "), std::string::npos) << info.out;
}

}  // namespace
