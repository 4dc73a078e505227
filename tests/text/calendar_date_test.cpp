// The calendar date's text as the menu's header shows it, the years that two digits stand for, and
// days counted on the real calendar.
#include "text/calendar_date.h"

#include <gtest/gtest.h>

#include <string>

namespace tf {
namespace {

TEST(CalendarDate, DayMonthYearHasTwoDigitParts) {
  // The year is cut to its last two digits whatever the century: 987 gives 87 and 2105 gives 05.
  const struct {
    CalendarDate date;
    std::string expected;
  } cases[] = {
      {{9, 3, 1992}, "09/03/92"},  {{31, 12, 2024}, "31/12/24"}, {{1, 1, 2000}, "01/01/00"},
      {{29, 2, 2096}, "29/02/96"}, {{10, 11, 987}, "10/11/87"},  {{5, 7, 2105}, "05/07/05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(dayMonthYear(c.date), c.expected);
    // The year's digits start at index 6, after "dd/mm/"; "05" reads as 5.
    EXPECT_EQ(c.date.shortYear(), std::stoi(c.expected.substr(6, 2)));
  }
}

// The turn lies between 68 and 69: 68 gives 2068, but 69 gives 1969.
TEST(CalendarDate, TwoDigitYearsStandForTheYears1969To2068) {
  const struct {
    int twoDigits;
    int year;
  } cases[] = {{69, 1969}, {92, 1992}, {99, 1999}, {0, 2000}, {5, 2005}, {68, 2068}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twoDigits);
    EXPECT_EQ(yearOfTwoDigits(c.twoDigits), c.year);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((CalendarDate{1, 1, c.year}.shortYear()), c.twoDigits);
  }
}

// 366 days from 1 March 2023 reach 1 March 2024 because 29 February 2024 lies between. The step
// from 2068 to 2069 shows that the full year is counted, not its two digits, which would lead back
// to 1969.
TEST(CalendarDate, DaysAfterCrossMonthEndsLeapYearsAndTheTurnOfAYear) {
  const struct {
    CalendarDate from;
    int days;
    CalendarDate expected;
  } cases[] = {
      {{15, 6, 1992}, 0, {15, 6, 1992}},  {{30, 4, 1992}, 1, {1, 5, 1992}},
      {{31, 1, 2023}, 28, {28, 2, 2023}}, {{28, 2, 2023}, 1, {1, 3, 2023}},
      {{28, 2, 2024}, 1, {29, 2, 2024}},  {{29, 2, 2024}, 1, {1, 3, 2024}},
      {{28, 2, 1900}, 1, {1, 3, 1900}},   {{28, 2, 2000}, 1, {29, 2, 2000}},
      {{31, 12, 1999}, 1, {1, 1, 2000}},  {{20, 12, 2024}, 14, {3, 1, 2025}},
      {{1, 1, 2024}, 366, {1, 1, 2025}},  {{1, 3, 2023}, 366, {1, 3, 2024}},
      {{31, 12, 2068}, 1, {1, 1, 2069}},  {{15, 6, 1992}, 99999, {30, 3, 2266}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(dayMonthYear(c.from) + " + " + std::to_string(c.days));
    EXPECT_EQ(daysAfter(c.from, c.days), c.expected);
  }
}

// A century year is a leap year only when 400 divides it: 2000 is one, 1900 is not.
TEST(CalendarDate, TheTwentyNinthOfFebruaryIsADayOnlyInALeapYear) {
  const struct {
    CalendarDate date;
    bool isDay;
  } cases[] = {
      {{29, 2, 2024}, true},  {{29, 2, 2023}, false}, {{29, 2, 2000}, true},  {{29, 2, 1900}, false},
      {{28, 2, 1993}, true},  {{31, 12, 1999}, true}, {{31, 4, 1992}, false}, {{0, 6, 1992}, false},
      {{15, 0, 1992}, false}, {{32, 1, 1992}, false}, {{1, 13, 1992}, false},
  };
  for (const auto& c : cases) {
    // The full year is added because 2000 and 1900 both show as "29/02/00". dayMonthYear also gets
    // impossible dates here, such as month 13, and must cope with them.
    SCOPED_TRACE(dayMonthYear(c.date) + " of " + std::to_string(c.date.year));
    EXPECT_EQ(isCalendarDay(c.date), c.isDay);
  }
}

}  // namespace
}  // namespace tf
