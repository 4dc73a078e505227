// The table of the program's commands: what `telefiler COMMAND` can name.
#pragma once

#include <span>

#include "commands/arguments.h"

namespace tf {

// Every command, in the order `telefiler --help` lists them.
std::span<const CommandSpec> commandTable();

}  // namespace tf
