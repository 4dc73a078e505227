// A window smaller than 80 x 25: a notice instead of the menu, until the window is made large enough.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Whether any cell of the screen shows something other than a blank.
bool ShowsAnything(const PtySession& session) {
  for (int row = 1; row <= session.rows(); ++row) {
    if (session.rowText(row).find_first_not_of(' ') != std::string::npos) return true;
  }
  return false;
}

TEST(WindowSize, SmallWindowGetsANoticeUntilResizedToEightyByTwentyFive) {
  struct {
    int rows;
    int columns;
  } cases[] = {{24, 80}, {25, 79}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    PtySession session({.rows = c.rows, .columns = c.columns});
    ASSERT_TRUE(session.waitFor([&] { return ShowsAnything(session); })) << "nothing shown";
    session.settle();
    const std::string notice = session.screenDump();
    EXPECT_EQ(notice.find("Enter Option"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Esc = Quit"), std::string::npos) << notice;
    EXPECT_TRUE(session.running());

    session.resize(25, 80);
    const std::string date = WaitForMainMenu(session);
    ASSERT_FALSE(date.empty()) << "no menu after the resize\n" << session.screenDump();
    ExpectScreen(session, MainMenuImage(date));
    EXPECT_EQ(session.cursorRow(), 24);
    EXPECT_EQ(session.cursorColumn(), 40);

    session.send("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.termiosChanges(), "");
  }
}

// Esc at the notice ends the program as Esc at the menu does: status 0, the terminal as it was
// found, and a card being typed not saved.
TEST(WindowSize, EscAtTheNoticeEndsTheProgram) {
  struct {
    const char* name;
    bool typingACard;
  } cases[] = {{"at start-up", false}, {"while a card is typed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({.rows = c.typingACard ? 25 : 24, .columns = 80});
    if (c.typingACard) {
      ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
      session.send("a\rACME");
      ASSERT_TRUE(session.waitForText(10, 15, "ACME_")) << session.screenDump();
      session.resize(24, 80);
    }
    ASSERT_TRUE(session.waitFor([&] {
      return session.screenDump().find("press Esc to quit") != std::string::npos;
    })) << session.screenDump();
    EXPECT_NE(session.screenDump().find("a card being typed is not saved"), std::string::npos)
        << session.screenDump();

    session.send("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(session.termiosChanges(), "");
    EXPECT_EQ(session.modesLeftOn(), "");
    EXPECT_EQ(session.readCardFile(), "");
  }
}

}  // namespace
}  // namespace tf::e2e
