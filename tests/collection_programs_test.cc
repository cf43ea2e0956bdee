// d88info and d88merge over collections, end to end: folders walked (links not
// followed, files that are no disk image passed over), d88info --set's table,
// the d88merge command it gives, threads that change nothing, the progress line
// only on a terminal, and the table in Japanese.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/japanese_locales.h"
#include "tests/scoped_mount.h"
#endif

#include "tests/damage.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Disk;
using testing_support::applyDamage;
using testing_support::console;
using testing_support::Damage;
using testing_support::RunResult;
using testing_support::setDisk;

// The three program paths come in as macros. The tests also rely on the programs' file names:
// several expected messages begin with "d88info: ", and others take the stem of the path as the
// program's name.
const std::string kInfo = D88INFO_PATH;
const std::string kMerge = D88MERGE_PATH;
const std::string kCut = D88CUT_PATH;

// One seed serves every disk built here, so two builds of the same disk differ only by the damage
// done to them. The counts of differing sectors in the expected tables rest on that.
constexpr int kSeed = 3;

// The row becomes the disk's index in the image, 0 for disk A to 4 for disk E. That is why the
// tables expect disk E of first.d88 as "disk 4".
std::vector<Disk> wholeSet() {
  std::vector<Disk> disks;
  for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, kSeed));
  return disks;
}

// A collection: the whole set with DRIVER's first sector lost, disk A again
// with a marked sector in ADPCM, and again with a byte of MUS110 read wrong
// without a mark; a note and, where links can be made, a loop and a link to
// an image, neither of them followed.
class CollectionPrograms : public ::testing::Test {
 protected:
  // The working folder lies one level below the scratch folder, so a test can put helpers such as
  // built locales beside it, out of reach of the programs' relative paths.
  CollectionPrograms() : work(scratch.path() / "work") {
    fs::create_directories(work / "coll" / "a");
    fs::create_directories(work / "coll" / "my dumps");
    fs::create_directories(work / "coll" / "notes");
    // Each copy of disk A is harmed in a different file, so for every harmed sector the two other
    // images still hold the good bytes. The merge can therefore come out complete although two of
    // the three copies are short of a file. Harming one sector in all three would break the tests
    // that expect a complete merge.
    std::vector<Disk> first = wholeSet();
    applyDamage(first[0], Damage::kMissing, 5, 1);
    Disk second = setDisk(0, kSeed);
    applyDamage(second, Damage::kMarked, 31, 3);
    Disk third = setDisk(0, kSeed);
    applyDamage(third, Damage::kDiffering, 47, 8);
    write("coll/a/first.d88", d88build::serialiseImage(first));
    write("coll/my dumps/second.d88", d88build::serialiseImage({second}));
    write("coll/top.d88", d88build::serialiseImage({third}));
    // These are seven characters, and the test of a file named outright expects "7 bytes" in its
    // report.
    write("coll/notes/readme.txt", {'a', ' ', 'n', 'o', 't', 'e', '\n'});
#if !defined(_WIN32)
    // The link's target is read from the folder it lies in, so ".." is coll itself and a walk that
    // followed it would come round again. Following link.d88 would read top.d88 twice, and disk A
    // would be found 4 times, not 3.
    fs::create_directory_symlink("..", work / "coll" / "notes" / "loop");
    fs::create_symlink("../top.d88", work / "coll" / "notes" / "link.d88");
#endif
  }
  // Names are given with forward slashes and relative to the working folder, the same way the
  // tests then name the files to the programs.
  void write(const std::string& name, const d88build::Bytes& bytes) {
    testing_support::writeBytes((work / fs::path(name).make_preferred()).string(), bytes);
  }
  // Programs start in the working folder. Relative arguments such as "coll" resolve there, and
  // outputs such as merged.d88 land there.
  RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return testing_support::runProgram(program, args, work);
  }

  // Members are built in the order they are declared, and work is made from scratch.path(), so
  // scratch must stay the first of the two.
  testing_support::ScopedTempDir scratch;
  fs::path work;
};

