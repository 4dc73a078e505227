#include "screens/card_scan.h"

#include <algorithm>
#include <string>

#include "screens/card_entry.h"
#include "screens/card_form.h"
#include "text/text_ops.h"

namespace tf {

namespace {

enum class CardAnswer { next, alter, leave };

// Asks about the card shown until it is answered; "A" sets `altering` for CardEntry.
CardAnswer askAboutCard(Session& s) {
  while (true) {
    const EditEnd end = askOnRow24(s, 1, "Enter = Next Record, A = Alter Record : ", 41);
    s.altering = upperCase(s.editBuffer) == "A";
    // The answer comes before Esc: an "a" left with Esc still alters the card.
    if (s.altering) return CardAnswer::alter;
    if (end != EditEnd::esc) return CardAnswer::next;
    if (AbandonPrompt(s)) return CardAnswer::leave;
  }
}

// The letter as FindCardByLetter takes it: one character, or none.
std::string_view letterText(const Session& s) { return {&s.letter, s.letter == '\0' ? 0u : 1u}; }

}  // namespace

void drawTitle(Console& console, const Title& title) {
  console.setColours(7, 1);
  console.moveCursor(8, 1);
  console.print(repeated('-', title.dashesBefore));
  console.print(title.text);
  console.print(repeated('-', title.dashesAfter));
}

EditEnd LetterPrompt(Session& s) {
  const EditEnd end = askOnRow24(s, 8, "Enter First Letter Of Company : ", 40);
  s.console.blankRow(24);
  const std::string answer = upperCase(s.editBuffer);
  s.letter = answer.empty() ? '\0' : answer[0];
  s.editBuffer.clear();
  return end;
}

ScanOutcome letterScan(Session& s, const CardVisit& visit, LetterMasks* masks) {
  for (std::int32_t card = s.store.cardCount; card >= 1; --card) {
    // A deletion during the scan can leave fewer cards than the scan stands on.
    card = findCardByLetter(s.store, std::min(card, s.store.cardCount), letterText(s), masks);
    if (card == 0) break;
    if (visit(card) == ScanOutcome::leave) return ScanOutcome::leave;
  }
  return ScanOutcome::next;
}

ScanOutcome cardStep(Session& s, const AfterAlteration& after) {
  ShowCard(s);
  switch (askAboutCard(s)) {
    case CardAnswer::alter:
      drawTitle(s.console, kAlterTitle);
      CardEntry(s);
      if (!after.goOn) return ScanOutcome::leave;
      drawTitle(s.console, after.title);
      return ScanOutcome::next;
    case CardAnswer::leave:
      return ScanOutcome::leave;
    default:
      return ScanOutcome::next;
  }
}

void pressAnyKey(Session& s) {
  Console& console = s.console;
  console.setColours(7, 1);
  console.blankRow(24);
  console.moveCursor(24, 1);
  console.print("Press Any Key To Continue ");
  console.waitKey();
}

}  // namespace tf
