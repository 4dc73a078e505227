/*
 * Writes the bash and zsh completion scripts as text from the command table. bashCompletion and
 * zshCompletion each put a fixed frame round one case per command, built by bashCommandCase and
 * zshCommandCase. What a value or operand is completed with rests on its name in the table alone:
 * completedAs sorts the names, and bashReply and zshAction turn the result into each shell's
 * terms. The texts end up inside shell quotes, so a change to them has to keep the quoting whole.
 */
#include "commands/completion.h"

#include "commands/card_edit_options.h"

namespace tf {

namespace {

// What a value or an operand of this name is completed with.
enum class Completed { nothing, file, folder, words };

// Names are compared whole and in capitals; others, such as CARD, NUMBER or SECONDS, complete with
// nothing unless they hold a bar.
Completed completedAs(std::string_view valueName) {
  if (valueName == "FILE") return Completed::file;
  if (valueName == "DIR" || valueName == "TASKDIR") return Completed::folder;
  if (valueName == "FIELD" || valueName.find('|') != std::string_view::npos) return Completed::words;
  return Completed::nothing;
}

// The words a value may be: "csv|vcard|vcard3" as "csv vcard vcard3"; FIELD as the field options.
std::string valueWords(std::string_view valueName) {
  std::string words;
  if (valueName == "FIELD") {
    for (const OptionSpec& option : kCardFieldOptions)
      words += (words.empty() ? "" : " ") + std::string(option.longName);
    return words;
  }
  for (const char c : valueName) words += c == '|' ? ' ' : c;
  return words;
}

// "-o --output" and "--help -h": every name of the command's options, --help's too.
std::string optionWords(std::span<const OptionSpec> options) {
  std::string words;
  for (const OptionSpec& option : options) {
    if (option.shortName != 0) words += std::string("-") + option.shortName + " ";
    words += "--" + std::string(option.longName) + " ";
  }
  // Each name above ends in a blank, so --help's names can follow directly, also when the command
  // has no options.
  return words + "-h --help";
}

// The bash words that complete a value: a compgen call into COMPREPLY.
std::string bashReply(Completed completed, std::string_view valueName) {
  switch (completed) {
    case Completed::file:
      // The filenames option makes bash treat the replies as paths, with a slash after a folder;
      // the redirection keeps a complaint from compopt off the user's prompt.
      return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Completed::folder:
      return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Completed::words:
      return "COMPREPLY=($(compgen -W \"" + valueWords(valueName) + "\" -- \"$cur\"))";
    case Completed::nothing:
      break;
  }
  return "COMPREPLY=()";
}

// The case of one command in the bash function: its options' values, its options, its operands.
std::string bashCommandCase(const CommandSpec& command) {
  std::string text = "    " + std::string(command.name) + ")\n      case $prev in\n";
  for (const OptionSpec& option : command.options) {
    // The word after a flag is not its value, so a flag gets no case on $prev.
    if (!option.takesValue) continue;
    text += "        ";
    if (option.shortName != 0) text += std::string("-") + option.shortName + "|";
    // The return matters: without it the operand's reply at the end would overwrite COMPREPLY.
    text += "--" + std::string(option.longName) + ") " +
            bashReply(completedAs(option.valueName), option.valueName) + "; return ;;\n";
  }
  text += "      esac\n";
  text += "      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"" + optionWords(command.options) +
          "\" -- \"$cur\")); return; fi\n";
  text += "      " + bashReply(completedAs(command.operandName), command.operandName) + " ;;\n";
  return text;
}

// Text for inside single quotes in zsh: a quote closed, escaped and opened again.
std::string zshQuoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      // Brackets and colons part the fields of an _arguments description, so those within a text
      // need a backslash. "card's" becomes card'\''s by the branch above.
      if (c == '[' || c == ']' || c == ':') out += '\\';
      out += c;
    }
  }
  return out;
}

// The zsh action that completes a value or operand.
std::string zshAction(std::string_view valueName) {
  switch (completedAs(valueName)) {
    case Completed::file:
      return "_files";
    case Completed::folder:
      return "_files -/";
    case Completed::words:
      return "(" + valueWords(valueName) + ")";
    case Completed::nothing:
      break;
  }
  // To _arguments a single blank means that a value is expected but none can be suggested.
  return " ";
}

