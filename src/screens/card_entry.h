// Card entry: new cards field by field, or the alteration of the card at currentCard.
#pragma once

#include "screens/session.h"

namespace tf {

// Takes a card on the form; alters the card at currentCard when alterAnswer is "A", otherwise
// appends each saved card and offers a fresh blank one.
void CardEntry(Session& s);

}  // namespace tf
