/*
 * Turns a parsed command line into output and an exit status. answerCommandLine chooses by the
 * line's action: help and version go to io.out, usage errors to reportUsageError, and a command to
 * runTableCommand, which calls the function its table entry carries and turns the failures it
 * catches into one line on io.err. The help texts are put together from those same entries, so a
 * new command shows up in them without a change here.
 */
#include "commands/command_line.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "cards/card_lock.h"
#include "commands/version.h"

namespace tf {

namespace {

constexpr const char* kProgramUsage =
    "Usage: telefiler [-C DIR] [COMMAND [ARGS]]\n"
    "       telefiler --help | --version\n"
    "\n"
    "With no command, Telefiler shows its card index on an 80 x 25 screen, worked from the\n"
    "keyboard. The cards are kept in the file tfc1 in the current directory, records of 294\n"
    "bytes with no header; the screen creates it empty when it is missing. The commands below\n"
    "read the same file without a terminal; a command that only reads never creates it.\n"
    "\n"
    "Keys at the menu prompt (a letter, then Enter): A add cards, F find cards by the first\n"
    "letter of the company and alter one, D delete cards, T the cards to phone back today,\n"
    "V view all cards, I information, Esc quit. In a field: Enter goes on, Up goes back,\n"
    "Esc asks whether to abandon.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR  work in DIR as if started there (the screen and every command)\n"
    "  -h, --help               show this help\n"
    "  --version                show the version\n";

constexpr const char* kProgramEnd =
    "\n"
    "Exit status: 0 done, 1 a file error or nothing found, 2 a usage error.\n"
    "'telefiler COMMAND --help' shows the help of one command.\n";

// An option as the help names it: "-C DIR, --directory DIR".
std::string optionName(const OptionSpec& option) {
  // A short name of 0 means the option has none. The value's name follows the long form alone:
  // 'o', output and FILE give "-o, --output FILE".
  std::string name = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "";
  name += "--" + std::string(option.longName);
  if (option.takesValue) name += " " + std::string(option.valueName);
  return name;
}

// Lines of "  NAME  help", the help texts in one column.
std::string optionLines(std::span<const OptionSpec> options, std::size_t indent) {
  // The widest name is found first, so width - name.size() below cannot wrap round. With a widest
  // name of 25 characters, "--bom" (5) is followed by 22 blanks.
  std::size_t width = 0;
  for (const OptionSpec& option : options) width = std::max(width, optionName(option).size());
  std::string lines;
  for (const OptionSpec& option : options) {
    const std::string name = optionName(option);
    lines += std::string(indent, ' ') + name + std::string(width - name.size() + 2, ' ') +
             std::string(option.help) + "\n";
  }
  return lines;
}

// "telefiler due [--date DD/MM/YY]".
std::string usageLine(const CommandSpec& command) {
  std::string line = "telefiler " + std::string(command.name);
  if (!command.usage.empty()) line += " " + std::string(command.usage);
  return line;
}

// "telefiler 1.2": the version CMake's project() gives.
int printVersion(CommandIo& io) {
  io.out << "telefiler " << kTelefilerVersion << '\n';
  return kExitDone;
}

// Runs the command; a file error on the way ends it with its one line.
int runTableCommand(const CommandLine& line, CommandIo& io) {
  // Handlers are tried in order, so a busy card file gets its own wording before the general file
  // error is considered. Exceptions of other types pass on to the caller.
  try {
    return line.command->run.call(line.arguments, io);
  } catch (const CardFileBusy& busy) {
    // Said as the command's own problem, its help naming --wait: the user may wait longer.
    io.err << usageErrorLine(line.command->name, busy.what()) << '\n';
    return kExitFailed;
  } catch (const FileError& error) {
    return reportFileError(io, error);
  } catch (const std::bad_alloc&) {
    // The files it was writing are removed on the way out; tfc1 was never written.
    io.err << "telefiler: out of memory\n";
    return kExitFailed;
  }
}

}  // namespace

std::string programHelp(std::span<const CommandSpec> commands) {
  std::string help = kProgramUsage;
  help += "\nCommands:\n";
  for (const CommandSpec& command : commands) {
    help += "  " + usageLine(command) + "\n";
    help += "      " + std::string(command.summary) + "\n";
    // --help is not listed under each command here; commandHelp adds it for its own listing.
    help += optionLines(command.options, 6);
  }
  return help + kProgramEnd;
}

std::string commandHelp(const CommandSpec& command) {
  // A copy, since the table's options are constant; --help joins it before the column width is
  // measured.
  std::vector<OptionSpec> options(command.options.begin(), command.options.end());
  options.push_back(kHelpOption);
  return "Usage: " + usageLine(command) + "\n\n" + std::string(command.help) + "\nOptions:\n" +
         optionLines(options, 2);
}

int answerCommandLine(const CommandLine& line, std::span<const CommandSpec> commands, CommandIo& io) {
  switch (line.action) {
    case CommandLine::Action::help:
      io.out << (line.command != nullptr ? commandHelp(*line.command) : programHelp(commands));
      return kExitDone;
    case CommandLine::Action::version:
      return printVersion(io);
    case CommandLine::Action::usageError:
      return reportUsageError(io, line.command != nullptr ? line.command->name : "", line.problem);
    case CommandLine::Action::command:
      // The action must come with a command set: runTableCommand uses the pointer without a test.
      return runTableCommand(line, io);
    case CommandLine::Action::screen:
      // The screen is not run here; this action ends in the usage error below.
      break;
  }
  return reportUsageError(io, "", "no command given");
}

int reportFileError(CommandIo& io, const FileError& error) {
  // An empty detail leaves out its colon too, so the message follows "telefiler: " directly.
  io.err << "telefiler: " << (error.detail().empty() ? "" : error.detail() + ": ") << error.what() << '\n';
  return kExitFailed;
}

}  // namespace tf
