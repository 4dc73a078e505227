// The main menu as a real terminal shows it: the start-up screen and refused options.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

TEST(MenuOnTerminal, StartUpScreenIsTheMenuWithTheBlankCard) {
  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  ExpectScreen(session, MainMenuImage(date));
  EXPECT_EQ(session.cursorRow(), 24);
  EXPECT_EQ(session.cursorColumn(), 40);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(session.running());
}

// Every refusal sounds the error tone, which an xterm gives as its bell, and leaves the menu
// exactly as it was, waiting at its prompt.
TEST(MenuOnTerminal, RefusedOptionSoundsTheToneAndKeepsThePrompt) {
  struct {
    const char* name;
    const char* keys;
  } cases[] = {
      {"a letter that is no option", "x\r"},
      {"Enter with nothing typed", "\r"},
      {"Up with nothing typed", "\x1b[A"},
      {"a digit", "7\r"},
  };
  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();
  const ScreenImage menu = MainMenuImage(date);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int bellsBefore = session.bells();
    session.send(c.keys);
    EXPECT_TRUE(session.waitFor([&] { return session.bells() > bellsBefore; })) << "no bell";
    EXPECT_TRUE(session.waitFor([&] { return Shows(session, menu); }, milliseconds(2000)));
    ExpectScreen(session, menu);
    EXPECT_EQ(session.cursorRow(), 24);
    EXPECT_EQ(session.cursorColumn(), 40);
    EXPECT_TRUE(session.cursorVisible());
  }
  EXPECT_TRUE(session.running());
}

TEST(MenuOnTerminal, TypedOptionShowsInTheAnswerCellUntilEnter) {
  PtySession session;
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();

  session.send("q");
  ASSERT_TRUE(session.waitForText(24, 40, "q")) << session.screenDump();
  const Cell answer = session.cell(24, 40);
  EXPECT_EQ(answer.foreground, 7);
  EXPECT_EQ(answer.background, 0);
  EXPECT_TRUE(session.waitForCursor(24, 41));
}

}  // namespace
}  // namespace tf::e2e