// Gives a path with the platform's own separators, as the programs are expected to print it:
// coll/top.d88 has a backslash on Windows and stays as it is elsewhere.
std::string place(const std::string& path) { return fs::path(path).make_preferred().string(); }

// A path with a space, quoted as the platform's shell takes it.
std::string quoted(const std::string& path) {
#if defined(_WIN32)
  return '"' + path + '"';
#else
  // A single quote within the path would end the quoting early. The one path passed in, that of
  // second.d88, has a space but no quote.
  return "'" + path + "'";
#endif
}

// Disk A's block must open the output, while the other lines may stand anywhere in it. The best
// copy is top.d88: its wrong byte carries no mark, so the disk counts as complete there, whereas
// the other two copies each have 15 of 16 files.
TEST_F(CollectionPrograms, SetTableNamesEveryPlaceTheBestCopyAndTheMergeCommand) {
  const RunResult set = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  const std::string first = place("coll/a/first.d88");
  const std::string second = place("coll/my dumps/second.d88");
  const std::string top = place("coll/top.d88");
  const std::string diskA =
      "Disk A: found 3 times\n"
      "  " +
      first +
      ", disk 0: 15 of 16 files complete; short: DRIVER\n"
      "  " +
      second +
      ", disk 0: 15 of 16 files complete; marked: ADPCM\n"
      "  " +
      top +
      ", disk 0: complete\n"
      "  best copy: " +
      top +
      ", disk 0\n"
      "  a merge of every copy gives:\n"
      "    DRIVER    3072 bytes  complete\n"
      "    ADPCM    57344 bytes  complete\n";
  // Taking a prefix of the expected length pins the block to the start of the output. Shorter
  // output gives a shorter string and fails as a plain mismatch.
  EXPECT_EQ(set.out.substr(0, console(diskA).size()), console(diskA));
  // The figures follow from the fixture. MUS110 has 2304 bytes in 9 sectors, 256 each, and one
  // changed byte makes 1 sector differ. The 4 files read are three images and the note, which is
  // the 1 passed over; the links are not counted.
  for (const std::string& line : std::vector<std::string>{
           "    MUS110    2304 bytes  complete; good copies differ in 1 of 9 sectors\n",
           "Disk B: found once\n  " + first + ", disk 1: complete\n  best copy: " + first +
               ", disk 1\n",
           "Disk E: found once\n  " + first + ", disk 4: complete\n  best copy: " + first +
               ", disk 4\n  a merge of every copy: no files\n",
           "\nThe merge of every copy is built by:\n  d88merge -o merged.d88 " +
               place("coll/a/first.d88") + " " + quoted(second) + " " + top + "\n",
           "\nFiles read: 4; images with disks of the set: 3; other images: 0; passed over, no "
           "disk image: 1; unreadable: 0\n",
       }) {
    EXPECT_NE(set.out.find(console(line)), std::string::npos) << line << "\n" << set.out;
  }
  // Without -v neither the note nor the link may be named, only the note counted.
  EXPECT_EQ(set.out.find("readme"), std::string::npos);
  EXPECT_EQ(set.out.find("link.d88"), std::string::npos);
}

