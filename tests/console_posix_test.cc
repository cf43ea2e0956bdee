// The Japanese texts on a terminal: shown in the locale's character set, as
// UTF-8 in the C locale, and as the Shift_JIS bytes in a Shift_JIS locale; pipes
// and files get the bytes.
#include "cli/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cutting/cutter.h"
#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "tests/japanese_locales.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedTempDir;
using testing_support::setDisk;

const std::string kTool = D88CUT_PATH;

// The texts as a UTF-8 terminal must show them, typed here as text.
const std::string kRecognisedUtf8[5] = {
    "Disk A (オープニングディスク)を認識しました.\n",
    "Disk B (シナリオディスク1)を認識しました.\n",
    "Disk C (シナリオディスク2)を認識しました.\n",
    "Disk D (メイキングディスク)を認識しました.\n",
    "Disk E (ユーザーディスク)を認識しました.\n",
};
const std::string kOpenFailedUtf8 = "ファイルをオープンできません.\n";

std::string allRecognised(bool utf8) {
  std::string text;
  for (int row = 0; row < 5; ++row) {
    text += utf8 ? kRecognisedUtf8[row] : diskset::kDiskLabels[row].message;
  }
  return text;
}

// `text` without its "cutting ... NAME" lines.
std::string withoutCuttingLines(const std::string& text, int* cuttingLines) {
  std::string kept;
  *cuttingLines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (line.rfind("cutting ... ", 0) == 0) {
      ++*cuttingLines;
    } else {
      kept += line;
    }
    start = end;
  }
  return kept;
}

struct TerminalRun {
  int status = -1;
  std::string terminal;  // all the terminal received
  std::string piped;     // standard error, when it went to a pipe
};

// The locale variables of a run; those left null are unset, and LOCPATH is set
// when `locales` is not empty.
struct LocaleEnvironment {
  const char* lcAll = nullptr;
  const char* lcCtype = nullptr;
  const char* lang = nullptr;
  std::string locales;
};

// Runs the tool in `cwd` in the locale `environment`, its stdout and stderr on a
// fresh pseudo-terminal, or stderr on a pipe when `stderrToPipe`. The terminal
// passes bytes through unchanged (no LF to CR LF), so they are compared as
// written.
TerminalRun runOnTerminal(const std::vector<std::string>& args, const fs::path& cwd,
                          const LocaleEnvironment& environment, bool stderrToPipe = false) {
  TerminalRun run;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return run;
  }
  termios mode{};
  tcgetattr(slave, &mode);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &mode);
  int errPipe[2] = {-1, -1};
  if (stderrToPipe && pipe(errPipe) != 0) ADD_FAILURE() << "pipe failed";

  std::vector<std::string> words = {kTool};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string folder = cwd.string();

  const pid_t child = fork();
  if (child == 0) {
    close(master);
    dup2(slave, STDOUT_FILENO);
    dup2(stderrToPipe ? errPipe[1] : slave, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", environment.lcAll},
        {"LC_CTYPE", environment.lcCtype},
        {"LANG", environment.lang},
        {"LOCPATH", environment.locales.empty() ? nullptr : environment.locales.c_str()}};
    for (const auto& [name, value] : variables) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  if (stderrToPipe) close(errPipe[1]);
  char buffer[4096];
  // Once the program has exited the terminal reads as closed (EIO).
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    run.terminal.append(buffer, got);
  if (stderrToPipe) {
    for (ssize_t got; (got = read(errPipe[0], buffer, sizeof buffer)) > 0;)
      run.piped.append(buffer, got);
    close(errPipe[0]);
  }
  close(master);
  int raw = 0;
  waitpid(child, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

LocaleEnvironment lcAll(const char* locale) {
  LocaleEnvironment environment;
  environment.lcAll = locale;
  return environment;
}

// How a terminal run wrote the Japanese texts.
enum class Shown { kUtf8, kEucJp, kShiftJis };

std::string shownAs(Shown shown, const std::string& utf8, const std::string& shiftJis) {
  switch (shown) {
    case Shown::kUtf8: return utf8;
    case Shown::kEucJp: return testing_support::utf8ToEucJp(utf8);
    case Shown::kShiftJis: return shiftJis;
  }
  return "";
}

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  ConsoleTerminalTest() : work(scratch.path() / "work") {
    fs::create_directory(work);
    std::vector<d88build::Disk> disks;
    for (int row = 0; row < 5; ++row) disks.push_back(setDisk(row, row + 1));
    testing_support::writeBytes(image(), d88build::serialiseImage(disks));
  }
  std::string image() const { return scratch.file("set.d88"); }

  ScopedTempDir scratch;
  fs::path work;
};

TEST_F(ConsoleTerminalTest, ShowsTheTextsAsUtf8InTheCLocaleAndInAUtf8One) {
  struct Case {
    const char* what;
    LocaleEnvironment environment;
  };
  LocaleEnvironment langC;
  langC.lang = "C";
  LocaleEnvironment langUtf8;
  langUtf8.lang = "C.UTF-8";
  LocaleEnvironment emptyLcAll;  // an empty variable counts as unset
  emptyLcAll.lcAll = "";
  emptyLcAll.lang = "POSIX";
  const Case cases[] = {
      {"no locale variable set", {}},
      {"LC_ALL=C", lcAll("C")},
      {"LC_ALL=POSIX", lcAll("POSIX")},
      {"LANG=C", langC},
      {"LC_ALL= LANG=POSIX", emptyLcAll},
      {"LC_ALL=C.UTF-8", lcAll("C.UTF-8")},
      {"LANG=C.UTF-8", langUtf8},
      // No such locale: the program stays in the C locale.
      {"LC_ALL=xx_XX.UTF-8", lcAll("xx_XX.UTF-8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalRun cut = runOnTerminal({image()}, work, c.environment);
    EXPECT_EQ(cut.status, 0);
    int cuttingLines = 0;
    EXPECT_EQ(withoutCuttingLines(cut.terminal, &cuttingLines), allRecognised(true));
    EXPECT_EQ(cuttingLines, 39);

    const TerminalRun failed = runOnTerminal({scratch.file("missing.d88")}, work, c.environment);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.terminal, kOpenFailedUtf8);
  }
}

// Japanese locales built for the test: the C library's own are seldom installed.
class JapaneseLocaleTest : public ConsoleTerminalTest {
 protected:
  // Builds ja_JP.EUC-JP and ja_JP.SJIS into the scratch folder.
  bool buildLocales() {
    return testing_support::buildJapaneseLocales(
        locales(), {{"ja_JP.EUC-JP", "EUC-JP"}, {"ja_JP.SJIS", "SHIFT_JIS"}});
  }
  fs::path locales() const { return scratch.path() / "locales"; }
};

TEST_F(JapaneseLocaleTest, TheLocaleThatRulesLcCtypeDecides) {
  if (!buildLocales()) {
    GTEST_SKIP() << "the console test in Japanese locales could not build them with localedef "
                    "from the sources in /usr/share/i18n/locales: install the Debian package "
                    "locales";
  }
  struct Case {
    const char* what;
    LocaleEnvironment environment;
    Shown shown;
  };
  auto environment = [this](const char* all, const char* ctype, const char* lang) {
    LocaleEnvironment e;
    e.lcAll = all;
    e.lcCtype = ctype;
    e.lang = lang;
    e.locales = locales().string();
    return e;
  };
  const char* const euc = "ja_JP.EUC-JP";
  const Case cases[] = {
      {"LANG=EUC-JP", environment(nullptr, nullptr, euc), Shown::kEucJp},
      {"LANG=SJIS", environment(nullptr, nullptr, "ja_JP.SJIS"), Shown::kShiftJis},
      {"LC_CTYPE over LANG", environment(nullptr, euc, "C"), Shown::kEucJp},
      {"LC_CTYPE=C over LANG", environment(nullptr, "C", euc), Shown::kUtf8},
      {"LC_ALL over LC_CTYPE", environment(euc, "C", "C"), Shown::kEucJp},
      {"LC_ALL=C over LC_CTYPE and LANG", environment("C", euc, euc), Shown::kUtf8},
      {"an empty LC_ALL counts as unset", environment("", nullptr, euc), Shown::kEucJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalRun cut = runOnTerminal({image()}, work, c.environment);
    EXPECT_EQ(cut.status, 0);
    int cuttingLines = 0;
    EXPECT_EQ(withoutCuttingLines(cut.terminal, &cuttingLines),
              shownAs(c.shown, allRecognised(true), allRecognised(false)));
    EXPECT_EQ(cuttingLines, 39);

    const TerminalRun failed = runOnTerminal({scratch.file("missing.d88")}, work, c.environment);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.terminal, shownAs(c.shown, kOpenFailedUtf8, cutting::kOpenFailedMessage));
  }
}

TEST_F(ConsoleTerminalTest, EachStreamIsConvertedOnlyWhenItIsATerminal) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const TerminalRun run = runOnTerminal({scratch.file("missing.d88")}, work, lcAll(locale), true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.terminal, "");
    EXPECT_EQ(run.piped, cutting::kOpenFailedMessage);
  }
}

