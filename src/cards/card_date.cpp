/*
 * Compares a card's phone-back parts as numbers with today's, and turns dates into the
 * two-character parts a card stores. isDue rules out a day of 0 before trying the tests in turn;
 * setCardDate sends each part through storedDatePart.
 */
#include "cards/card_date.h"

namespace tf {

bool hasPhoneBackDay(const CardRecord& card) { return numericValue(card.field(Field::phoneBackDay)) != 0; }

bool dueTestHolds(int test, const CardRecord& card, const CalendarDate& today) {
  // A part may hold a fraction ("5." or ".5" as typed into a digit field): compared as it counts.
  const double day = numericValue(card.field(Field::phoneBackDay));
  const double month = numericValue(card.field(Field::phoneBackMonth));
  const double year = numericValue(card.field(Field::phoneBackYear));
  const int todayYear = today.shortYear();
  switch (test) {
    case 1:
      return year < todayYear;
    case 2:
      return year == todayYear && month < today.month;
    default:
      return year == todayYear && month == today.month && day <= today.day;
  }
}

bool isDue(const CardRecord& card, const CalendarDate& today) {
  // dueTestHolds does not look for a 0 day itself: an empty day with today's month and year would
  // pass test 3.
  if (!hasPhoneBackDay(card)) return false;
  for (int test = 1; test <= kDueTests; ++test) {
    if (dueTestHolds(test, card, today)) return true;
  }
  return false;
}

std::string storedDatePart(std::string part, DatePart which) {
  const bool dayOrMonth = which == DatePart::day || which == DatePart::month;
  // Only the first character is kept behind the zero, so "7_" becomes "07"; a year is not padded.
  if (dayOrMonth && numericValue(part) <= 9 && part[0] != '0') part = std::string{'0', part[0]};
  // Each character is judged alone: "00" becomes "__", while "10" and "05" stay. An empty day has
  // just become "0_" and returns to "__" here.
  if (numericValue(part.substr(0, 1)) == 0 && numericValue(part.substr(1, 1)) == 0) part = "__";
  return part;
}

namespace {

// The field `offset` parts after a date's day: 1 its month, 2 its year.
Field datePartField(Field dayField, int offset) {
  // Relies on the day, month and year of a date being consecutive values of Field.
  return static_cast<Field>(static_cast<int>(dayField) + offset);
}

// Two digits: 7 is "07".
std::string twoDigitText(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

void setCardDate(CardRecord& card, Field dayField, const CalendarDate& date) {
  const int values[] = {date.day, date.month, date.shortYear()};
  for (int offset = 0; offset < 3; ++offset) {
    const Field field = datePartField(dayField, offset);
    card.setField(field, storedDatePart(twoDigitText(values[offset]), layoutOf(field).datePart));
  }
}

void clearCardDate(CardRecord& card, Field dayField) {
  for (int offset = 0; offset < 3; ++offset) card.setField(datePartField(dayField, offset), "__");
}

bool datePartOutOfRange(std::string_view part, DatePart which) {
  if (which == DatePart::day) return numericValue(part) > 31;
  if (which == DatePart::month) return numericValue(part) > 12;
  return false;
}

bool isPossibleDay(int day, int month) {
  // Must come before noSuchDay, which lets a 0 or day 32 of month 1 through.
  if (day < 1 || day > 31 || month < 1 || month > 12) return false;
  return !noSuchDay(day, month);
}

}  // namespace tf
