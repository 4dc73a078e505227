// `telefiler import [--check] [--skip-bad] [--charset NAME] [--wait SECONDS] FILE`: the cards of a vCard or
// CSV file appended after the last card.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `import`.
struct ImportOptions {
  bool check = false;                  // report only, write nothing
  bool skipBad = false;                // import the good records even when some are refused
  std::optional<std::string> wait;     // SECONDS to wait for tfc1's lock; 10 when not given
  std::optional<std::string> charset;  // NAME of the set the file is in, any iconv knows
};

// Reads FILE, refuses the records card entry would not take, skips those already on file, and
// appends the rest in one step under the card file's lock; all or nothing unless --skip-bad.
// --check reports the same and writes nothing; both wait for a lock another holds as --wait
// says. Exit status 0 done, 1 a record refused (without --skip-bad), a file error or tfc1 held
// for longer than the wait; 2 a usage error.
int RunImport(const ImportOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
