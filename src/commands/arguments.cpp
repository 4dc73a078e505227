#include "commands/arguments.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace tf {

namespace {

// The options that stand before the command (and --help, which every list answers).
struct ProgramOptions {
  std::optional<std::string> directory;
  bool version = false;
};
constexpr OptionSpec kProgramOptions[] = {
    valueOption<&ProgramOptions::directory>("directory", 'C', "DIR", "work in DIR as if started there"),
    flagOption<&ProgramOptions::version>("version", 0, "show the version"),
};

// A word as the error line shows it: 'frob'.
std::string quotedWord(std::string_view word) { return "'" + std::string(word) + "'"; }

// The option of that long name, --help included; nothing when there is none.
const OptionSpec* findLong(std::span<const OptionSpec> options, std::string_view name) {
  if (name == kHelpOption.longName) return &kHelpOption;
  auto found =
      std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.longName == name; });
  return found == options.end() ? nullptr : &*found;
}

// The option of that letter, -h included; nothing when there is none.
const OptionSpec* findShort(std::span<const OptionSpec> options, char name) {
  if (name == kHelpOption.shortName) return &kHelpOption;
  auto found =
      std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.shortName == name; });
  return found == options.end() ? nullptr : &*found;
}

// A word that is an option: it begins with "-" and is more than the "-" that names standard input.
bool isOption(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

// The reader of one option word (and of its value, which may be the next word).
class OptionReader {
 public:
  OptionReader(std::span<const std::string_view> words, std::span<const OptionSpec> options,
               Arguments& arguments)
      : words_(words), options_(options), arguments_(arguments) {}

  // Reads the option at words[i], moving i past the words it used; gives the problem, or "".
  std::string read(std::size_t& i) {
    const std::string_view word = words_[i];
    return word.starts_with("--") ? readLong(i, word.substr(2)) : readShort(i, word.substr(1));
  }

 private:
  // "--name", "--name=value" or "--name value".
  std::string readLong(std::size_t& i, std::string_view body) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* option = findLong(options_, name);
    const std::string shown = "--" + std::string(name);
    if (option == nullptr) return "unknown option " + quotedWord(shown);
    if (!option->takesValue) {
      if (equals != std::string_view::npos) return "option " + quotedWord(shown) + " takes no value";
      arguments_.given.emplace_back(option, "");
      return "";
    }
    if (equals != std::string_view::npos) {
      arguments_.given.emplace_back(option, body.substr(equals + 1));
      return "";
    }
    return takeNextWord(i, *option, shown);
  }

  // "-x", "-xy" (flags together), "-xVALUE" or "-x VALUE".
  std::string readShort(std::size_t& i, std::string_view letters) {
    for (std::size_t j = 0; j < letters.size(); ++j) {
      const OptionSpec* option = findShort(options_, letters[j]);
      const std::string shown = std::string("-") + letters[j];
      if (option == nullptr) return "unknown option " + quotedWord(shown);
      if (!option->takesValue) {
        arguments_.given.emplace_back(option, "");
        continue;
      }
      if (j + 1 < letters.size()) {
        arguments_.given.emplace_back(option, letters.substr(j + 1));
        return "";
      }
      return takeNextWord(i, *option, shown);
    }
    return "";
  }

  // The option's value is the next word, whatever it looks like, as getopt takes it.
  std::string takeNextWord(std::size_t& i, const OptionSpec& option, const std::string& shown) {
    if (i + 1 >= words_.size())
      return "option " + quotedWord(shown) + " needs a value (" + std::string(option.valueName) + ")";
    arguments_.given.emplace_back(&option, words_[++i]);
    return "";
  }

  std::span<const std::string_view> words_;
  std::span<const OptionSpec> options_;
  Arguments& arguments_;
};

// A command line that asks for nothing but the one line naming its problem.
CommandLine usageError(const CommandSpec* command, std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::usageError;
  line.command = command;
  line.problem = std::move(problem);
  return line;
}

// Checks the number of operands against the command's table entry.
std::string operandProblem(const CommandSpec& command, const std::vector<std::string>& operands) {
  const int count = static_cast<int>(operands.size());
  if (count < command.minOperands) return "missing " + std::string(command.operandName);
  if (command.maxOperands >= 0 && count > command.maxOperands) {
    return "unexpected argument " + quotedWord(operands[static_cast<std::size_t>(command.maxOperands)]);
  }
  return "";
}

// Reads a command's own words: options anywhere before "--", the rest operands.
CommandLine parseCommand(const CommandSpec& command, std::span<const std::string_view> words) {
  CommandLine line;
  line.action = CommandLine::Action::command;
  line.command = &command;
  OptionReader reader(words, command.options, line.arguments);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (optionsEnded || !isOption(words[i])) {
      line.arguments.operands.emplace_back(words[i]);
      continue;
    }
    if (words[i] == "--") {
      optionsEnded = true;
      continue;
    }
    if (std::string problem = reader.read(i); !problem.empty()) return usageError(&command, problem);
    if (line.arguments.has(kHelpOption)) {
      line.action = CommandLine::Action::help;
      return line;
    }
  }
  if (std::string problem = operandProblem(command, line.arguments.operands); !problem.empty()) {
    return usageError(&command, problem);
  }
  return line;
}

// The table entry of that name; nothing when there is none.
const CommandSpec* findCommand(std::span<const CommandSpec> commands, std::string_view name) {
  auto found =
      std::find_if(commands.begin(), commands.end(), [&](const CommandSpec& c) { return c.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace

bool Arguments::has(const OptionSpec& option) const {
  return std::any_of(given.begin(), given.end(), [&](const auto& one) { return one.first == &option; });
}

CommandLine parseCommandLine(std::span<const std::string_view> words, std::span<const CommandSpec> commands) {
  Arguments global;
  OptionReader reader(words, kProgramOptions, global);
  std::size_t i = 0;
  for (; i < words.size() && isOption(words[i]); ++i) {
    if (words[i] == "--") {
      ++i;
      break;
    }
    if (std::string problem = reader.read(i); !problem.empty()) return usageError(nullptr, problem);
    const bool help = global.has(kHelpOption);
    if (help || boundOptions<ProgramOptions>(global).version) {
      CommandLine line;
      line.action = help ? CommandLine::Action::help : CommandLine::Action::version;
      return line;
    }
  }
  const std::optional<std::string> directory = boundOptions<ProgramOptions>(global).directory;
  if (directory && directory->empty()) return usageError(nullptr, "option '-C' needs a directory");
  CommandLine line;
  if (i < words.size()) {
    const CommandSpec* command = findCommand(commands, words[i]);
    if (command == nullptr) return usageError(nullptr, "unknown command " + quotedWord(words[i]));
    line = parseCommand(*command, words.subspan(i + 1));
  }
  line.directory = directory.value_or("");
  return line;
}

std::string usageErrorLine(std::string_view commandName, std::string_view problem) {
  const std::string program = commandName.empty() ? "telefiler" : "telefiler " + std::string(commandName);
  return program + ": " + std::string(problem) + "; see '" + program + " --help'";
}

int reportUsageError(CommandIo& io, std::string_view commandName, std::string_view problem) {
  io.err << usageErrorLine(commandName, problem) << '\n';
  return kExitUsage;
}

}  // namespace tf
