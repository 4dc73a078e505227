// `telefiler called [--back DAYS | --back-on DD/MM/YY | --keep-back] [--date DD/MM/YY]
// [--wait SECONDS] CARD`: a card rung, its Last Phoned set to the day of the call and its Phone
// Back to the day to ring again.
#pragma once

#include <optional>
#include <string>

#include "commands/arguments.h"

namespace tf {

// The options of `called`: at most one of back, backOn and keepBack.
struct CalledOptions {
  std::optional<std::string> back;    // DAYS after the day called
  std::optional<std::string> backOn;  // "DD/MM/YY"
  bool keepBack = false;              // the phone-back date stays as it is
  std::optional<std::string> date;    // the day called, "DD/MM/YY"; today when not given
  std::optional<std::string> wait;    // SECONDS to wait for tfc1's lock; 10 when not given
};

// Finds the one card that CARD names (digits: its number; any other text: the one card that holds
// it, as find matches), sets its Last Phoned to the day called and its Phone Back as the options
// say (cleared when none does), writes it back in place under tfc1's lock and prints its line as
// due prints it. Exit status 0; 1 when CARD names no card or several, for a file error and when
// the screen or another command holds tfc1 for longer than --wait; 2 for a usage error.
int RunCalled(const CalledOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
