// `telefiler due [--date DD/MM/YY]`: the cards the phone-back list would show on a day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cards/card_date.h"
#include "commands/arguments.h"

namespace tf {

// The options of `due`.
struct DueOptions {
  std::optional<std::string> date;  // "DD/MM/YY"; today when not given
};

// The day a "DD/MM/YY" names, two digits each (the year as yearOfTwoDigits takes it); nothing when
// it is no possible day.
std::optional<CalendarDate> parseDayMonthYear(std::string_view text);

// Prints, in card order, "DD/MM/YY<TAB>company<TAB>contact<TAB>telephone" for each card due on
// the day; nothing when none is. Exit status 0, or 1 for a file error.
int RunDue(const DueOptions& options, const Operands& operands, CommandIo& io);

}  // namespace tf
