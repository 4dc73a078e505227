// The command-line parser and the help, over a table of commands of the test's own: a command
// added to the table is parsed, listed and answered with no other change.

#include "commands/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "commands/command_line.h"

namespace tf {
namespace {

// The defaults matter: a case that expects `{}` expects an empty format and all == false. Cases
// also fill this by position, so `{"vcard", true}` relies on format being declared before all.
struct TestExportOptions {
  std::string format;
  bool all = false;
};
// An empty struct still gives the find command a type of its own, which is what lets a foreign
// option binding be told apart from a right one.
struct TestFindOptions {};

int RunNothing(const TestExportOptions&, const Operands&, CommandIo&) { return kExitDone; }

// There is no return statement, so the function relies on throwFileError leaving by an exception.
// The three arguments come back in the one-line message checked at the end of the file: EIO
// becomes the closing text, after the file name and the activity.
int RunFailingRead(const TestFindOptions&, const Operands&, CommandIo&) {
  throwFileError(EIO, "tfc1", "reading card 3");
}

// Each entry names its target field as a template argument, so the option carries the struct it
// belongs to. The order here is the order in the help, where --format is expected before --all.
constexpr OptionSpec kExportOptions[] = {
    valueOption<&TestExportOptions::format>("format", 'f', "FORMAT", "csv or vcard"),
    flagOption<&TestExportOptions::all>("all", 'a', "every card"),
};

// The operand limits drive the usage errors: with a maximum of 1, `export a b` is refused at 'b',
// and with a minimum of 1, a bare `find` reports its operandName as missing. A maximum of -1 means
// no upper limit, so `find a -- --b c` is accepted with three operands. Later tests take entry 0
// to be export, so keep it first.
constexpr CommandSpec kTestCommands[] = {
    {.name = "export",
     .summary = "write the cards out",
     .usage = "[-f FORMAT] [FILE]",
     .help = "Writes the cards.\n",
     .options = kExportOptions,
     .minOperands = 0,
     .maxOperands = 1,
     .operandName = "FILE",
     .run = commandRun<RunNothing>()},
    {.name = "find",
     .summary = "find cards",
     .usage = "TEXT...",
     .help = "Finds.\n",
     .options = {},
     .minOperands = 1,
     .maxOperands = -1,
     .operandName = "TEXT",
     .run = commandRun<RunFailingRead>()},
};

// This runs while compiling, so an entry whose options belong to another struct stops the build
// instead of failing a test. The find entry has no options and passes with nothing to check.
static_assert(std::all_of(std::begin(kTestCommands), std::end(kTestCommands), optionsBound));
// This flag writes to a field of TestExportOptions, while the command below runs with
// TestFindOptions. That mismatch is the whole point of the pair.
constexpr OptionSpec kForeignOptions[] = {flagOption<&TestExportOptions::all>("all", 'a', "every card")};
// Kept out of kTestCommands, because the static_assert over that table would then refuse to
// compile. The test calls optionsBound on it at run time instead.
constexpr CommandSpec kForeignCommand = {.name = "find",
                                         .summary = "",
                                         .usage = "",
                                         .help = "",
                                         .options = kForeignOptions,
                                         .run = commandRun<RunFailingRead>()};

// The word list is gone once this returns, but callers pass views of string literals, whose
// characters live on. The table is a namespace-scope constant, so the `command` pointer in the
// result stays valid too.
CommandLine Parse(std::vector<std::string_view> words) { return parseCommandLine(words, kTestCommands); }

using Action = CommandLine::Action;

// The less obvious rows fix the order of decisions. In `-af vcard` the flag is taken first, then f
// claims the next word. In `-f --all` the value is taken literally, so all stays false. A repeated
// option keeps its last value. `--help` wins over an unknown option that follows it, and `--help
// frob` does not complain about the unknown command.
TEST(ParseCommandLine, ReadsOptionsAndOperandsInEveryUsualForm) {
  struct {
    std::vector<std::string_view> words;
    Action action;
    std::string command;
    std::string directory;
    TestExportOptions options;
    // Operands are compared after parsing, so a `--` that ends the options does not appear here,
    // while a lone `-` does, as an ordinary operand.
    std::vector<std::string> operands;
  } cases[] = {
      {{}, Action::screen, "", "", {}, {}},
      {{"-C", "cards"}, Action::screen, "", "cards", {}, {}},
      {{"-Ccards"}, Action::screen, "", "cards", {}, {}},
      {{"--directory=cards", "export"}, Action::command, "export", "cards", {}, {}},
      {{"--", "export"}, Action::command, "export", "", {}, {}},
      {{"export", "-f", "csv", "out"}, Action::command, "export", "", {"csv"}, {"out"}},
      {{"export", "out", "--format=csv"}, Action::command, "export", "", {"csv"}, {"out"}},
      {{"export", "--format", "csv"}, Action::command, "export", "", {"csv"}, {}},
      {{"export", "-fcsv"}, Action::command, "export", "", {"csv"}, {}},
      {{"export", "-af", "vcard"}, Action::command, "export", "", {"vcard", true}, {}},
      {{"export", "-f", "a", "--format", "b"}, Action::command, "export", "", {"b"}, {}},
      {{"export", "-"}, Action::command, "export", "", {}, {"-"}},
      {{"export", "--", "-f"}, Action::command, "export", "", {}, {"-f"}},
      {{"export", "-f", "--all"}, Action::command, "export", "", {"--all"}, {}},
      {{"find", "a", "--", "--b", "c"}, Action::command, "find", "", {}, {"a", "--b", "c"}},
      {{"export", "--help", "--frob"}, Action::help, "export", "", {}, {}},
      {{"find", "-h"}, Action::help, "find", "", {}, {}},
      {{"--help", "frob"}, Action::help, "", "", {}, {}},
      {{"-h"}, Action::help, "", "", {}, {}},
      {{"-C", "cards", "--version"}, Action::version, "", "", {}, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view word : c.words) shown += std::string(word) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = Parse(c.words);
    EXPECT_EQ(line.action, c.action) << line.problem;
    // The pointer is null when no command was named, as with an empty command line or a plain
    // `-h`; those rows expect an empty name.
    EXPECT_EQ(line.command != nullptr ? std::string(line.command->name) : "", c.command);
    // For help and version the directory is left unchecked: the row `-C cards --version` gives an
    // empty directory in the table although one was on the command line.
    if (c.action == Action::screen || c.action == Action::command) {
      EXPECT_EQ(line.directory, c.directory);
    }
    // Bound for every row, also those for find or with no command at all. Such rows expect the
    // defaults, so this must work on arguments that hold no export option.
    const TestExportOptions bound = boundOptions<TestExportOptions>(line.arguments);
    EXPECT_EQ(bound.format, c.options.format);
    EXPECT_EQ(bound.all, c.options.all);
    EXPECT_EQ(line.arguments.operands, c.operands);
  }
}

// The prefix and the help hint follow how far parsing got: an error before a command is known says
// `telefiler`, a later one says `telefiler export` and points to that command's help. In `-az` the
// valid a is accepted and only '-z' is named, not the whole word.
TEST(ParseCommandLine, NamesEachUsageError) {
  struct {
    std::vector<std::string_view> words;
    std::string line;
  } cases[] = {
      {{"frob"}, "telefiler: unknown command 'frob'; see 'telefiler --help'"},
      {{"-C", "cards", "frob"}, "telefiler: unknown command 'frob'; see 'telefiler --help'"},
      {{"--frob"}, "telefiler: unknown option '--frob'; see 'telefiler --help'"},
      {{"-C"}, "telefiler: option '-C' needs a value (DIR); see 'telefiler --help'"},
      {{"-C", ""}, "telefiler: option '-C' needs a directory; see 'telefiler --help'"},
      {{"export", "--frob"}, "telefiler export: unknown option '--frob'; see 'telefiler export --help'"},
      {{"export", "-az"}, "telefiler export: unknown option '-z'; see 'telefiler export --help'"},
      {{"export", "a", "b"}, "telefiler export: unexpected argument 'b'; see 'telefiler export --help'"},
      {{"export", "--all=yes"},
       "telefiler export: option '--all' takes no value; see 'telefiler export --help'"},
      {{"export", "--format"},
       "telefiler export: option '--format' needs a value (FORMAT); see 'telefiler export --help'"},
      {{"find"}, "telefiler find: missing TEXT; see 'telefiler find --help'"},
      {{"find", "--"}, "telefiler find: missing TEXT; see 'telefiler find --help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLine line = Parse(c.words);
    // An assertion, because answering a line that parsed as a command would run that command
    // instead of printing a problem.
    ASSERT_EQ(line.action, Action::usageError);
    std::istringstream in;
    std::ostringstream out, err;
    CommandIo io{in, out, err};
    EXPECT_EQ(answerCommandLine(line, kTestCommands, io), kExitUsage);
    EXPECT_EQ(err.str(), c.line + "\n");
    // Usage errors go to the error stream alone, so redirected output stays empty.
    EXPECT_EQ(out.str(), "");
  }
}

// The check the command table makes of each entry when it compiles: an option bound to a field of
// another command's struct is refused.
TEST(ParseCommandLine, AnOptionBoundToAnotherCommandsStructIsRefused) {
  // The matching entry is checked as well, so that a check that refused everything would not pass.
  EXPECT_TRUE(optionsBound(kTestCommands[0]));
  EXPECT_FALSE(optionsBound(kForeignCommand));
}

TEST(CommandHelp, ListsEveryCommandOfTheTableWithItsOptions) {
  const std::string help = programHelp(kTestCommands);
  // The padding is part of what is looked for: descriptions start 21 characters after the option's
  // first dash, which is `-f, --format FORMAT` (19) plus two spaces. A longer option in the table
  // would shift the others too.
  for (const char* shown :
       {"telefiler export [-f FORMAT] [FILE]", "write the cards out", "-f, --format FORMAT  csv or vcard",
        "-a, --all            every card", "telefiler find TEXT...", "find cards"}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
  }
  // Compared whole, so blank lines and order count. The closing -h line is not in kExportOptions;
  // the help adds it itself.
  EXPECT_EQ(commandHelp(kTestCommands[0]),
            "Usage: telefiler export [-f FORMAT] [FILE]\n"
            "\n"
            "Writes the cards.\n"
            "\n"
            "Options:\n"
            "  -f, --format FORMAT  csv or vcard\n"
            "  -a, --all            every card\n"
            "  -h, --help           show this help\n");
}

TEST(AnswerCommandLine, AFileErrorInACommandIsOneLineAndStatusOne) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err};
  // One operand satisfies find's minimum, so the command really runs and throws. The exception
  // must be caught inside answerCommandLine and turned into the status and the line below.
  EXPECT_EQ(answerCommandLine(Parse({"find", "x"}), kTestCommands, io), kExitFailed);
  EXPECT_EQ(err.str(), "telefiler: tfc1: reading card 3: Device I/O error\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tf
