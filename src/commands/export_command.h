// `telefiler export [--format csv|vcard|vcard3] [--output FILE] [--bom]`: every card, in card
// order, as CSV or vCards in UTF-8.
#pragma once

#include "commands/arguments.h"

namespace tf {

// Writes the cards to standard output or, with --output, to FILE through a temporary file beside
// it that is renamed over it, so a failed export never leaves half a file. Only reads tfc1.
int RunExport(const Arguments& arguments, CommandIo& io);

}  // namespace tf
