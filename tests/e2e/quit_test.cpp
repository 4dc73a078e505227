// Leaving with Esc: exit status, the last screen left standing, the terminal as it was found, and
// the card file untouched; on several kinds of terminal.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Checks everything a clean end must leave: status 0, the menu still on the screen with the
// cursor visible in the answer cell, the line settings and terminal modes as they were.
void ExpectCleanQuit(PtySession& session, const std::string& date, std::optional<int> status) {
  ASSERT_TRUE(status.has_value()) << "the program did not end after Esc\n" << session.screenDump();
  EXPECT_EQ(*status, 0);
  ExpectScreen(session, MainMenuImage(date));
  EXPECT_EQ(session.cursorRow(), 24);
  EXPECT_EQ(session.cursorColumn(), 40);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.termiosChanges(), "");
  EXPECT_EQ(session.modesLeftOn(), "");
  EXPECT_FALSE(session.usedAlternateScreen());
}

// A lone Esc byte, with nothing after it, must be taken as Esc: the program ends without waiting
// for a key that would complete an escape sequence. The limit is a hang guard for a decoder that
// waits for more bytes, far above the tens of milliseconds the Esc timeout takes.
TEST(QuitOnTerminal, LoneEscEndsWithStatusZeroAndLeavesTheMenu) {
  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send("\x1b");
  ExpectCleanQuit(session, date, session.waitForExit(milliseconds(2000)));
}

TEST(QuitOnTerminal, MenuDrawsAlikeAndEscQuitsOnOtherTerminals) {
  const char* terms[] = {"linux", "screen", "tmux-256color", "xterm"};
  for (const char* term : terms) {
    SCOPED_TRACE(std::string("TERM=") + term);
    PtySession session({.term = term});
    const std::string date = WaitForMainMenu(session);
    ASSERT_FALSE(date.empty()) << session.screenDump();
    ExpectScreen(session, MainMenuImage(date));

    session.send("\x1b");
    ExpectCleanQuit(session, date, session.waitForExit());
  }
}

// Start-up opens tfc1, creating it empty when missing; a visit that only quits changes no byte.
TEST(QuitOnTerminal, CardFileIsCreatedEmptyOrLeftAsFound) {
  CardFields acme{.company = "ACME", .contact = "J SMITH", .telNo = "0123 456"};
  CardFields zeta{.company = "ZETA LTD", .lastPhoned = {"01", "02", "93"}, .notes = "call after lunch"};
  struct {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"no card file", std::nullopt, ""},
      {"an empty card file", "", ""},
      {"two cards", EncodeCardFile({acme, zeta}), EncodeCardFile({acme, zeta})},
      {"two cards and a torn third", EncodeCardFile({acme, zeta}) + "partial",
       EncodeCardFile({acme, zeta}) + "partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({.cardFile = c.before});
    ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
    session.send("\x1b");
    ASSERT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.cardFileExists());
    EXPECT_EQ(session.readCardFile(), c.after);
  }
}

}  // namespace
}  // namespace tf::e2e
