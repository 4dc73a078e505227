// Find, alter and view all; and the letter prompt and letter scan shared with deletion.
#pragma once

#include <cstdint>
#include <functional>

#include "screens/session.h"

namespace tf {

// Options "F" and "V": menuOption "V" walks the letters A to Z, anything else asks for a letter.
void FindViewScreen(Session& s);

// Asks "Enter First Letter Of Company : " and leaves the upper-cased answer in searchLetter.
void LetterPrompt(Session& s);

enum class ScanOutcome { next, leave };

enum class CardAnswer { next, alter, leave };

// Asks "Enter = Next Record, A = Alter Record : " under the card shown until it is answered: "A"
// (left in alterAnswer) alters, Esc asks to abandon and "N" to that asks again, anything else
// moves on.
CardAnswer AskAboutCard(Session& s);
// Rewrites row 8 as the "Alter Record" title, leaving column 80 as it was.
void AlterTitle(Console& console);
// Shows "Press Any Key To Continue " on row 24 and waits for a key.
void PressAnyKey(Session& s);

// For counter from cardCount down to 1: each card whose company, stripped of its leading blanks,
// begins with searchLetter is read (so stripped) and the card step runs. Returns leave if a step
// left. View All passes its letter masks.
ScanOutcome LetterScan(Session& s, std::int32_t& counter, const std::function<ScanOutcome()>& cardStep,
                       LetterMasks* masks = nullptr);

}  // namespace tf
