#include "commands/arguments.h"

#include <algorithm>
#include <ostream>

namespace tf {

namespace {

// The options that stand before the command.
constexpr OptionSpec kProgramOptions[] = {
    {"directory", 'C', true, "DIR", "work in DIR as if started there"},
    {"help", 'h', false, "", "show this help"},
    {"version", 0, false, "", "show the version"},
};

// A word as the error line shows it: 'frob'.
std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// The option of that long name, --help included; nothing when there is none.
const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name) {
  if (name == kHelpOption.longName) return &kHelpOption;
  auto found =
      std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.longName == name; });
  return found == options.end() ? nullptr : &*found;
}

// The option of that letter, -h included; nothing when there is none.
const OptionSpec* FindShort(std::span<const OptionSpec> options, char name) {
  if (name == kHelpOption.shortName) return &kHelpOption;
  auto found =
      std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.shortName == name; });
  return found == options.end() ? nullptr : &*found;
}

// A word that is an option: it begins with "-" and is more than the "-" that names standard input.
bool IsOption(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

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
    const OptionSpec* option = FindLong(options_, name);
    const std::string shown = "--" + std::string(name);
    if (option == nullptr) return "unknown option " + Quoted(shown);
    if (!option->takesValue) {
      if (equals != std::string_view::npos) return "option " + Quoted(shown) + " takes no value";
      arguments_.options[std::string(option->longName)] = "";
      return "";
    }
    if (equals != std::string_view::npos) {
      arguments_.options[std::string(option->longName)] = std::string(body.substr(equals + 1));
      return "";
    }
    return takeNextWord(i, *option, shown);
  }

  // "-x", "-xy" (flags together), "-xVALUE" or "-x VALUE".
  std::string readShort(std::size_t& i, std::string_view letters) {
    for (std::size_t j = 0; j < letters.size(); ++j) {
      const OptionSpec* option = FindShort(options_, letters[j]);
      const std::string shown = std::string("-") + letters[j];
      if (option == nullptr) return "unknown option " + Quoted(shown);
      if (!option->takesValue) {
        arguments_.options[std::string(option->longName)] = "";
        continue;
      }
      if (j + 1 < letters.size()) {
        arguments_.options[std::string(option->longName)] = std::string(letters.substr(j + 1));
        return "";
      }
      return takeNextWord(i, *option, shown);
    }
    return "";
  }

  // The option's value is the next word, whatever it looks like, as getopt takes it.
  std::string takeNextWord(std::size_t& i, const OptionSpec& option, const std::string& shown) {
    if (i + 1 >= words_.size())
      return "option " + Quoted(shown) + " needs a value (" + std::string(option.valueName) + ")";
    arguments_.options[std::string(option.longName)] = std::string(words_[++i]);
    return "";
  }

  std::span<const std::string_view> words_;
  std::span<const OptionSpec> options_;
  Arguments& arguments_;
};

// A command line that asks for nothing but the one line naming its problem.
CommandLine UsageError(const CommandSpec* command, std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::usageError;
  line.command = command;
  line.problem = std::move(problem);
  return line;
}

// Checks the number of operands against the command's table entry.
std::string OperandProblem(const CommandSpec& command, const std::vector<std::string>& operands) {
  const int count = static_cast<int>(operands.size());
  if (count < command.minOperands) return "missing " + std::string(command.operandName);
  if (command.maxOperands >= 0 && count > command.maxOperands) {
    return "unexpected argument " + Quoted(operands[static_cast<std::size_t>(command.maxOperands)]);
  }
  return "";
}

// Reads a command's own words: options anywhere before "--", the rest operands.
CommandLine ParseCommand(const CommandSpec& command, std::span<const std::string_view> words) {
  CommandLine line;
  line.action = CommandLine::Action::command;
  line.command = &command;
  OptionReader reader(words, command.options, line.arguments);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (optionsEnded || !IsOption(words[i])) {
      line.arguments.operands.emplace_back(words[i]);
      continue;
    }
    if (words[i] == "--") {
      optionsEnded = true;
      continue;
    }
    if (std::string problem = reader.read(i); !problem.empty()) return UsageError(&command, problem);
    if (line.arguments.has(kHelpOption.longName)) {
      line.action = CommandLine::Action::help;
      return line;
    }
  }
  if (std::string problem = OperandProblem(command, line.arguments.operands); !problem.empty()) {
    return UsageError(&command, problem);
  }
  return line;
}

// The table entry of that name; nothing when there is none.
const CommandSpec* FindCommand(std::span<const CommandSpec> commands, std::string_view name) {
  auto found =
      std::find_if(commands.begin(), commands.end(), [&](const CommandSpec& c) { return c.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

}  // namespace

std::string Arguments::value(std::string_view longName) const {
  auto found = options.find(longName);
  return found == options.end() ? std::string() : found->second;
}

CommandLine ParseCommandLine(std::span<const std::string_view> words, std::span<const CommandSpec> commands) {
  Arguments global;
  OptionReader reader(words, kProgramOptions, global);
  std::size_t i = 0;
  for (; i < words.size() && IsOption(words[i]); ++i) {
    if (words[i] == "--") {
      ++i;
      break;
    }
    if (std::string problem = reader.read(i); !problem.empty()) return UsageError(nullptr, problem);
    if (global.has("help") || global.has("version")) {
      CommandLine line;
      line.action = global.has("help") ? CommandLine::Action::help : CommandLine::Action::version;
      return line;
    }
  }
  if (global.has("directory") && global.value("directory").empty()) {
    return UsageError(nullptr, "option '-C' needs a directory");
  }
  CommandLine line;
  if (i < words.size()) {
    const CommandSpec* command = FindCommand(commands, words[i]);
    if (command == nullptr) return UsageError(nullptr, "unknown command " + Quoted(words[i]));
    line = ParseCommand(*command, words.subspan(i + 1));
  }
  line.directory = global.value("directory");
  return line;
}

std::string UsageErrorLine(std::string_view commandName, std::string_view problem) {
  const std::string program = commandName.empty() ? "telefiler" : "telefiler " + std::string(commandName);
  return program + ": " + std::string(problem) + "; see '" + program + " --help'";
}

int ReportUsageError(CommandIo& io, std::string_view commandName, std::string_view problem) {
  io.err << UsageErrorLine(commandName, problem) << '\n';
  return kExitUsage;
}

}  // namespace tf
