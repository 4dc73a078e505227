// The information screen on a real terminal: its layout, all white on blue, row 25 written without
// scrolling, and any key (an extended one too) back to the full menu.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr std::string_view kPressAnyKey = "Press Any Key To Continue";
constexpr std::string_view kDated = "Information Dated : 19/06/92";

// Waits for the information screen: its last item on row 25 drawn and the cursor after it.
bool waitForInfoScreen(PtySession& session) {
  return session.waitFor([&] {
    return session.text(25, 1, static_cast<int>(kPressAnyKey.size())) == kPressAnyKey &&
           session.text(25, 52, static_cast<int>(kDated.size())) == kDated && session.cursorRow() == 25 &&
           session.cursorColumn() == 26;
  });
}

TEST(InfoScreenOnTerminal, LayoutInWhiteOnBlueWithRowTwentyFiveUnscrolled) {
  PtySession session;
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  session.send("i\r");
  ASSERT_TRUE(waitForInfoScreen(session)) << session.screenDump();
  session.settle();

  // Every cell, text and colours: the product line's separators (character 0) show as blank cells,
  // the maker's lines stand at their places and every other row is blank, so nothing scrolled when
  // row 25 was written.
  ExpectScreen(session, InfoScreenImage());
  EXPECT_EQ(session.cursorRow(), 25);
  EXPECT_EQ(session.cursorColumn(), 26);
}

// Any key ends the wait and is used for nothing else: an arrow in its SS3 form must neither reach
// the menu prompt (where it would sound the error tone) nor be taken as Esc (which would quit).
TEST(InfoScreenOnTerminal, AnyKeyReturnsToTheFullMenu) {
  struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Up arrow, SS3", "\x1bOA"},
      {"Right arrow, SS3", "\x1bOC"},
      {"Esc", "\x1b"},
      {"a letter that is a menu option", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
    session.send("i\r");
    ASSERT_TRUE(waitForInfoScreen(session)) << session.screenDump();

    const std::string before = TodayShown();
    session.send(c.key);
    ASSERT_TRUE(session.waitForText(24, 25, "Enter Option : ")) << session.screenDump();
    const std::string after = TodayShown();
    EXPECT_TRUE(session.waitFor([&] {
      return Shows(session, MainMenuImage(before)) || Shows(session, MainMenuImage(after));
    })) << session.screenDump();
    session.settle();
    ExpectScreen(session, MainMenuImage(Shows(session, MainMenuImage(before)) ? before : after));
    EXPECT_EQ(session.cursorRow(), 24);
    EXPECT_EQ(session.cursorColumn(), 40);
    EXPECT_EQ(session.bells(), 0);
    EXPECT_TRUE(session.running());

    session.send("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
  }
}

}  // namespace
}  // namespace tf::e2e
