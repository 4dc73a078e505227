// `telefiler who [--name] [--region CC] NUMBER...`: who is calling, from the number a telephone
// shows.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `who`.
struct WhoOptions {
  bool name = false;                  // only the first card's "COMPANY, CONTACT"
  std::optional<std::string> region;  // the home region's calling code
};

// Prints each card whose telephone or fax dials NUMBER (the words joined by one blank) as find
// prints it, in card order; with --name only the first card's company and contact, joined by
// ", " when both are there. Exit status 0; 1 when no card has the number, or for a file error;
// 2 when NUMBER is not a telephone number or the region is not a country calling code.
int RunWho(const WhoOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
