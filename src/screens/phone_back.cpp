#include "screens/phone_back.h"

#include <string>

#include "cards/card_date.h"
#include "text/text_ops.h"
#include "screens/card_entry.h"
#include "screens/card_form.h"
#include "screens/find_view.h"

namespace tf {

namespace {

void ToPhoneTitle(Console& console) {
  console.moveCursor(8, 1);
  console.print(repeated('-', 35) + "To Phone" + repeated('-', 37));
}

// Shows the due card and asks for it; an alteration returns to the list. Returns leave when the
// user abandons the list.
ScanOutcome PhoneBackStep(Session& s) {
  ShowCard(s);
  switch (AskAboutCard(s)) {
    case CardAnswer::alter:
      AlterTitle(s.console);
      CardEntry(s);
      s.abandonAnswer.clear();
      ToPhoneTitle(s.console);
      return ScanOutcome::next;
    case CardAnswer::leave:
      return ScanOutcome::leave;
    default:
      return ScanOutcome::next;
  }
}

// Runs the due tests on the card in cardBuffer; each reads the card afresh, after any alteration.
ScanOutcome CheckCard(Session& s, const DateValue& today) {
  if (!HasPhoneBackDay(s.cardBuffer)) return ScanOutcome::next;
  for (int test = 1; test <= kDueTests; ++test) {
    if (DueTestHolds(test, PhoneBackDate(s.cardBuffer), today) && PhoneBackStep(s) == ScanOutcome::leave) {
      return ScanOutcome::leave;
    }
  }
  return ScanOutcome::next;
}

}  // namespace

void PhoneBackList(Session& s) {
  s.console.moveCursor(25, 80);
  const DateValue today = DateOf(s.todayDay, s.todayMonth, s.todayYear);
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
