// The shared state of one run: the editor state, the card store, and the menu's own variables.
#pragma once

#include <string>

#include "cards/card_file.h"
#include "console/console.h"
#include "console/editors.h"
#include "text/calendar_date.h"

namespace tf {

struct Session : EditorState {
  explicit Session(Console& c) : EditorState(c) {}

  // The card file, the card in memory and the card numbers.
  CardStore store;
  // The option as last read at the menu prompt, upper-cased: "V" makes the find screen View All.
  std::string menuOption;
  // Today as the last full draw of the menu took it: shown on the header, read by the phone-back list.
  CalendarDate today;
  // Set by the card prompts while CardEntry alters the card at currentCard instead of adding cards;
  // false again once CardEntry has returned.
  bool altering = false;
  // The upper-cased first letter of the company that a letter scan looks for; '\0' when none was
  // typed. Only the characters " " to "~" can be typed, so '\0' is never a letter.
  char letter = '\0';
};

}  // namespace tf
