// The pieces the card screens share: the letter prompt, the letter scan, the card step of find and
// the phone-back list, the key wait and the title row.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "screens/session.h"

namespace tf {

// A row 8 title: dashes, the title, dashes.
struct Title {
  int dashesBefore;
  std::string_view text;
  int dashesAfter;
};

// Drawn over row 8 while a card is altered; its 79 cells leave column 80 as it was.
inline constexpr Title kAlterTitle{33, "Alter Record", 34};
// The phone-back list's title, drawn again after each alteration.
inline constexpr Title kToPhoneTitle{35, "To Phone", 37};

// Draws a title on row 8 in white on blue.
void drawTitle(Console& console, const Title& title);

// Asks "Enter First Letter Of Company : ", leaves the upper-cased answer in `letter` and returns how
// the answer ended.
EditEnd LetterPrompt(Session& s);

enum class ScanOutcome { next, leave };

// What runs for each card of a scan, given the card's number; leave ends the scan.
using CardVisit = std::function<ScanOutcome(std::int32_t card)>;

// For each card from cardCount down to 1 whose company, stripped of its leading blanks, begins with
// `letter`: reads it (so stripped) into cardBuffer and visits it. Returns leave if a visit left.
// View All passes the same letter masks to each of its letters.
ScanOutcome letterScan(Session& s, const CardVisit& visit, LetterMasks* masks = nullptr);

// What a card step does once its card is altered: find ends its scan; the phone-back list draws
// its own title again and goes on with the next card.
struct AfterAlteration {
  bool goOn = false;
  Title title{};
};

// Shows the card in cardBuffer (number currentCard) and asks "Enter = Next Record, A = Alter
// Record : ": "A" alters the card, Esc asks to abandon and "N" to that asks again, anything else
// moves on. Returns leave when abandoned, or after an alteration that does not go on.
ScanOutcome cardStep(Session& s, const AfterAlteration& after);

// Shows "Press Any Key To Continue " on row 24 and waits for a key.
void pressAnyKey(Session& s);

}  // namespace tf
