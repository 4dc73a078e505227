/*
 * Settles on one day, today's or the one given with --date, then reads the card file once and
 * prints a line for each card due that day. A date that names no possible day ends the run before
 * the card file is opened.
 */
#include "commands/due_command.h"

#include <ostream>

#include "commands/card_output.h"
#include "interchange/card_texts.h"

namespace tf {

namespace {

// Only the ten digits: a date typed with blanks or points names no day.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the two digits at `at`.
int twoDigits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

std::optional<CalendarDate> parseDayMonthYear(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  // The size test above keeps these places, and those twoDigits reads, inside the text.
  for (const std::size_t at : {0, 1, 3, 4, 6, 7}) {
    if (!isDigit(text[at])) return std::nullopt;
  }
  // 31/12/99 passes 31 and 12 here; the year is left out, so 29/02 gets the same answer whatever
  // year follows.
  if (!isPossibleDay(twoDigits(text, 0), twoDigits(text, 3))) return std::nullopt;
  return CalendarDate{twoDigits(text, 0), twoDigits(text, 3), yearOfTwoDigits(twoDigits(text, 6))};
}

int RunDue(const DueOptions& options, const Operands&, CommandIo& io) {
  std::optional<CalendarDate> day = io.today;
  if (options.date) {
    day = parseDayMonthYear(*options.date);
    if (!day)
      return reportUsageError(io, "due", "--date '" + *options.date + "' is not a possible day (DD/MM/YY)");
  }
  std::optional<CardReader> reader = openCardFileForReading(io);
  if (!reader) return kExitFailed;
  CardRecord card;
  while (reader->next(card)) {
    if (isDue(card, *day)) printCardLine(io.out, dateText(card, Field::phoneBackDay), card);
  }
  return kExitDone;
}

}  // namespace tf