#if !defined(_WIN32)
// Takes the command out of the table and hands it to a real shell as printed, so the quoting of
// "my dumps" is tried in earnest. The merge is then judged by cutting it and a clean set into
// files and comparing those, not by comparing the two images.
TEST_F(CollectionPrograms, TheCommandGivenBuildsTheCompleteSet) {
  const RunResult set = run(kInfo, {"--set", "coll"});
  const std::string lead = "The merge of every copy is built by:\n  ";
  const std::size_t at = set.out.find(lead);
  ASSERT_NE(at, std::string::npos) << set.out;
  // The command runs from the end of the lead to the next line end. The length is the position of
  // that line end less the position where the command starts.
  const std::string command =
      set.out.substr(at + lead.size(), set.out.find('\n', at + lead.size()) - at - lead.size());
  // The printed command names d88merge without a folder and the images by relative paths. So the
  // shell first enters the working folder and puts the folder of the built d88merge at the front
  // of PATH. The && makes a failed cd fail the whole line.
  const std::string shell = "cd '" + work.string() + "' && PATH='" +
                            fs::path(kMerge).parent_path().string() + "':\"$PATH\" " + command +
                            " >/dev/null";
  ASSERT_EQ(std::system(shell.c_str()), 0) << command;
  // The merge holds every file whole, as the clean set does.
  write("clean.d88", d88build::serialiseImage(wholeSet()));
  // The cut files are looked for in the folder d88cut is started in, so each image gets a folder
  // of its own and is reached through "..".
  fs::create_directory(work / "from-merge");
  fs::create_directory(work / "from-clean");
  EXPECT_EQ(testing_support::runProgram(kCut, {"../merged.d88"}, work / "from-merge").status, 0);
  EXPECT_EQ(testing_support::runProgram(kCut, {"../clean.d88"}, work / "from-clean").status, 0);
  const std::vector<std::string> files = testing_support::listDir(work / "from-clean");
  ASSERT_EQ(testing_support::listDir(work / "from-merge"), files);
  // Two empty lists would be equal and the loop below would compare nothing, so an empty result
  // has to fail here.
  ASSERT_FALSE(files.empty());
  for (const std::string& name : files) {
    EXPECT_EQ(testing_support::readFile((work / "from-merge" / name).string()),
              testing_support::readFile((work / "from-clean" / name).string()))
        << name;
  }
  // The table uses the words "files complete" for a copy that falls short, as in "15 of 16 files
  // complete"; a whole disk reads just "complete". Their absence means no disk of the merge is
  // short.
  const RunResult again = run(kInfo, {"--set", "merged.d88"});
  EXPECT_EQ(again.out.find("files complete"), std::string::npos) << again.out;
}
#endif

#if defined(__linux__)
// A disk whose label misses disk D's by a byte or two is named under disk D by
// d88info --set and at the end of d88merge's report, in English and in Japanese.
TEST_F(CollectionPrograms, ANearMissLabelIsNamedWhereTheDiskIsMissing) {
  // Disks A to C are kept at indexes 0 to 2, so the mislabelled disk added after them is disk 3 of
  // near.d88. Disks D and E are then both missing, but only D has near misses to name.
  std::vector<Disk> near = wholeSet();
  near.erase(near.begin() + 3, near.end());
  Disk oneOff = setDisk(-1, kSeed);
  // One string is changed step by step, each label put on its disk before the next change: byte 20
  // for the first disk, bytes 5 and 20 for the second, and further down byte 7 as well for a
  // third. Moving a change above an earlier putLabel would alter that disk's distance.
  std::string label = testing_support::kLabels[3];
  label[20] = 'x';
  d88build::putLabel(oneOff, label.c_str());
  Disk twoOff = setDisk(-1, kSeed);
  label[5] = 'x';
  d88build::putLabel(twoOff, label.c_str());
  near.push_back(oneOff);
  write("near.d88", d88build::serialiseImage(near));
  write("two.d88", d88build::serialiseImage({twoOff}));
  const fs::path locales = scratch.path() / "locales";
  const bool japanese = testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}});
  // The prefix goes in front of the program in the command line, setting variables for that run
  // alone, and so has to end in a space.
  struct Case {
    std::string prefix;
    std::string setLines;
    std::string mergeLines;
  };
  const std::vector<Case> cases = {
      {"LC_ALL=C ",
       "Disk D: not found\n"
       "  near.d88: disk 3 has a label one byte off disk D's, at byte 20; not merged\n"
       "  two.d88: disk 0 has a label two bytes off disk D's, at bytes 5 and 20; not merged\n"
       "Disk E: not found\n",
       "near.d88: disk 3 has a label one byte off disk D's, at byte 20; not merged\n"
       "two.d88: disk 0 has a label two bytes off disk D's, at bytes 5 and 20; not merged\n"
       "no disk of the set in two.d88\n"},
      {"LOCPATH='" + locales.string() + "' LC_ALL=ja_JP.UTF-8 ",
       "ディスク D: 見つかりません\n"
       "  near.d88: イメージのディスク 3 のラベルはディスク D のラベルと 1 バイト違います"
       "（ラベルのバイト 20）。統合していません\n"
       "  two.d88: イメージのディスク 0 のラベルはディスク D のラベルと 2 バイト違います"
       "（ラベルのバイト 5 と 20）。統合していません\n",
       "near.d88: イメージのディスク 3 のラベルはディスク D のラベルと 1 バイト違います"
       "（ラベルのバイト 20）。統合していません\n"
       "two.d88: イメージのディスク 0 のラベルはディスク D のラベルと 2 バイト違います"
       "（ラベルのバイト 5 と 20）。統合していません\n"},
  };
  for (const Case& c : cases) {
    // Only the Japanese case depends on the built locale. The first case, under LC_ALL=C, runs
    // whatever the system offers.
    if (!japanese && c.prefix != cases[0].prefix) {
      std::cout << "the Japanese lines need the locale built with localedef: skipped\n";
      continue;
    }
    const RunResult set =
        testing_support::runProgram(kInfo, {"--set", "near.d88", "two.d88"}, work, c.prefix);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find(c.setLines), std::string::npos) << c.setLines << "\n" << set.out;
    // The round before leaves a merged.d88 behind, so it is removed to let each merge start alike.
    // Removing a file that is not there is no error, which covers the first round.
    fs::remove(work / "merged.d88");
    const RunResult merged = testing_support::runProgram(
        kMerge, {"-o", "merged.d88", "near.d88", "two.d88"}, work, c.prefix);
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find(c.mergeLines), std::string::npos) << c.mergeLines << "\n"
                                                                << merged.out;
  }
  // A label three bytes off is no near miss: nothing is said of it.
  Disk farOff = setDisk(-1, kSeed);
  // The label now differs at bytes 5, 7 and 20, one more than the two that still count as a near
  // miss.
  label[7] = 'x';
  d88build::putLabel(farOff, label.c_str());
  write("far.d88", d88build::serialiseImage({farOff}));
  const RunResult far = run(kInfo, {"--set", "far.d88"});
  EXPECT_EQ(far.out.find("off disk"), std::string::npos) << far.out;
}
#endif

