#include "screens/phone_back.h"

#include "cards/card_date.h"
#include "screens/card_scan.h"

namespace tf {

namespace {

// Runs the due tests on the card in cardBuffer; each reads the card afresh, after any alteration.
ScanOutcome checkCard(Session& s, const CalendarDate& today) {
  if (!hasPhoneBackDay(s.store.cardBuffer)) return ScanOutcome::next;
  for (int test = 1; test <= kDueTests; ++test) {
    if (dueTestHolds(test, s.store.cardBuffer, today) &&
        cardStep(s, {true, kToPhoneTitle}) == ScanOutcome::leave) {
      return ScanOutcome::leave;
    }
  }
  return ScanOutcome::next;
}

}  // namespace

void PhoneBackList(Session& s) {
  s.console.moveCursor(25, 80);
  const std::int32_t limit = s.store.cardCount;
  bool left = false;
  for (s.store.currentCard = 1; s.store.currentCard <= limit && !left; ++s.store.currentCard) {
    ReadCard(s.store, s.store.currentCard);
    left = checkCard(s, s.today) == ScanOutcome::leave;
  }
  if (!left) pressAnyKey(s);
  s.console.blankRow(8);
}

}  // namespace tf
