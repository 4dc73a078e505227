// The information screen on a real terminal: its layout, all white on blue, row 25 written without
// scrolling, and any key (an extended one too) back to the full menu.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr std::string_view kPressAnyKey = "Press Any Key To Continue";
constexpr std::string_view kDated = "Information Dated : 19/06/92";

// The column of the first cell on the row that is not a blank; 0 for a blank row.
int firstShownColumn(const PtySession& session, int row) {
  const std::string text = session.rowText(row);
  const std::size_t at = text.find_first_not_of(' ');
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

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

  // The separators of the product line are character 0, which shows as a blank cell.
  EXPECT_EQ(session.text(1, 1, 19), "Telefiler Ver SH1.1");
  EXPECT_EQ(session.cell(1, 10).text, " ");
  EXPECT_EQ(session.cell(1, 14).text, " ");
  EXPECT_EQ(session.text(1, 20, 61), std::string(61, ' '));

  EXPECT_EQ(session.rowText(25),
            std::string(kPressAnyKey) + std::string(26, ' ') + std::string(kDated) + " ");

  // Where each row's text begins: the maker's lines at their places, every other row blank (so
  // nothing scrolled when row 25 was written).
  struct {
    int row;
    int column;  // 0: the row is blank
  } rows[] = {{1, 1},   {2, 0},  {3, 0},   {4, 0},  {5, 3},  {6, 44}, {7, 44}, {8, 44}, {9, 44},
              {10, 44}, {11, 0}, {12, 44}, {13, 0}, {14, 0}, {15, 3}, {16, 0}, {17, 0}, {18, 5},
              {19, 8},  {20, 0}, {21, 5},  {22, 0}, {23, 0}, {24, 0}, {25, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(firstShownColumn(session, r.row), r.column) << session.rowText(r.row);
  }
  EXPECT_NE(session.text(5, 44, 1), " ") << "the maker's name begins in column 44 of row 5";

  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(session.rowForegrounds(row), std::string(80, '7'));
    EXPECT_EQ(session.rowBackgrounds(row), std::string(80, '1'));
  }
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
