// The card form on rows 10 to 20: the blank card and the display of the card in memory.
#pragma once

#include "screens/session.h"

namespace tf {

// Blanks cardBuffer and draws the blank card form; leaves colour 7 on 0 set.
void BlankCard(Session& s);
// Shows every field of cardBuffer at its place on the form; leaves colour 7 on 0 set.
void ShowCard(Session& s);

}  // namespace tf
