#include "screens/find_view.h"

#include <algorithm>
#include <string>

#include "screens/card_entry.h"
#include "screens/card_form.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// Shows the card and asks what to do with it: next, alter (which ends the screen) or abandon.
ScanOutcome FindCardStep(Session& s) {
  ShowCard(s);
  switch (AskAboutCard(s)) {
    case CardAnswer::alter:
      AlterTitle(s.console);
      CardEntry(s);
      s.alterAnswer.clear();
      s.abandonAnswer.clear();
      return ScanOutcome::leave;
    case CardAnswer::leave:
      return ScanOutcome::leave;
    default:
      return ScanOutcome::next;
  }
}

// Find mode's letter: Esc asks to abandon, an empty letter beeps. Returns false to leave.
bool AskLetter(Session& s) {
  while (true) {
    LetterPrompt(s);
    if (s.escFlag == "Y") {
      AbandonPrompt(s);
      const bool abandon = s.abandonAnswer == "Y";
      s.abandonAnswer.clear();
      if (abandon) return false;
    } else if (s.searchLetter.empty()) {
      s.console.beep();
    } else {
      return true;
    }
  }
}

// Walks the whole scan of the screen's mode; returns leave when a card step left.
ScanOutcome RunScan(Session& s) {
  const auto step = [&s] { return FindCardStep(s); };
  if (s.menuOption != "V") return LetterScan(s, s.currentCard, step);
  // The first letter's pass records which letters each stretch of the file holds; the others
  // skip the stretches without theirs. View All ends after an alteration, so they stay true.
  LetterMasks masks;
  for (int letter = 1; letter <= 26; ++letter) {
    s.searchLetter = s.letterTable[letter];
    if (LetterScan(s, s.currentCard, step, &masks) == ScanOutcome::leave) return ScanOutcome::leave;
  }
  return ScanOutcome::next;
}

}  // namespace

void LetterPrompt(Session& s) {
  AskOnRow24(s, 8, "Enter First Letter Of Company : ", 40);
  s.console.blankRow(24);
  s.searchLetter = upperCase(s.editBuffer);
  s.editBuffer.clear();
}

ScanOutcome LetterScan(Session& s, std::int32_t& counter, const std::function<ScanOutcome()>& cardStep,
                       LetterMasks* masks) {
  for (counter = s.cardCount; counter >= 1; --counter) {
    // A deletion during the scan can leave fewer cards than the counter stands on.
    counter = FindCardByLetter(s, std::min(counter, s.cardCount), s.searchLetter, masks);
    if (counter == 0) break;
    if (cardStep() == ScanOutcome::leave) return ScanOutcome::leave;
  }
  return ScanOutcome::next;
}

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

void AlterTitle(Console& console) {
  console.moveCursor(8, 1);
  console.print(repeated('-', 33) + "Alter Record" + repeated('-', 34));
}

void PressAnyKey(Session& s) {
  Console& console = s.console;
  console.setColours(7, 1);
  console.blankRow(24);
  console.moveCursor(24, 1);
  console.print("Press Any Key To Continue ");
  console.waitKey();
}

void FindViewScreen(Session& s) {
  const bool viewAll = s.menuOption == "V";
  if (viewAll || AskLetter(s)) {
    if (RunScan(s) == ScanOutcome::next) PressAnyKey(s);
  }
  s.console.blankRow(8);
  s.searchLetter.clear();
}

}  // namespace tf
