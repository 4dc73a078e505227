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

bool IsPossibleDay(int day, int month) {
  if (day < 1 || day > 31 || month < 1 || month > 12) return false;
  const bool shortMonth = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
  return !(day == 31 && shortMonth) && !(month == 2 && day == 30);
}

}  // namespace tf