// One option as _arguments takes it; a value option given more than once (--address) may repeat.
std::string zshOption(const OptionSpec& option, std::string_view name) {
  // The star lets _arguments offer an option again after it has been used. These are matched by
  // name, so renaming either option in the table loses it.
  const bool repeats = option.longName == "address" || option.longName == "clear";
  std::string described =
      "'" + std::string(repeats ? "*" : "") + std::string(name) + "[" + zshQuoted(option.help) + "]";
  if (option.takesValue) described += ":" + zshQuoted(option.valueName) + ":" + zshAction(option.valueName);
  return described + "'";
}

// The _arguments call of one command.
std::string zshCommandCase(const CommandSpec& command) {
  std::string text = "        " + std::string(command.name) + ")\n          _arguments";
  for (const OptionSpec& option : command.options) {
    // Each description carries one name, so an option with a short form is written twice.
    if (option.shortName != 0)
      text += " \\\n            " + zshOption(option, std::string("-") + option.shortName);
    text += " \\\n            " + zshOption(option, "--" + std::string(option.longName));
  }
  // "(- *)" stops further completion once help is asked for. The braces stand outside the quotes
  // so that zsh expands them into one description for each name.
  text += " \\\n            '(- *)'{-h,--help}'[show this help]'";
  if (command.maxOperands != 0) {
    // A star takes any number of operands, "1" just the first: find gives '*:TEXT: ' and sync
    // '1:DIR:_files -/'.
    text += " \\\n            '" + std::string(command.maxOperands < 0 ? "*" : "1") + ":" +
            zshQuoted(command.operandName) + ":" + zshAction(command.operandName) + "'";
  }
  return text + " ;;\n";
}

}  // namespace

std::string bashCompletion(std::span<const CommandSpec> commands) {
  std::string names;
  for (const CommandSpec& command : commands) names += (names.empty() ? "" : " ") + std::string(command.name);
  // The loop looks for the command among the words before the cursor. -C takes two words, so in
  // "telefiler -C dir find" i goes from 1 to 3 and finds "find"; a command still being typed is
  // not counted and is completed from the names.
  std::string text =
      "# bash completion for telefiler, written from its command table\n"
      "_telefiler() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i=1\n"
      "  while ((i < COMP_CWORD)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      -C|--directory) ((i += 2)) ;;\n"
      "      -*) ((i += 1)) ;;\n"
      "      *) command=${COMP_WORDS[i]}; break ;;\n"
      "    esac\n"
      "  done\n"
      "  if [[ -z $command ]]; then\n"
      "    case $prev in\n"
      "      -C|--directory) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); return "
      ";;\n"
      "    esac\n"
      "    if [[ $cur == -* ]]; then\n"
      "      COMPREPLY=($(compgen -W \"-C --directory -h --help --version\" -- \"$cur\"))\n"
      "    else\n"
      "      COMPREPLY=($(compgen -W \"" +
      names +
      "\" -- \"$cur\"))\n"
      "    fi\n"
      "    return\n"
      "  fi\n"
      "  case $command in\n";
  for (const CommandSpec& command : commands) text += bashCommandCase(command);
  text +=
      "  esac\n"
      "}\n"
      "complete -F _telefiler telefiler\n";
  return text;
}

std::string zshCompletion(std::span<const CommandSpec> commands) {
  // The double colon in '*::argument' narrows $words to the remaining arguments, which is why the
  // case on $words[1] sees the command. curcontext is local because _arguments -C changes it.
  std::string text =
      "#compdef telefiler\n"
      "# zsh completion for telefiler, written from its command table\n"
      "_telefiler() {\n"
      "  local curcontext=$curcontext state line\n"
      "  local -a commands\n"
      "  commands=(\n";
  for (const CommandSpec& command : commands)
    text += "    '" + std::string(command.name) + ":" + zshQuoted(command.summary) + "'\n";
  text +=
      "  )\n"
      "  _arguments -C \\\n"
      "    '(-C --directory)'{-C,--directory}'[work in DIR as if started there]:directory:_files -/' \\\n"
      "    '(- *)'{-h,--help}'[show this help]' \\\n"
      "    '(- *)--version[show the version]' \\\n"
      "    '1:command:->command' \\\n"
      "    '*::argument:->argument'\n"
      "  case $state in\n"
      "    command) _describe -t commands 'telefiler command' commands ;;\n"
      "    argument)\n"
      "      case $words[1] in\n";
  for (const CommandSpec& command : commands) text += zshCommandCase(command);
  // The closing call completes at once when zsh first loads the file as the function's body.
  text +=
      "      esac ;;\n"
      "  esac\n"
      "}\n"
      "_telefiler \"$@\"\n";
  return text;
}

}  // namespace tf
