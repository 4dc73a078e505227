#include "commands/due_command.h"

#include <ostream>

#include "commands/card_output.h"
#include "interchange/card_texts.h"

namespace tf {

namespace {

// Only the ten digits: a date typed with blanks or points names no day.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the two digits at `at`.
int TwoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

std::optional<DateValue> ParseDayMonthYear(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  for (const std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!IsDigit(text[at])) return std::nullopt;
  }
  if (!IsPossibleDay(TwoDigits(text, 0), TwoDigits(text, 3))) return std::nullopt;
  return DateOf(text.substr(0, 2), text.substr(3, 2), text.substr(6, 2));
}

int RunDue(const Arguments& arguments, CommandIo& io) {
  const std::string date = arguments.has("date") ? arguments.value("date") : io.today;
  const std::optional<DateValue> day = ParseDayMonthYear(date);
  if (!day) return ReportUsageError(io, "due", "--date '" + date + "' is not a possible day (DD/MM/YY)");
  std::optional<CardReader> reader = OpenCardFileForReading(io);
  if (!reader) return kExitFailed;
  CardRecord card;
  while (reader->next(card)) {
    if (IsDue(card, *day)) PrintCardLine(io.out, dateText(card, Field::phoneBackDay), card);
  }
  return kExitDone;
}

}  // namespace tf
