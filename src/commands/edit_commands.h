// `telefiler add`, `set CARD` and `delete CARD`: a card made, altered or removed from the shell,
// under tfc1's lock, as the screen makes, alters and deletes one.
#pragma once

#include "commands/arguments.h"
#include "commands/card_edit_options.h"

namespace tf {

// Appends the card the field options make after the last card (tfc1 made when missing) and
// prints its line as find does. Exit status 0; 1 for a file error or when tfc1 stays in use;
// 2 when no field is given or a value is refused, and then nothing is written.
int RunAdd(const CardEditOptions& options, const Operands& operands, CommandIo& io);

// Alters the fields the options give or clear on the one card CARD names, every other byte of its
// record as it was, and prints its line as find does. Exit status 0; 1 when CARD names no card or
// several, for a file error or when tfc1 stays in use; 2 for a usage error.
int RunSet(const CardEditOptions& options, const Operands& operands, CommandIo& io);

// Removes the one card CARD names by the screen's compaction, the later cards numbered down one,
// and prints its line as find does, then which cards were renumbered. Exit status as for set.
int RunDelete(const CardEditOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
