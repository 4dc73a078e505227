// The command line: the tables a command is described by, and the parser that reads the words of
// the command line against them.
//
// Adding a command takes two steps, nothing else:
//   1. a run function in a file of its own under src/commands/, with the signature of RunCommand
//      below (`int RunExport(const Arguments&, CommandIo&)`), that returns the exit status;
//   2. one entry in the table kCommands in src/commands/command_table.cpp: its name, a one-line
//      summary, its usage line, its help text, its options, how many operands it takes and the run
//      function.
// The parser, `telefiler --help`, `telefiler NAME --help` and the usage errors all come from that
// entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/system_calls.h"

namespace tf {

// The exit statuses every command keeps to.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file error, or nothing found where the command says so
inline constexpr int kExitUsage = 2;

// One option of a command: "--date DD/MM/YY" has the long name "date", no short name and takes a
// value called "DD/MM/YY".
struct OptionSpec {
  std::string_view longName;  // every option has one: Arguments keeps the options by it
  char shortName = 0;         // 0: none
  bool takesValue = false;
  std::string_view valueName{};  // shown in the help: "DD/MM/YY"
  std::string_view help{};       // one line
};

// Every command answers --help and -h without listing them in its table entry.
inline constexpr OptionSpec kHelpOption = {"help", 'h', false, "", "show this help"};

// What the parser found for one command: its options by long name (a flag's value is empty; an
// option given twice keeps the last value) and its operands in order.
struct Arguments {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> operands;

  bool has(std::string_view longName) const { return options.find(longName) != options.end(); }
  // The option's value; empty when it was not given.
  std::string value(std::string_view longName) const;
};

// What a command may touch: its standard streams, the directory that holds the card file, the
// date the command runs on and the system calls its files are written and read through. The
// program passes its own; tests pass string streams and the seam's fake.
struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::filesystem::path directory = ".";
  std::string today{};  // "DD/MM/YY", the system date as the screen's header shows it
  const SystemCalls* systemCalls = &realSystemCalls();
};

using RunCommand = int (*)(const Arguments& arguments, CommandIo& io);

// One command of the table.
struct CommandSpec {
  std::string_view name;
  std::string_view summary;  // one line, for `telefiler --help`
  std::string_view usage;    // what follows "telefiler NAME ": "[--date DD/MM/YY]"
  std::string_view help;     // the paragraph of `telefiler NAME --help`, lines ended by "\n"
  std::span<const OptionSpec> options;
  int minOperands = 0;
  int maxOperands = 0;             // -1: any number
  std::string_view operandName{};  // named in "missing TEXT"
  RunCommand run = nullptr;
};

// What the whole command line asks for.
struct CommandLine {
  enum class Action { screen, help, version, command, usageError };
  Action action = Action::screen;
  std::string directory;                 // -C DIR; empty when not given
  const CommandSpec* command = nullptr;  // the command, for command, and for help and usageError when named
  Arguments arguments;
  std::string problem;  // for usageError: "unknown command 'frob'"
};

// Reads the words after the program's name: [-C DIR] [--help | --version | COMMAND [ARGS]]. A
// command's options may stand before or after its operands; "--" ends them.
CommandLine ParseCommandLine(std::span<const std::string_view> words, std::span<const CommandSpec> commands);

// The one line a usage error prints: "telefiler: unknown command 'frob'; see 'telefiler --help'",
// or "telefiler due: ...; see 'telefiler due --help'" for a problem inside a named command.
std::string UsageErrorLine(std::string_view commandName, std::string_view problem);

// Prints the usage error line on the command's standard error and gives the usage exit status.
int ReportUsageError(CommandIo& io, std::string_view commandName, std::string_view problem);

}  // namespace tf
