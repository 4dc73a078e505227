// The shell completion of the program for bash and zsh, written from the command table, so that
// it names every command and option the parser takes and no other.
#pragma once

#include <span>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The bash completion script: commands, options, the values of --format and --prefer, the field
// names of --clear, files for FILE and folders for DIR.
std::string bashCompletion(std::span<const CommandSpec> commands);

// The same as a zsh completion function (#compdef telefiler).
std::string zshCompletion(std::span<const CommandSpec> commands);

}  // namespace tf
