// `telefiler export [--format csv|vcard|vcard3] [--output FILE] [--bom]`: every card, in card
// order, as CSV or vCards in UTF-8.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `export`.
struct ExportOptions {
  std::string format;                 // "csv" (also when empty), "vcard" or "vcard3"
  std::optional<std::string> output;  // the file to replace; standard output when not given
  bool bom = false;                   // a UTF-8 byte-order mark first
};

// Writes the cards to standard output or, with --output, to FILE through a temporary file beside
// it that is renamed over it, so a failed export never leaves half a file. Only reads tfc1.
int RunExport(const ExportOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