// Covers the long option, the short one with its number attached, and no option at all. Output
// must not depend on which thread finishes first, so the three tables have to agree byte for byte.
TEST_F(CollectionPrograms, TheThreadsChangeNoByte) {
  const RunResult one = run(kInfo, {"--set", "--jobs", "1", "coll"});
  const RunResult eight = run(kInfo, {"--set", "-j8", "coll"});
  const RunResult every = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(one.out, every.out);
  EXPECT_EQ(one.err, eight.err);
}

TEST_F(CollectionPrograms, AWrongCountOfThreadsIsAWrongCommandLine) {
  const std::string tryHelp = "Try 'd88info --help'.\n";
  // These are a zero, a word, a negative number, one too large and an empty value. The empty one
  // still counts as given, "--jobs=", and is reported as invalid rather than as missing.
  for (const char* count : {"0", "x", "-1", "99999", ""}) {
    const RunResult wrong = run(kInfo, {"--set", std::string("--jobs=") + count, "coll"});
    EXPECT_EQ(wrong.status, 2) << count;
    EXPECT_EQ(wrong.err, console(std::string("d88info: invalid number of threads '") + count +
                                 "'\n" + tryHelp));
    EXPECT_EQ(wrong.out, "");
  }
  // The option stands last, so no word is left for it to take as its number. With "coll" after it,
  // that would be read as the number instead.
  const RunResult missing = run(kInfo, {"coll", "--jobs"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, console("d88info: option '--jobs' needs a number of threads\n" + tryHelp));
}

TEST_F(CollectionPrograms, FilesThatAreNoImageArePassedOverInSilenceUnlessVerbose) {
  const RunResult quiet = run(kInfo, {"coll"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out.find("readme"), std::string::npos);
  const std::string passed = console("\nPassed over, no disk image: 1\n");
  // The size is checked first because the subtraction below is unsigned: with shorter output it
  // would wrap round and substr would throw.
  ASSERT_GE(quiet.out.size(), passed.size());
  EXPECT_EQ(quiet.out.substr(quiet.out.size() - passed.size()), passed);
  // Each image reported in the walk's order, then the merged verdicts.
  const std::size_t first = quiet.out.find(place("coll/a/first.d88") + ":");
  const std::size_t second = quiet.out.find(place("coll/my dumps/second.d88") + ":");
  const std::size_t top = quiet.out.find(place("coll/top.d88") + ":");
  // A failed find gives npos, the largest value there is. The two comparisons alone would let a
  // missing top.d88 pass; with the check that top is not npos they prove that all three images are
  // reported, and in this order.
  EXPECT_LT(first, second);
  EXPECT_LT(second, top);
  EXPECT_NE(top, std::string::npos);
  EXPECT_NE(quiet.out.find("\nMerged disk A, from "), std::string::npos);

  // With -v, each link passed over is named too, before the files are read.
  std::string said;
#if !defined(_WIN32)
  said += "d88info: " + place("coll/notes/link.d88") + ": is a link; not followed\n";
  said += "d88info: " + place("coll/notes/loop") + ": is a link; not followed\n";
#endif
  said = console(said + "d88info: " + place("coll/notes/readme.txt") +
                 ": no disk image; passed over\n");
  // Both the plain report and the table must name the same items in the same order on stderr.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--verbose", "coll"}, {"-v", "--set", "coll"}}) {
    const RunResult verbose = run(kInfo, args);
    EXPECT_EQ(verbose.err, said) << args[0];
  }
  const RunResult setQuiet = run(kInfo, {"--set", "coll"});
  EXPECT_EQ(setQuiet.err, "");
}

// A file named on the command line gets a report of its own even when it is no disk image, unlike
// one met in a walk. Adding a folder after it must leave that report unchanged at the start of the
// output.
TEST_F(CollectionPrograms, AFileNamedIsReportedAsItAlwaysWas) {
  const RunResult alone = run(kInfo, {place("coll/notes/readme.txt")});
  const RunResult beside = run(kInfo, {place("coll/notes/readme.txt"), "coll"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_NE(alone.out.find("readme.txt: 7 bytes, no disk image d88info reads"), std::string::npos)
      << alone.out;
  EXPECT_EQ(beside.out.substr(0, alone.out.size()), alone.out);
}

// Naming the folder must give the same merged bytes as naming its images in the walk's order.
TEST_F(CollectionPrograms, D88mergeTakesEveryImageOfAFolder) {
  const RunResult folder = run(kMerge, {"-o", "from-folder.d88", "coll"});
  const RunResult files = run(kMerge, {"-o", "from-files.d88", place("coll/a/first.d88"),
                                       place("coll/my dumps/second.d88"), place("coll/top.d88")});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.err, "");
  EXPECT_EQ(testing_support::readFile((work / "from-folder.d88").string()),
            testing_support::readFile((work / "from-files.d88").string()));
  const std::string passed = console("\nPassed over, no disk image: 1\n");
  const std::size_t wrote = folder.out.find("wrote from-folder.d88");
  ASSERT_NE(wrote, std::string::npos);
  // The reports are compared only up to the "wrote" line, since the output names differ from there
  // on. The folder's run has one thing more before it, the count of files passed over.
  EXPECT_EQ(folder.out.substr(0, wrote),
            files.out.substr(0, files.out.find("wrote from-files.d88")) + passed);
}

TEST_F(CollectionPrograms, AFolderWithoutFilesIsNamed) {
  fs::create_directory(work / "nothing");
  for (const std::string& program : {kInfo, kMerge}) {
    std::vector<std::string> args = {"nothing"};
    // d88merge is given an output name so that the empty folder is the only thing wrong, and that
    // output must not appear.
    if (program == kMerge) args = {"-o", "out.d88", "nothing"};
    const RunResult empty = run(program, args);
    EXPECT_EQ(empty.status, 1);
    const std::string name = fs::path(program).stem().string();
    EXPECT_EQ(empty.err, console(name + ": cannot open nothing: the folder holds no file\n"));
    EXPECT_FALSE(fs::exists(work / "out.d88"));
  }
}

#if defined(__linux__)
// Whatever a walk cannot list or look at is named, and the walk goes on: a
// folder it may not list, a file it may not open, and a file inside a folder
// it may list but not look into. d88merge names each and writes nothing, as a
// merge without them would be another.
TEST_F(CollectionPrograms, AWalkNamesEveryItemItCannotReadAndGoesOn) {
  // These become the three obstacles: "shut" loses all its permissions, "seen" keeps reading
  // without search, so its names can be listed but its file not looked at, and sealed.d88 cannot
  // be opened.
  fs::create_directories(work / "coll" / "shut");
  fs::create_directories(work / "coll" / "seen");
  write("coll/shut/inside.d88", d88build::serialiseImage({setDisk(1, kSeed)}));
  write("coll/seen/hidden.d88", d88build::serialiseImage({setDisk(1, kSeed)}));
  write("coll/sealed.d88", d88build::serialiseImage({setDisk(1, kSeed)}));
  std::string asUser;
  // Permission bits do not hold root back, so under root the programs are run as nobody. The
  // scratch folder is opened for passing through and the tree is given to nobody, whom the owner's
  // bits then bind. The iterator does not yield the working folder itself, so that one is changed
  // separately.
  if (geteuid() == 0) {
    const char* const why = "root reads whatever it likes: the test runs d88info as nobody";
    if (!testing_support::onPath("setpriv")) GTEST_SKIP() << why << " through setpriv";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << why << ", whom this system lacks";
    fs::permissions(scratch.path(), fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
      ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    }
    ASSERT_EQ(chown(work.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    asUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  }
  fs::permissions(work / "coll" / "shut", fs::perms::none);
  fs::permissions(work / "coll" / "seen", fs::perms(0444));
  fs::permissions(work / "coll" / "sealed.d88", fs::perms::none);
  const std::string denied = ": Permission denied\n";
  // Each % stands for the program's name at the start of a later line. Folders come before the
  // files beside them, which puts sealed.d88 last although its name sorts before "seen".
  const std::string walked = "cannot open coll/seen/hidden.d88" + denied +
                             "%: cannot open coll/shut" + denied +
                             "%: cannot open coll/sealed.d88" + denied;
  // Fills in the name of the program under test. The loop ends because each pass takes out one %
  // and the name put in contains none.
  auto said = [&walked](const std::string& program) {
    std::string lines = program + ": " + walked;
    for (std::size_t at; (at = lines.find('%')) != std::string::npos;)
      lines.replace(at, 1, program);
    return lines;
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kInfo, "coll"}, std::vector<std::string>{kInfo, "--set", "coll"},
        std::vector<std::string>{kMerge, "-o", "out.d88", "coll"}}) {
    const RunResult run = testing_support::runProgram(
        args.front(), std::vector<std::string>(args.begin() + 1, args.end()), work, asUser);
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_EQ(run.err, said(fs::path(args.front()).stem().string())) << args[1];
  }
  EXPECT_FALSE(fs::exists(work / "out.d88"));
  // Without search and write permission a plain user cannot remove what these folders hold. The
  // sealed file needs no such step, as removing a file depends on its folder's permissions.
  fs::permissions(work / "coll" / "shut", fs::perms::owner_all);
  fs::permissions(work / "coll" / "seen", fs::perms::owner_all);
}
#endif

#if defined(__linux__)
// Threads that cannot be started are said, and those that started read the
// rest: the table is the one a single thread gives. A user limited to
// two processes, cannot start eight threads.
TEST_F(CollectionPrograms, ThreadsThatCannotStartAreSaidAndTheOthersReadOn) {
  const char* const why = "the test limits the threads of a user of no other process";
  if (geteuid() != 0) GTEST_SKIP() << why << ", which needs root: run ctest as root";
  if (!testing_support::onPath("setpriv") || !fs::exists("/usr/bin/prlimit")) {
    GTEST_SKIP() << why << " through prlimit and setpriv: install the Debian package util-linux";
  }
  // The limit counts every process of the user: a user id of this test's own,
  // not one that tests beside it run as.
  const std::string user = std::to_string(40000 + getpid() % 20000);
  fs::permissions(scratch.path(), fs::perms(0755));
  const RunResult one = run(kInfo, {"--set", "-j1", "coll"});
  // The limit is set while still root and takes hold once setpriv has changed the user, as root is
  // exempt from it. Linux counts threads as well as processes here, so the program's first thread
  // leaves room for one more, far short of eight.
  const RunResult few =
      testing_support::runProgram("/usr/bin/prlimit",
                                  {"--nproc=2:2", "setpriv", "--reuid=" + user, "--regid=" + user,
                                   "--clear-groups", kInfo, "--set", "-j8", "coll"},
                                  work);
  EXPECT_EQ(few.status, 0) << few.err;
  EXPECT_EQ(few.out, one.out);
  const std::string lead = "d88info: cannot start more threads than ";
  const std::string end = "; those read on\n";
  // How many threads did start is left open, so only the two ends of the message are compared. The
  // single line end, at the very last byte, shows that it is said once.
  EXPECT_EQ(few.err.rfind(lead, 0), 0u) << few.err;
  ASSERT_GT(few.err.size(), end.size());
  EXPECT_EQ(few.err.substr(few.err.size() - end.size()), end) << few.err;
  EXPECT_EQ(few.err.find('\n'), few.err.size() - 1) << few.err;
}
#endif

#if defined(__linux__)
// A device named among the inputs is named as one and never opened, in both
// of d88info's ways through many inputs.
TEST_F(CollectionPrograms, ADeviceAmongTheInputsIsNamedAndNeverRead) {
  const std::string said =
      "d88info: cannot open /dev/zero: it is a character device, not an image file\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/dev/zero", "coll/top.d88"},
        std::vector<std::string>{"--set", "/dev/zero", "coll/top.d88"}}) {
    // The local variable hides the fixture's method of the same name even within its own
    // initialiser, hence the "this->".
    const RunResult run = this->run(kInfo, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, said) << args.front();
  }
}
#endif

