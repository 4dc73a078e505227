// Card entry: new cards field by field, or the alteration of the card at currentCard.
#pragma once

#include "screens/session.h"

namespace tf {

// Takes a card on the form; alters the card at currentCard while `altering` is set (and clears it),
// otherwise appends each saved card and offers a fresh blank one.
void CardEntry(Session& s);

// Where card entry goes once a step ends: the next field, back a field (Up), the same field again
// (abandon answered "N"), back to a date's day (an impossible date), a fresh card (save answered
// "N"), a save, or out.
enum class EntryMove { next, back, same, toDay, restart, save, leave };

// Steps 1 to 17 are the fields in table order, 18 the save prompt; kEntryDone ends card entry.
inline constexpr int kEntrySavePrompt = 18;
inline constexpr int kEntryDone = 0;

// The step after `step` once it ended in `move`. A save ends an alteration and offers a new card
// otherwise; Up on the first field stays there.
int nextEntryStep(int step, EntryMove move, bool altering);

}  // namespace tf
