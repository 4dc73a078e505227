/*
 * Comparisons and day arithmetic go through the standard library's calendar types, while the texts
 * are printed straight from the fields, so a date that is no real day still prints.
 */
#include "text/calendar_date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tf {

std::string dayMonthYear(const CalendarDate& date) {
  char text[16];
  // Adding 100 between the two remainders keeps a negative number to two digits: -5 gives 95.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (date.day % 100 + 100) % 100,
                (date.month % 100 + 100) % 100, date.shortYear());
  return text;
}

namespace {

// The same day as the standard library's calendar counts it.
std::chrono::year_month_day calendarDay(const CalendarDate& date) {
  return std::chrono::year{date.year} / std::chrono::month{static_cast<unsigned>(date.month)} /
         std::chrono::day{static_cast<unsigned>(date.day)};
}

}  // namespace

bool isCalendarDay(const CalendarDate& date) {
  // Tested before the conversion to unsigned, which would turn a negative day or month into a
  // large number.
  return date.day >= 1 && date.month >= 1 && calendarDay(date).ok();
}

CalendarDate daysAfter(const CalendarDate& date, int days) {
  // Counted as days since 1970, so ends of months and years carry over: 31/12/2068 and 1 day give
  // 01/01/2069.
  const std::chrono::year_month_day later{std::chrono::sys_days{calendarDay(date)} + std::chrono::days{days}};
  return {static_cast<int>(static_cast<unsigned>(later.day())),
          static_cast<int>(static_cast<unsigned>(later.month())), static_cast<int>(later.year())};
}

int yearOfTwoDigits(int twoDigits) { return twoDigits >= 69 ? 1900 + twoDigits : 2000 + twoDigits; }

bool isAfterLastTwoDigitDay(const CalendarDate& date) {
  return calendarDay(date) > calendarDay(kLastTwoDigitDay);
}

std::string dayMonthFullYear(const CalendarDate& date) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
  return text;
}

CalendarDate clockToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm counts months from 0 and years from 1900: March 1992 is 2 and 92.
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace tf
