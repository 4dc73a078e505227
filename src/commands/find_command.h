// `telefiler find [--full] TEXT...`: the cards that hold a text.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `find`.
struct FindOptions {
  bool full = false;                  // every field under its label
  std::optional<std::string> region;  // the home region's calling code, for a number
};

// Prints "NUMBER<TAB>company<TAB>contact<TAB>telephone" for each card that holds the text, in
// card order (--full: every field under its label). Exit status 0, 1 when no card holds it or for
// a file error; 2 when the region is not a country calling code.
int RunFind(const FindOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
