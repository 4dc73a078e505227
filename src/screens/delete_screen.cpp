#include "screens/delete_screen.h"

#include <string>

#include "screens/card_form.h"
#include "screens/card_scan.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// Shows card k with "Delete This Record Y/N : " and a shown, not typed, "N"; only "Y" deletes.
ScanOutcome deleteStep(Session& s, std::int32_t k) {
  ShowCard(s);
  const EditEnd end = askOnRow24(s, 15, "Delete This Record Y/N : ", 40, 'N');
  const std::string answer = upperCase(s.editBuffer);
  s.editBuffer.clear();
  // Esc leaves at once and keeps the card, whatever was typed before it.
  if (end == EditEnd::esc) return ScanOutcome::leave;
  if (answer == "Y") CompactCardFile(s.store, k);
  return ScanOutcome::next;
}

// The letter to delete by; Esc leaves without a question, an empty letter beeps.
bool askLetter(Session& s) {
  while (true) {
    if (LetterPrompt(s) == EditEnd::esc) return false;
    if (s.letter != '\0') return true;
    s.console.beep();
  }
}

}  // namespace

void DeleteScreen(Session& s) {
  if (askLetter(s)) {
    const CardVisit step = [&s](std::int32_t card) { return deleteStep(s, card); };
    if (letterScan(s, step) == ScanOutcome::next) pressAnyKey(s);
  }
  s.console.blankRow(8);
  s.letter = '\0';
}

}  // namespace tf
