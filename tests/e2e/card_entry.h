// Card entry on a real terminal: reaching it, leaving it, and a card typed into it field by field.
#pragma once

#include <optional>
#include <string>

#include "e2e/pty_session.h"

namespace tf::e2e {

// Waits until card entry offers a blank card with the cursor in the company field.
bool WaitForBlankCard(PtySession& session);

// Waits for the menu and opens Add New Records; gives the date the menu shows, empty if either
// screen did not appear.
std::string StartCardEntry(PtySession& session);

// Abandons card entry and quits from the menu; gives the exit status, none if a screen on the way
// did not appear.
std::optional<int> AbandonAndQuit(PtySession& session, const std::string& date);

// A card with text in most fields, as typed from the company field up to its save prompt, and the
// fields it stores: every field is left with Enter, and the day and month typed as one digit get
// their leading zero.
struct TypedCard {
  std::string keys;
  CardFields fields;
};
TypedCard AcmeTyped();

}  // namespace tf::e2e
