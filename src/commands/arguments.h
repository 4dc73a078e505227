// The command line: the tables a command is described by, and the parser that reads the words of
// the command line against them. Each option is bound to a field of its command's own options
// struct, as git's parse-options binds an option to a variable, so an option misnamed in code
// does not compile.
//
// Adding a command takes two steps, nothing else:
//   1. in a file of its own under src/commands/, a struct of its options with a field for each
//      (`struct ExportOptions { std::string format; bool bom = false; };`) and a run function that
//      takes them with the operands and returns the exit status
//      (`int RunExport(const ExportOptions&, const Operands&, CommandIo&)`);
//   2. one entry in the table kCommands in src/commands/command_table.cpp: its name, a one-line
//      summary, its usage line, its help text, its options (flagOption<&ExportOptions::bom>(...),
//      valueOption<&ExportOptions::format>(...)), how many operands it takes and
//      commandRun<RunExport>().
// The parser, `telefiler --help`, `telefiler NAME --help` and the usage errors all come from that
// entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "os/system_calls.h"
#include "text/calendar_date.h"

namespace tf {

// The exit statuses every command keeps to.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file error, or nothing found where the command says so
inline constexpr int kExitUsage = 2;

// Which options struct a field belongs to: the address of kOptionsType for its type.
struct OptionsType {
  const char* unused = nullptr;
};
template <typename Options>
inline constexpr OptionsType kOptionsType{};

// One option of a command: "--date DD/MM/YY" has the long name "date", no short name and takes a
// value called "DD/MM/YY", which goes into the field it is bound to.
struct OptionSpec {
  std::string_view longName;  // every option has one
  char shortName = 0;         // 0: none
  bool takesValue = false;
  std::string_view valueName{};  // shown in the help: "DD/MM/YY"
  std::string_view help{};       // one line
  // Sets the bound field of an options struct of the type `optionsType` names; none for --help.
  void (*set)(void* options, std::string_view value) = nullptr;
  const void* optionsType = nullptr;
};

// The struct and type of a field that an option is bound to.
template <typename>
struct BoundField;
template <typename Options, typename Type>
struct BoundField<Type Options::*> {
  using options = Options;
  using type = Type;
};

// An option without a value that sets its bool field.
template <auto field>
constexpr OptionSpec flagOption(std::string_view longName, char shortName, std::string_view help) {
  using Bound = BoundField<decltype(field)>;
  static_assert(std::is_same_v<typename Bound::type, bool>, "a flag is bound to a bool");
  return {
      longName,
      shortName,
      false,
      {},
      help,
      [](void* options, std::string_view) { static_cast<typename Bound::options*>(options)->*field = true; },
      &kOptionsType<typename Bound::options>};
}

// An option with a value that goes into its std::string (or std::optional<std::string>) field; an
// option given twice keeps the last value. Bound to a std::vector<std::string>, it keeps every
// value in the order given.
template <auto field>
constexpr OptionSpec valueOption(std::string_view longName, char shortName, std::string_view valueName,
                                 std::string_view help) {
  using Bound = BoundField<decltype(field)>;
  using Type = typename Bound::type;
  constexpr bool kList = std::is_same_v<Type, std::vector<std::string>>;
  static_assert(
      std::is_same_v<Type, std::string> || std::is_same_v<Type, std::optional<std::string>> || kList,
      "a value is bound to a std::string, a std::optional<std::string> or a std::vector<std::string>");
  return {longName,
          shortName,
          true,
          valueName,
          help,
          [](void* options, std::string_view value) {
            auto& bound = static_cast<typename Bound::options*>(options)->*field;
            if constexpr (kList) {
              bound.emplace_back(value);
            } else {
              bound = std::string(value);
            }
          },
          &kOptionsType<typename Bound::options>};
}

// Every command answers --help and -h without listing them in its table entry.
inline constexpr OptionSpec kHelpOption = {"help", 'h', false, "", "show this help"};

using Operands = std::vector<std::string>;

// What the parser found for one command: the options given, in order, each with its value ("" for
// a flag), and the operands in order.
struct Arguments {
  std::vector<std::pair<const OptionSpec*, std::string>> given;
  Operands operands;

  // Whether this option was given.
  bool has(const OptionSpec& option) const;
};

// The options struct of a command with every option given set in it, the last one winning.
template <typename Options>
Options boundOptions(const Arguments& arguments) {
  Options options{};
  for (const auto& [option, value] : arguments.given) {
    if (option->set != nullptr && option->optionsType == &kOptionsType<Options>) option->set(&options, value);
  }
  return options;
}

// What a command may touch: its standard streams, the directory that holds the card file, the
// date the command runs on and the system calls its files are written and read through. The
// program passes its own; tests pass string streams and the seam's fake.
struct CommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::filesystem::path directory = ".";
  CalendarDate today{};  // the day the command runs on: the system date in the program
  const SystemCalls* systemCalls = &realSystemCalls();
};

using RunCommand = int (*)(const Arguments& arguments, CommandIo& io);

// A command's run function with the options struct its options are bound to filled in first.
struct CommandRun {
  RunCommand call = nullptr;
  const void* optionsType = nullptr;  // kOptionsType of its options struct
};

template <typename>
struct RunOptions;
template <typename Options>
struct RunOptions<int (*)(const Options&, const Operands&, CommandIo&)> {
  using type = Options;
};

// The table's form of a command's run function `int Run(const Options&, const Operands&, CommandIo&)`.
template <auto run>
constexpr CommandRun commandRun() {
  using Options = typename RunOptions<decltype(run)>::type;
  return {[](const Arguments& arguments, CommandIo& io) {
            return run(boundOptions<Options>(arguments), arguments.operands, io);
          },
          &kOptionsType<Options>};
}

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
  CommandRun run{};
};

// True when every option of the command is bound to a field of the struct its run function takes:
// the table checks each entry with it when it compiles.
constexpr bool optionsBound(const CommandSpec& command) {
  for (const OptionSpec& option : command.options) {
    if (option.optionsType != command.run.optionsType) return false;
  }
  return true;
}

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
CommandLine parseCommandLine(std::span<const std::string_view> words, std::span<const CommandSpec> commands);

// The one line a usage error prints: "telefiler: unknown command 'frob'; see 'telefiler --help'",
// or "telefiler due: ...; see 'telefiler due --help'" for a problem inside a named command.
std::string usageErrorLine(std::string_view commandName, std::string_view problem);

// Prints the usage error line on the command's standard error and gives the usage exit status.
int reportUsageError(CommandIo& io, std::string_view commandName, std::string_view problem);

}  // namespace tf
