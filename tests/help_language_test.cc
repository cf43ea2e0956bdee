// Every program's --help and the programs' other messages in the user's
// language, on a terminal and in a pipe: English in the C locales, Japanese in
// the Japanese ones, written in the locale's own character set.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "messages/catalogue.h"
#include "testimages/d88_builder.h"
#include "tests/japanese_locales.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Ties an executable to the catalogue key of its help, so the expected text is looked up with
// messages::findMessage instead of being copied into the test.
struct Program {
  const char* path;
  const char* context;  // its help's msgctxt
};
const Program kPrograms[] = {{D88CUT_PATH, "d88cut --help"},
                             {D88INFO_PATH, "d88info --help"},
                             {D88MERGE_PATH, "d88merge --help"}};

// The locale variables of a run, each null when unset.
struct Locale {
  // Null is not the same as an empty string here: runIn unsets a null variable in the child, so
  // nothing set in the environment of the test run leaks into a case.
  const char* lcAll = nullptr;
  const char* lcMessages = nullptr;
  const char* lang = nullptr;
  const char* language = nullptr;
};

// A status of -1 means that the terminal or pipe could not be opened, or that the program did not
// exit normally. The output holds stdout and stderr together, in the order they were written.
struct HelpRun {
  int status = -1;
  std::string out;
};

