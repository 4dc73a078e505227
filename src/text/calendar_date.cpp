#include "text/calendar_date.h"

#include <cstdio>
#include <ctime>

namespace tf {

std::string dayMonthYear(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", (date.day % 100 + 100) % 100,
                (date.month % 100 + 100) % 100, date.shortYear());
  return text;
}

int yearOfTwoDigits(int twoDigits) { return twoDigits >= 69 ? 1900 + twoDigits : 2000 + twoDigits; }

CalendarDate clockToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace tf