TEST(ConvertShiftJis, GivesTheTextInTheCharacterSetNamed) {
  std::string out;
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(cli::convertShiftJis(diskset::kDiskLabels[row].message, "UTF-8", &out));
    EXPECT_EQ(out, kRecognisedUtf8[row]);
  }
  ASSERT_TRUE(cli::convertShiftJis(cutting::kOpenFailedMessage, "UTF-8", &out));
  EXPECT_EQ(out, kOpenFailedUtf8);
  // EUC-JP: the katakana of "file" are A5 D5, A5 A1, A5 A4, A5 EB.
  ASSERT_TRUE(cli::convertShiftJis(cutting::kOpenFailedMessage, "EUC-JP", &out));
  EXPECT_EQ(out.substr(0, 8), "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB");
  // A stateful encoding is shifted back to ASCII before the full stop.
  ASSERT_TRUE(cli::convertShiftJis(cutting::kOpenFailedMessage, "ISO-2022-JP", &out));
  EXPECT_EQ(out.substr(0, 3), "\x1B$B");
  EXPECT_EQ(out.substr(out.size() - 5), "\x1B(B.\n");
}

TEST(ConvertShiftJis, FailsWithNothingWhenTheTextHasNoFormThere) {
  struct Case {
    const char* what;
    std::string text;
    const char* charset;
  };
  const Case cases[] = {
      {"ASCII", cutting::kOpenFailedMessage, "ANSI_X3.4-1968"},
      {"Latin-1", diskset::kDiskLabels[0].message, "ISO-8859-1"},
      {"an unknown character set", cutting::kOpenFailedMessage, "NO-SUCH-CHARSET"},
      {"a lone lead byte", "Disk \x83", "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "left over";
    EXPECT_FALSE(cli::convertShiftJis(c.text, c.charset, &out));
    EXPECT_EQ(out, "");
  }
}

TEST(WriteShiftJis, IntoAFileWritesTheBytesAsTheyAre) {
  ScopedTempDir scratch;
  const std::string path = scratch.file("out.txt");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(cli::writeShiftJis(file, diskset::kDiskLabels[1].message));
  std::fclose(file);
  EXPECT_EQ(testing_support::readText(path), diskset::kDiskLabels[1].message);
}

}  // namespace
