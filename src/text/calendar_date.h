// A day of the calendar, its "DD/MM/YY" text, and the one reading of the system clock. Today's
// date has this one form in every layer: the terminal device tells it, the menu's header shows it,
// and the phone-back rule compares the cards with it.
#pragma once

#include <string>

namespace tf {

// A day of the calendar: its day of the month, its month and its year with the century.
struct CalendarDate {
  int day = 1;
  int month = 1;
  int year = 2000;

  bool operator==(const CalendarDate&) const = default;
  // The year's last two digits, the only part of a year a card keeps: 1992 is 92, 2005 is 5.
  int shortYear() const { return (year % 100 + 100) % 100; }
};

// "DD/MM/YY", two digits each (the last two of day and month, the year's last two), as the menu's
// header shows the date: 9 March 1992 is "09/03/92".
std::string dayMonthYear(const CalendarDate& date);

// Whether the date is a day of the real calendar: the 29th of February only in a leap year.
bool isCalendarDay(const CalendarDate& date);

// The day that many days after `date` (a day of the calendar), across month ends, leap years and
// the turn of a year.
CalendarDate daysAfter(const CalendarDate& date, int days);

// The year a two-digit year stands for: 69 to 99 are 1969 to 1999, 0 to 68 are 2000 to 2068.
int yearOfTwoDigits(int twoDigits);

// The last day a card's two-digit year can name: a day after it would read back as one of the
// 1900s, and 2100 as an empty year.
inline constexpr CalendarDate kLastTwoDigitDay{31, 12, 2068};

// Whether the date comes after kLastTwoDigitDay.
bool isAfterLastTwoDigitDay(const CalendarDate& date);

// "DD/MM/YYYY", the year whole, for a message about a day a card cannot hold: "01/01/2069".
std::string dayMonthFullYear(const CalendarDate& date);

// Today by the system clock, in local time. The only place the program reads the clock; whatever
// needs another day is given one instead.
CalendarDate clockToday();

}  // namespace tf
