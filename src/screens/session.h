// The shared state of one run: the editor state, the card store, and the menu's own variables.
#pragma once

#include <array>
#include <string>

#include "cards/card_file.h"
#include "console/console.h"
#include "console/editors.h"

namespace tf {

struct Session : EditorState {
  explicit Session(Console& c) : EditorState(c) {}

  // The card file, the card in memory and the card numbers.
  CardStore store;
  // "A" to "Z" at 1 to 26; index 0 is unused.
  std::array<std::string, 27> letterTable;
  std::string menuOption;
  // Today as the last full draw of the menu took it: shown on the header, read by the phone-back list.
  CalendarDate today;
  // "A" while CardEntry alters the card at currentCard.
  std::string alterAnswer;
  std::string searchLetter;
};

}  // namespace tf
