#include "cards/card_date.h"

namespace tf {

DateValue DateOf(std::string_view day, std::string_view month, std::string_view year) {
  return {numericValue(day), numericValue(month), numericValue(year)};
}

DateValue PhoneBackDate(const CardRecord& card) {
  return DateOf(card.field(Field::phoneBackDay), card.field(Field::phoneBackMonth),
                card.field(Field::phoneBackYear));
}

bool HasPhoneBackDay(const CardRecord& card) { return numericValue(card.field(Field::phoneBackDay)) != 0; }

bool DueTestHolds(int test, const DateValue& card, const DateValue& today) {
  switch (test) {
    case 1:
      return card.year < today.year;
    case 2:
      return card.year == today.year && card.month < today.month;
    default:
      return card.year == today.year && card.month == today.month && card.day <= today.day;
  }
}

bool IsDue(const CardRecord& card, const DateValue& today) {
  if (!HasPhoneBackDay(card)) return false;
  const DateValue date = PhoneBackDate(card);
  for (int test = 1; test <= kDueTests; ++test) {
    if (DueTestHolds(test, date, today)) return true;
  }
  return false;
}

std::string StoredDatePart(std::string part, DatePart which) {
  const bool dayOrMonth = which == DatePart::day || which == DatePart::month;
  if (dayOrMonth && numericValue(part) <= 9 && part[0] != '0') part = std::string{'0', part[0]};
  if (numericValue(part.substr(0, 1)) == 0 && numericValue(part.substr(1, 1)) == 0) part = "__";
  return part;
}

bool DatePartOutOfRange(std::string_view part, DatePart which) {
  if (which == DatePart::day) return numericValue(part) > 31;
  if (which == DatePart::month) return numericValue(part) > 12;
  return false;
}

bool NoSuchDay(double day, double month) {
  const bool shortMonth = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
  return (day > 30 && shortMonth) || (month == 2 && day == 30);
}

bool IsPossibleDay(int day, int month) {
  if (day < 1 || day > 31 || month < 1 || month > 12) return false;
  return !NoSuchDay(day, month);
}

}  // namespace tf
