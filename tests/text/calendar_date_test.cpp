// The calendar date's text as the menu's header shows it, and the years that two digits stand for.
#include "text/calendar_date.h"

#include <gtest/gtest.h>

#include <string>

namespace tf {
namespace {

TEST(CalendarDate, DayMonthYearHasTwoDigitParts) {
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
    EXPECT_EQ(c.date.shortYear(), std::stoi(c.expected.substr(6, 2)));
  }
}

TEST(CalendarDate, TwoDigitYearsStandForTheYears1969To2068) {
  const struct {
    int twoDigits;
    int year;
  } cases[] = {{69, 1969}, {92, 1992}, {99, 1999}, {0, 2000}, {5, 2005}, {68, 2068}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twoDigits);
    EXPECT_EQ(yearOfTwoDigits(c.twoDigits), c.year);
    EXPECT_EQ((CalendarDate{1, 1, c.year}.shortYear()), c.twoDigits);
  }
}

}  // namespace
}  // namespace tf
