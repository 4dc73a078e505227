#include "screens/card_scan.h"

#include <algorithm>
#include <string>

#include "screens/card_entry.h"
#include "screens/card_form.h"
#include "text/text_ops.h"

namespace tf {

namespace {

enum class CardAnswer { next, alter, leave };

// Asks about the card shown until it is answered; the answer is left in alterAnswer.
CardAnswer AskAboutCard(Session& s) {
  while (true) {
    s.alterAnswer.clear();
    AskOnRow24(s, 1, "Enter = Next Record, A = Alter Record : ", 41);
    s.alterAnswer = upperCase(s.editBuffer);
    // The answer comes before Esc: an "a" left with Esc still alters the card.
    if (s.alterAnswer == "A") return CardAnswer::alter;
    if (s.escFlag != "Y") return CardAnswer::next;
    AbandonPrompt(s);
    const bool abandon = s.abandonAnswer == "Y";
    s.abandonAnswer.clear();
    if (abandon) return CardAnswer::leave;
  }
}

}  // namespace

void DrawTitle(Console& console, const Title& title) {
  console.setColours(7, 1);
  console.moveCursor(8, 1);
  console.print(repeated('-', title.dashesBefore));
  console.print(title.text);
  console.print(repeated('-', title.dashesAfter));
}

void LetterPrompt(Session& s) {
  AskOnRow24(s, 8, "Enter First Letter Of Company : ", 40);
  s.console.blankRow(24);
  s.searchLetter = upperCase(s.editBuffer);
  s.editBuffer.clear();
}

ScanOutcome LetterScan(Session& s, const CardVisit& visit, LetterMasks* masks) {
  for (std::int32_t card = s.cardCount; card >= 1; --card) {
    // A deletion during the scan can leave fewer cards than the scan stands on.
    card = findCardByLetter(s, std::min(card, s.cardCount), s.searchLetter, masks);
    if (card == 0) break;
    if (visit(card) == ScanOutcome::leave) return ScanOutcome::leave;
  }
  return ScanOutcome::next;
}

ScanOutcome CardStep(Session& s, const AfterAlteration& after) {
  ShowCard(s);
  switch (AskAboutCard(s)) {
    case CardAnswer::alter:
      DrawTitle(s.console, kAlterTitle);
      CardEntry(s);
      s.abandonAnswer.clear();
      if (!after.goOn) return ScanOutcome::leave;
      DrawTitle(s.console, after.title);
      return ScanOutcome::next;
    case CardAnswer::leave:
      return ScanOutcome::leave;
    default:
      return ScanOutcome::next;
  }
}

void PressAnyKey(Session& s) {
  Console& console = s.console;
  console.setColours(7, 1);
  console.blankRow(24);
  console.moveCursor(24, 1);
  console.print("Press Any Key To Continue ");
  console.waitKey();
}

}  // namespace tf
