// The dates on a card: the phone-back rule that decides which
// cards are due on a day. The phone-back list of the screen and the `due` command both use it.
#pragma once

#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "text/calendar_date.h"
#include "text/text_ops.h"  // numericValue: an empty part "__" counts 0, "5_" counts 5

namespace tf {

// A card whose phone-back day counts 0 is never due, whatever its month and year.
bool hasPhoneBackDay(const CardRecord& card);

// The due tests, 1 to 3, each on its own: an earlier year; the same year and an earlier month; the
// same year and month and a day not after today. The card's parts count as numericValue counts
// them, and only today's last two digits of the year count: "05" is before "92", and an empty
// month or year counts 0.
inline constexpr int kDueTests = 3;
bool dueTestHolds(int test, const CardRecord& card, const CalendarDate& today);

// Whether the phone-back list shows the card on `today` (an unchanged card passes at most one test).
bool isDue(const CardRecord& card, const CalendarDate& today);

// The two characters of a date part in their stored form, as card entry leaves them: a leading
// zero for a day or month below 10, and "__" for a part whose two characters both count 0.
std::string storedDatePart(std::string part, DatePart which);
// Puts a day into the three parts of a card's date (named by the field of its day) as card entry
// stores them: two digits each, the year's last two, a year 00 as "__".
void setCardDate(CardRecord& card, Field dayField, const CalendarDate& date);
// Empties the three parts of a card's date: "__" each.
void clearCardDate(CardRecord& card, Field dayField);

// A day above 31 or a month above 12 is refused.
bool datePartOutOfRange(std::string_view part, DatePart which);
// The 31st of a month of 30 days or fewer, or the 30th of February: a day that month never has.
// There is no leap-year rule. An empty day or month (0) is no such day.
constexpr bool noSuchDay(double day, double month) {
  const bool shortMonth = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
  return (day > 30 && shortMonth) || (month == 2 && day == 30);
}

// Whether day/month names a day of the calendar: a day from 1 to 31 and a month from 1 to 12, with
// no 31st in a month of 30 days or fewer and no 30th of February. There is no leap-year rule, as
// on the card form.
bool isPossibleDay(int day, int month);

}  // namespace tf
