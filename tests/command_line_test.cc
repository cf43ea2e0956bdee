// Taking a command line apart: options anywhere, "--" ending them, the standard
// options, and the first unknown option kept for the message.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

cli::CommandLine parse(const Words& args) {
  std::vector<const char*> argv = {"tool"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), {"--sectors", "--all"});
}

TEST(ParseCommandLine, TellsOptionsFromOperandsWhereverTheyStand) {
  struct Case {
    const char* what;
    Words args;
    Words flags;
    Words operands;
    std::string unknown;
    bool help = false;
    bool version = false;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}, ""},
      {"an operand", {"a.d88"}, {}, {"a.d88"}, ""},
      {"a flag before", {"--sectors", "a.d88"}, {"--sectors"}, {"a.d88"}, ""},
      {"a flag after", {"a.d88", "--sectors"}, {"--sectors"}, {"a.d88"}, ""},
      {"flags in the order first given, each once",
       {"--all", "a", "--sectors", "b", "--all"},
       {"--all", "--sectors"},
       {"a", "b"},
       ""},
      {"-- ends the options",
       {"--sectors", "--", "-x", "--help", "--"},
       {"--sectors"},
       {"-x", "--help", "--"},
       ""},
      {"- alone is an operand", {"-", "--sectors"}, {"--sectors"}, {"-"}, ""},
      {"the first unknown option is kept", {"a", "-x", "--sector", "--sectors=1"}, {}, {"a"}, "-x"},
      {"no abbreviation of a long option", {"--sect"}, {}, {}, "--sect"},
      {"no cluster of short options", {"-hx"}, {}, {}, "-hx"},
      {"--help after an operand", {"a", "--help"}, {}, {"a"}, "", true},
      {"-h among unknown options", {"-x", "-h"}, {}, {}, "-x", true},
      {"--version", {"--version", "a"}, {}, {"a"}, "", false, true},
      {"--help and --version", {"--version", "--help"}, {}, {}, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cli::CommandLine line = parse(c.args);
    EXPECT_EQ(line.flags, c.flags);
    EXPECT_EQ(line.operands, c.operands);
    EXPECT_EQ(line.unknownOption, c.unknown);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
  }
}

TEST(ParseCommandLine, HasSaysWhetherAFlagWasGiven) {
  const cli::CommandLine line = parse({"x", "--all"});
  EXPECT_TRUE(line.has("--all"));
  EXPECT_FALSE(line.has("--sectors"));
  EXPECT_FALSE(line.has("x"));
}

}  // namespace
