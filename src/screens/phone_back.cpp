#include "screens/phone_back.h"

#include <string>

#include "screens/card_scan.h"
#include "text/text_ops.h"

namespace tf {

namespace {

struct DayMonthYear {
  double day;
  double month;
  double year;
};

DayMonthYear PhoneBackDate(const CardRecord& card) {
  return {numericValue(card.field(Field::phoneBackDay)), numericValue(card.field(Field::phoneBackMonth)),
          numericValue(card.field(Field::phoneBackYear))};
}

// The three due tests, each on its own: an earlier year; the same year and an earlier month; the
// same year and month and a day not after today. Years have no century: "05" is before "92".
bool DueTestHolds(int test, const DayMonthYear& card, const DayMonthYear& today) {
  switch (test) {
    case 1:
      return card.year < today.year;
    case 2:
      return card.year == today.year && card.month < today.month;
    default:
      return card.year == today.year && card.month == today.month && card.day <= today.day;
  }
}

// Runs the due tests on the card in cardBuffer; each reads the card afresh, after any alteration.
ScanOutcome CheckCard(Session& s, const DayMonthYear& today) {
  if (numericValue(s.cardBuffer.field(Field::phoneBackDay)) == 0) return ScanOutcome::next;
  for (int test = 1; test <= 3; ++test) {
    if (DueTestHolds(test, PhoneBackDate(s.cardBuffer), today) &&
        CardStep(s, {true, kToPhoneTitle}) == ScanOutcome::leave) {
      return ScanOutcome::leave;
    }
  }
  return ScanOutcome::next;
}

}  // namespace

void PhoneBackList(Session& s) {
  s.console.moveCursor(25, 80);
  const DayMonthYear today{numericValue(s.todayDay), numericValue(s.todayMonth), numericValue(s.todayYear)};
  const std::int32_t limit = s.cardCount;
  bool left = false;
  for (s.currentCard = 1; s.currentCard <= limit && !left; ++s.currentCard) {
    ReadCard(s, s.currentCard);
    left = CheckCard(s, today) == ScanOutcome::leave;
  }
  if (!left) PressAnyKey(s);
  s.console.blankRow(8);
}

}  // namespace tf