// Runs `program` with `args` in `cwd` and `locale` (LOCPATH `locales`), its
// stdout and stderr on one fresh pseudo-terminal that passes bytes unchanged, or
// on one pipe.
HelpRun runIn(const char* program, const std::vector<std::string>& args, const fs::path& cwd,
              const Locale& locale, const std::string& locales, bool terminal) {
  HelpRun run;
  int readEnd = -1;
  int writeEnd = -1;
  if (terminal) {
    if (openpty(&readEnd, &writeEnd, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return run;
    }
    // With output processing left on, the terminal would turn each "\n" into "\r\n", and the
    // byte-for-byte comparisons would fail on a terminal while passing in a pipe.
    termios mode{};
    tcgetattr(writeEnd, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(writeEnd, TCSANOW, &mode);
  } else {
    int ends[2];
    if (pipe(ends) != 0) {
      ADD_FAILURE() << "pipe failed";
      return run;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  const pid_t child = fork();
  if (child == 0) {
    close(readEnd);
    // Both streams share one descriptor, so error messages are captured as well as help text.
    dup2(writeEnd, STDOUT_FILENO);
    dup2(writeEnd, STDERR_FILENO);
    // This comes before execv, so a relative program path would be resolved against cwd, not the
    // test's own folder. The child leaves through _exit on failure, 126 here and 127 after execv,
    // so that it doesn't run the test process's exit handlers or flush its copied buffers.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // LC_CTYPE is unset in every run, which leaves the character set to LC_ALL or, without it,
    // LANG. An empty `locales` unsets LOCPATH, so the system's own locales are searched.
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", locale.lcAll},      {"LC_MESSAGES", locale.lcMessages},
        {"LC_CTYPE", nullptr},         {"LANG", locale.lang},
        {"LANGUAGE", locale.language}, {"LOCPATH", locales.empty() ? nullptr : locales.c_str()}};
    for (const auto& [name, value] : variables) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    // The argv pointers point into these strings, so `words` must be complete before the pointers
    // are taken and must stay unchanged until execv. The program's path serves as argv[0].
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  // The parent has to give up its copy of the writing end before it reads: while that stays open,
  // a pipe never reports its end and the loop below would hang.
  close(writeEnd);
  char buffer[4096];
  // A terminal reads as closed (EIO) once the program has exited.
  for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;) run.out.append(buffer, got);
  close(readEnd);
  // Waiting comes after the output is drained. A program that writes more than the pipe can hold
  // would otherwise block while the parent waits for it to exit.
  int raw = 0;
  waitpid(child, &raw, 0);
  // Death by a signal becomes -1, which no exit status can equal, so it can't pass for an expected
  // result.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

HelpRun runHelp(const char* program, const Locale& locale, const std::string& locales,
                bool terminal) {
  return runIn(program, {"--help"}, fs::current_path(), locale, locales, terminal);
}

// Which expected text a run must match: the catalogue's English, its Japanese as stored, or that
// Japanese converted to EUC-JP.
enum class Shown { kEnglish, kUtf8, kEucJp };

class HelpLanguageTest : public ::testing::Test {
 protected:
  // Builds ja_JP.UTF-8 and ja_JP.EUC-JP into the scratch folder.
  bool buildLocales() {
    return testing_support::buildJapaneseLocales(
        locales(), {{"ja_JP.UTF-8", "UTF-8"}, {"ja_JP.EUC-JP", "EUC-JP"}});
  }
  // Used both as the build target and as the LOCPATH of the runs, so the programs find the locales
  // built here without any being installed system-wide.
  fs::path locales() const { return scratch.path() / "locales"; }

  testing_support::ScopedTempDir scratch;
};

TEST_F(HelpLanguageTest, EveryHelpSpeaksTheLocalesLanguageInItsCharacterSet) {
  if (!buildLocales()) {
    GTEST_SKIP() << "the help in Japanese locales needs them built with localedef from the "
                    "sources in /usr/share/i18n/locales: install the Debian package locales";
  }
  struct Case {
    const char* what;
    Locale locale;
    Shown onTerminal;
    Shown inPipe;
  };
  // Sets LC_ALL alone, which overrides the other LC_ variables and LANG.
  auto all = [](const char* value) {
    Locale locale;
    locale.lcAll = value;
    return locale;
  };
  auto with = [](const char* lcAll, const char* lcMessages, const char* lang,
                 const char* language) {
    return Locale{lcAll, lcMessages, lang, language};
  };
  const Case cases[] = {
      {"no locale variable", {}, Shown::kEnglish, Shown::kEnglish},
      {"C", all("C"), Shown::kEnglish, Shown::kEnglish},
      {"C.UTF-8", all("C.UTF-8"), Shown::kEnglish, Shown::kEnglish},
      {"ja_JP.UTF-8", all("ja_JP.UTF-8"), Shown::kUtf8, Shown::kUtf8},
      {"ja_JP.EUC-JP", all("ja_JP.EUC-JP"), Shown::kEucJp, Shown::kEucJp},
      {"LANG=ja_JP.EUC-JP", with(nullptr, nullptr, "ja_JP.EUC-JP", nullptr), Shown::kEucJp,
       Shown::kEucJp},
      // LANGUAGE counts only outside the C locale, and its first known entry decides.
      {"LANGUAGE=ja in C", with("C", nullptr, nullptr, "ja"), Shown::kEnglish, Shown::kEnglish},
      {"LANGUAGE=ja in C.UTF-8", with(nullptr, nullptr, "C.UTF-8", "ja"), Shown::kEnglish,
       Shown::kEnglish},
      {"LANGUAGE=fr:en:ja", with(nullptr, nullptr, "ja_JP.UTF-8", "fr:en:ja"), Shown::kEnglish,
       Shown::kEnglish},
      {"LANGUAGE=fr:ja_JP over en_US", with(nullptr, nullptr, "en_US.UTF-8", "fr:ja_JP"),
       Shown::kUtf8, Shown::kUtf8},
      // LC_MESSAGES picks the language, LANG still the character set.
      {"LC_MESSAGES=ja in C.UTF-8", with(nullptr, "ja_JP.UTF-8", "C.UTF-8", nullptr), Shown::kUtf8,
       Shown::kUtf8},
      {"LC_MESSAGES=ja with LANG=ja_JP.EUC-JP",
       with(nullptr, "ja_JP.UTF-8", "ja_JP.EUC-JP", nullptr), Shown::kEucJp, Shown::kEucJp},
      // Japanese messages in the C character set: UTF-8 on a terminal, English
      // into a pipe, where nothing says how to read more than ASCII.
      {"LC_MESSAGES=ja alone", with(nullptr, "ja_JP.UTF-8", nullptr, nullptr), Shown::kUtf8,
       Shown::kEnglish},
      {"LC_ALL over LC_MESSAGES", with("C", "ja_JP.UTF-8", nullptr, nullptr), Shown::kEnglish,
       Shown::kEnglish},
  };
  for (const Program& program : kPrograms) {
    const messages::Message* help = messages::findMessage(program.context);
    ASSERT_NE(help, nullptr) << program.context;
    // rfind with position 0 matches only at the start, making this a prefix check. It shows that
    // the catalogue entry really is Japanese, so the Japanese cases can't pass on English text.
    ASSERT_EQ(std::string(help->japanese).rfind("使い方: ", 0), 0u);
    const std::string eucJp = testing_support::utf8ToEucJp(help->japanese);
    // An empty conversion would make a program that printed nothing look right in the EUC-JP
    // cases.
    ASSERT_FALSE(eucJp.empty());
    for (const Case& c : cases) {
      for (const bool terminal : {true, false}) {
        SCOPED_TRACE(std::string(program.context) + ", " + c.what +
                     (terminal ? ", on a terminal" : ", in a pipe"));
        const HelpRun run = runHelp(program.path, c.locale, locales().string(), terminal);
        EXPECT_EQ(run.status, 0);
        const Shown shown = terminal ? c.onTerminal : c.inPipe;
        EXPECT_EQ(run.out, shown == Shown::kEnglish ? std::string(help->english)
                           : shown == Shown::kUtf8  ? std::string(help->japanese)
                                                    : eucJp);
      }
    }
  }
}

// A program's run and what it writes in each language.
struct MessageCase {
  const char* program;
  std::vector<std::string> args;
  int status;
  std::string english;
  std::string japanese;
};

// Each case run in `cwd` in a Japanese locale and in the C locale, its status
// the same and its output as the case says in each.
void expectInBothLanguages(const std::vector<MessageCase>& cases, const fs::path& cwd) {
  Locale japanese;
  japanese.lang = "ja_JP.UTF-8";
  Locale english;
  english.lang = "C";
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
    const HelpRun inJapanese = runIn(c.program, c.args, cwd, japanese, "", false);
    EXPECT_EQ(inJapanese.status, c.status);
    EXPECT_EQ(inJapanese.out, c.japanese);
    const HelpRun inEnglish = runIn(c.program, c.args, cwd, english, "", false);
    EXPECT_EQ(inEnglish.status, c.status);
    EXPECT_EQ(inEnglish.out, c.english);
  }
}

// The programs' other messages, Japanese in a Japanese locale, which need not be
// installed when its name says UTF-8; English in the C locale as before.
TEST(ProgramMessages, FollowTheLanguageOfTheUser) {
  testing_support::ScopedTempDir scratch;
  const fs::path work = scratch.path();
  testing_support::writeBytes(scratch.file("a.d88"),
                              d88build::serialiseImage({testing_support::setDisk(0, 1)}));
  const std::vector<MessageCase> cases = {
      {D88INFO_PATH,
       {"missing.d88"},
       1,
       "d88info: cannot open missing.d88: No such file or directory\n",
       "d88info: missing.d88 を開けません: No such file or directory\n"},
      {D88INFO_PATH,
       {"--x"},
       2,
       "d88info: unknown option '--x'\nTry 'd88info --help'.\n",
       "d88info: 不明なオプション '--x'\n'd88info --help' で使い方を確かめてください。\n"},
      {D88MERGE_PATH,
       {"a.d88"},
       2,
       "d88merge: no output file given (-o OUTPUT)\nTry 'd88merge --help'.\n",
       "d88merge: 出力ファイルが指定されていません（-o OUTPUT）\n"
       "'d88merge --help' で使い方を確かめてください。\n"},
      {D88MERGE_PATH,
       {"-o", "a.d88", "missing.d88"},
       1,
       "d88merge: cannot open missing.d88: No such file or directory\n",
       "d88merge: missing.d88 を開けません: No such file or directory\n"},
      {D88MERGE_PATH,
       {"-o", "a.d88", "a.d88"},
       1,
       "d88merge: a.d88: is an input; not replaced\n",
       "d88merge: a.d88: 入力ファイルなので置き換えません\n"},
  };
  expectInBothLanguages(cases, work);
  Locale japanese;
  japanese.lang = "ja_JP.UTF-8";
  // d88merge's last line, after its report.
  const HelpRun merged =
      runIn(D88MERGE_PATH, {"-o", "out.d88", "a.d88"}, work, japanese, "", false);
  EXPECT_EQ(merged.status, 0);
  const std::string last = "out.d88 を書き込みました: ディスク 1 枚（A）、" +
                           std::to_string(fs::file_size(work / "out.d88")) + " バイト\n";
  ASSERT_GE(merged.out.size(), last.size());
  EXPECT_EQ(merged.out.substr(merged.out.size() - last.size()), last);
}

// Every command-line error of every program, from the catalogue: English bytes
// as they always were (an ambiguous prefix now named with its candidates), the
// same in Japanese with no English word of ours; d88cut's fixed usage line the
// same in both.
TEST(ProgramMessages, CommandLineErrorsInEitherLanguage) {
  testing_support::ScopedTempDir scratch;
  const std::string tryInfo = "Try 'd88info --help'.\n";
  const std::string tryInfoJa = "'d88info --help' で使い方を確かめてください。\n";
  const std::string tryMerge = "Try 'd88merge --help'.\n";
  const std::string tryMergeJa = "'d88merge --help' で使い方を確かめてください。\n";
  const std::vector<MessageCase> cases = {
      {D88INFO_PATH,
       {"--bogus", "a.d88"},
       2,
       "d88info: unknown option '--bogus'\n" + tryInfo,
       "d88info: 不明なオプション '--bogus'\n" + tryInfoJa},
      {D88INFO_PATH,
       {"--s", "a.d88"},
       2,
       "d88info: option '--s' is ambiguous: --sectors, --set\n" + tryInfo,
       "d88info: オプション '--s' は曖昧です（候補: --sectors、--set）\n" + tryInfoJa},
      {D88INFO_PATH,
       {"a.d88", "-j"},
       2,
       "d88info: option '-j' needs a number of threads\n" + tryInfo,
       "d88info: オプション '-j' にはスレッド数が必要です\n" + tryInfoJa},
      {D88INFO_PATH,
       {"--jobs=many", "a.d88"},
       2,
       "d88info: invalid number of threads 'many'\n" + tryInfo,
       "d88info: スレッド数 'many' は正しくありません\n" + tryInfoJa},
      {D88MERGE_PATH,
       {"--bogus", "-o", "o.d88", "a.d88"},
       2,
       "d88merge: unknown option '--bogus'\n" + tryMerge,
       "d88merge: 不明なオプション '--bogus'\n" + tryMergeJa},
      {D88MERGE_PATH,
       {"a.d88", "--output"},
       2,
       "d88merge: option '--output' needs a value\n" + tryMerge,
       "d88merge: オプション '--output' には値が必要です\n" + tryMergeJa},
      {D88MERGE_PATH,
       {"--force=yes", "-o", "o.d88", "a.d88"},
       2,
       "d88merge: option '--force' takes no value\n" + tryMerge,
       "d88merge: オプション '--force' は値を取りません\n" + tryMergeJa},
      {D88MERGE_PATH,
       {"-o", "o.d88", "-o", "p.d88", "a.d88"},
       2,
       "d88merge: more than one output file given\n" + tryMerge,
       "d88merge: 出力ファイルが二つ以上指定されています\n" + tryMergeJa},
      {D88MERGE_PATH,
       {"-o", "", "a.d88"},
       2,
       "d88merge: the output file name is empty\n" + tryMerge,
       "d88merge: 出力ファイル名が空です\n" + tryMergeJa},
      {D88MERGE_PATH,
       {"-o", "o.d88"},
       2,
       "d88merge: no input image given\n" + tryMerge,
       "d88merge: 入力イメージが指定されていません\n" + tryMergeJa},
      {D88CUT_PATH,
       {"a.d88", "b.d88"},
       1,
       std::string("Usage: ") + D88CUT_PATH + " [d88file]\n",
       std::string("Usage: ") + D88CUT_PATH + " [d88file]\n"},
  };
  expectInBothLanguages(cases, scratch.path());
}

}  // namespace
