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

}  // namespace
}  // namespace tf::e2e
