// Card entry on a real terminal.

#include "e2e/card_entry.h"

#include "e2e/menu_screen.h"

namespace tf::e2e {

// Takes a terminal session from the main menu into card entry and out again, sending the next keys
// only once the screen they belong to shows, since keys sent early could be taken by the screen
// before.
bool WaitForBlankCard(PtySession& session) {
  return session.waitFor([&] {
    return session.text(10, 15, 30) == std::string(30, '_') && session.cursorRow() == 10 &&
           session.cursorColumn() == 15;
  });
}

std::string StartCardEntry(PtySession& session) {
  const std::string date = WaitForMainMenu(session);
  if (date.empty()) return date;
  session.send("a\r");
  if (!WaitForBlankCard(session)) return {};
  return date;
}

std::optional<int> AbandonAndQuit(PtySession& session, const std::string& date) {
  session.send("\x1b");
  if (!session.waitForText(24, 19, "Abandon Option Y/N : ")) return std::nullopt;
  session.send("y\r");
  // The second Escape quits only from the menu, so the menu must be back before it is sent.
  if (!session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) return std::nullopt;
  session.send("\x1b");
  return session.waitForExit();
}

TypedCard AcmeTyped() {
  // Seventeen Enters, one for each field: the address takes five, and the blank ones also skip the
  // fax number and the phone back.
  return {.keys =
              "ACME\r"
              "1 HIGH ST\r\r\r\r\r"
              "AB1 2CD\r"
              "J SMITH\r"
              "0123 456\r\r"
              "7\r3\r93\r"
              "\r\r\r"
              "CALL MONDAY\r",
          .fields = {.company = "ACME",
                     .address = {"1 HIGH ST"},
                     .postCode = "AB1 2CD",
                     .contact = "J SMITH",
                     .telNo = "0123 456",
                     .lastPhoned = {"07", "03", "93"},
                     .notes = "CALL MONDAY"}};
}

}  // namespace tf::e2e
