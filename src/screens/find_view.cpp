#include "screens/find_view.h"

#include "screens/card_scan.h"

namespace tf {

namespace {

// Find mode's letter: Esc asks to abandon, an empty letter beeps. Returns false to leave.
bool askLetter(Session& s) {
  while (true) {
    if (LetterPrompt(s) == EditEnd::esc) {
      if (AbandonPrompt(s)) return false;
    } else if (s.letter == '\0') {
      s.console.beep();
    } else {
      return true;
    }
  }
}

// Shows a card of the scan and asks about it; an alteration ends the screen.
ScanOutcome findStep(Session& s, std::int32_t card) {
  s.store.currentCard = card;
  return cardStep(s, AfterAlteration{});
}

// Walks the whole scan of the screen's mode; returns leave when a card step left.
ScanOutcome runScan(Session& s) {
  const CardVisit step = [&s](std::int32_t card) { return findStep(s, card); };
  if (s.menuOption != "V") return letterScan(s, step);
  // The first letter's pass records which letters each stretch of the file holds; the others
  // skip the stretches without theirs. View All ends after an alteration, so they stay true.
  LetterMasks masks;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    s.letter = letter;
    if (letterScan(s, step, &masks) == ScanOutcome::leave) return ScanOutcome::leave;
  }
  return ScanOutcome::next;
}

}  // namespace

void FindViewScreen(Session& s) {
  const bool viewAll = s.menuOption == "V";
  if (viewAll || askLetter(s)) {
    if (runScan(s) == ScanOutcome::next) pressAnyKey(s);
  }
  s.console.blankRow(8);
  s.letter = '\0';
}

}  // namespace tf