#if defined(__linux__)
// Images of other disks are let go once reported: a folder of more of them
// than the process may hold open is reported whole.
TEST_F(CollectionPrograms, AFolderOfManyOtherImagesNeedsNoDescriptorForEach) {
  fs::create_directory(work / "many");
  const d88build::Bytes other = d88build::serialiseImage({d88build::standardDisk(kSeed, 4)});
  // Numbering from 100 to 179 keeps every name at three digits, so sorting by name and by number
  // agree. Eighty images are twice the 40 descriptors allowed below, of which the standard streams
  // already take some.
  for (int i = 0; i < 80; ++i) write("many/other" + std::to_string(100 + i) + ".d88", other);
  const RunResult few = run("/usr/bin/prlimit", {"--nofile=40:40", kInfo, "many"});
  EXPECT_EQ(few.status, 0) << few.err;
  EXPECT_EQ(few.err, "");
  // The same folder without the limit gives the output to compare with, and the last file's name
  // shows that the report reaches the end.
  const RunResult plenty = run(kInfo, {"many"});
  EXPECT_EQ(few.out, plenty.out);
  EXPECT_NE(plenty.out.find("many/other179.d88"), std::string::npos);
}
#endif

#if defined(__linux__)
// Runs d88info with `args` in `cwd`, its stderr on a fresh pseudo-terminal,
// stdout in a pipe; gives what each received.
RunResult runOnTerminal(const std::vector<std::string>& args, const fs::path& cwd,
                        const std::vector<std::pair<const char*, std::string>>& environment = {}) {
  RunResult run;
  int terminal = -1;
  int child = -1;
  int ends[2];
  // A function that returns a value cannot use the ASSERT macros, so a failure is recorded and an
  // empty result returned.
  if (openpty(&terminal, &child, nullptr, nullptr, nullptr) != 0 || pipe(ends) != 0) {
    ADD_FAILURE() << "openpty or pipe failed";
    return run;
  }
  // With output processing on, a terminal turns each line end into a return and a line end, which
  // would mix with the returns the progress line is tested for. It is switched off before the
  // fork, so it holds from the child's first byte.
  termios mode{};
  tcgetattr(child, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(child, TCSANOW, &mode);
  const pid_t pid = fork();
  // The child changes folder and environment after the fork, so the test process keeps its own. It
  // leaves through _exit, which runs none of the exit handlers and flushes none of the buffers
  // copied from the test. As execv searches no PATH and runs after chdir, kInfo has to be an
  // absolute path.
  if (pid == 0) {
    close(terminal);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    dup2(child, STDERR_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name, value.c_str(), 1);
    std::vector<std::string> words = {kInfo};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, so words must not change or grow after this.
    // The null at the end is what execv stops at.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(kInfo.c_str(), argv.data());
    _exit(127);
  }
  // The parent has to give up its copies of the child's ends. While it held the pipe's writing
  // end, the reading loop below would never see the end of the output.
  close(child);
  close(ends[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, got);
  close(ends[0]);
  // On Linux, reading a pseudo-terminal whose other side is closed fails instead of returning 0;
  // either ends the loop. What the program wrote to it waits in the terminal's buffer until stdout
  // has been read to its end.
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) run.err.append(buffer, got);
  close(terminal);
  int raw = 0;
  // The wait comes after the reading, since a child blocked on a full pipe would never exit. A
  // child ended by a signal is given as -1.
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST_F(CollectionPrograms, TheProgressLineShowsOnATerminalAloneAndIsClearedAtTheEnd) {
  const RunResult shown = runOnTerminal({"--set", "coll"}, work, {{"LC_ALL", "C"}});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, run(kInfo, {"--set", "coll"}).out);
  const std::string last = "4 of 4 files, ";
  // The line is rewritten many times over, so the last count is searched from the back, and the
  // size and speed are looked for after it.
  const std::size_t at = shown.err.rfind(last);
  ASSERT_NE(at, std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.front(), '\r');
  EXPECT_NE(shown.err.find(" MB, ", at), std::string::npos);
  EXPECT_NE(shown.err.find(" MB/s", at), std::string::npos);
  // Cleared: the last thing written is a return over blanks.
  const std::size_t cleared = shown.err.rfind('\r', shown.err.size() - 2);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_EQ(shown.err.back(), '\r');
  EXPECT_EQ(shown.err.find_first_not_of(' ', cleared + 1), shown.err.size() - 1);
  EXPECT_EQ(shown.err.find('\n'), std::string::npos);
  // Into a pipe, not a byte of it.
  EXPECT_EQ(run(kInfo, {"--set", "coll"}).err, "");
}

TEST_F(CollectionPrograms, TheTableSpeaksJapaneseInAJapaneseLocale) {
  const fs::path locales = scratch.path() / "locales";
  if (!testing_support::buildJapaneseLocales(locales, {{"ja_JP.UTF-8", "UTF-8"}})) {
    GTEST_SKIP() << "the table in a Japanese locale needs it built with localedef from the "
                    "sources in /usr/share/i18n/locales: install the Debian package locales";
  }
  // LOCPATH points the C library at the locale just built, and LC_ALL selects it, so nothing has
  // to be installed on the system.
  const RunResult japanese = runOnTerminal(
      {"--set", "coll"}, work, {{"LOCPATH", locales.string()}, {"LC_ALL", "ja_JP.UTF-8"}});
  EXPECT_EQ(japanese.status, 0);
  for (const std::string& line : std::vector<std::string>{
           std::string("ディスク A: 3 か所で見つかりました\n"),
           "  coll/a/first.d88、ディスク 0: 15 / 16 ファイルが完全。不足: DRIVER\n",
           std::string("  最良のコピー: coll/top.d88、ディスク 0\n"),
           std::string("    DRIVER    3072 バイト  完全\n"),
           std::string("\n全コピーの統合は次のコマンドで作れます:\n  d88merge -o merged.d88 "
                       "coll/a/first.d88 'coll/my dumps/second.d88' coll/top.d88\n"),
       }) {
    EXPECT_NE(japanese.out.find(line), std::string::npos) << line << "\n" << japanese.out;
  }
  // The progress line is translated as well, and it can be seen here only because stderr is a
  // terminal in this run.
  EXPECT_NE(japanese.err.find("4 / 4 ファイル、"), std::string::npos) << japanese.err;
}
#endif

}  // namespace
