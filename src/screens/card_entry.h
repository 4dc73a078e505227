// Card entry: new cards field by field, or the alteration of the card at currentCard.
#pragma once

#include <string_view>

#include "screens/session.h"

namespace tf {

// Takes a card on the form; alters the card at currentCard when alterAnswer is "A", otherwise
// appends each saved card and offers a fresh blank one.
void CardEntry(Session& s);

// The decimal number a text begins with once leading blanks are skipped, a point included; 0 when
// it does not begin with a number.
double numericValue(std::string_view text);

}  // namespace tf
