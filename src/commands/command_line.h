// What the program does with a command line other than the screen: help, version, usage errors and
// the commands of the table.
#pragma once

#include <span>
#include <string>

#include "cards/record_file.h"
#include "commands/arguments.h"

namespace tf {

// `telefiler --help`: usage, the card file, the screen's keys and every command of the table with
// its options.
std::string programHelp(std::span<const CommandSpec> commands);
// `telefiler NAME --help`.
std::string commandHelp(const CommandSpec& command);

// Answers a parsed command line that is not the screen: prints the help, the version or the usage
// error, or runs the command in io.directory. Gives the exit status.
int answerCommandLine(const CommandLine& line, std::span<const CommandSpec> commands, CommandIo& io);

// Prints the one line of a file error, "telefiler: tfc1: reading card 3: Device I/O error", and
// gives the exit status of a file error.
int reportFileError(CommandIo& io, const FileError& error);

}  // namespace tf
