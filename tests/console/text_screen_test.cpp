// The 80 x 25 text screen: writing, the pending wrap, line ends, scrolling of rows 1 to 24, row 25,
// tabTo and the cursor queries.
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tf {
namespace {

// Checks TextScreen by filling it with rows that can be told apart, writing or moving on it, and
// comparing the result, often with a copy noted just before. Most tests use the MarkedScreen
// fixture, so a row that moved, or one that changed when it should not, shows in rowText; colours
// are read cell by cell through at. The screen carries its cursor, colours and pending wrap from
// call to call, so a fixture test moves the cursor to a known place before it writes.
const Colours kBlue{7, 1};
const Colours kBlack{7, 0};

// The mark character that fills row `row` of the marked screen.
char markOf(int row) { return static_cast<char>('A' + row - 1); }

std::string markRow(int row) { return std::string(kColumns, markOf(row)); }

// A blue screen whose row r is 80 copies of the r-th letter (row 1 "A...", row 25 "Y..."), so that
// every row shows where it came from after a scroll.
class MarkedScreen : public ::testing::Test {
 protected:
  // The colours come before clearScreen because the clear blanks in the colours in force.
  // moveCursor drops the wrap left by the row before; without it the wrap out of row 24 would
  // scroll and row 25 would never be filled. This ends with blue in force and a wrap pending on
  // row 25, so a test that printed without moving first would scroll.
  void SetUp() override {
    screen.setColours(7, 1);
    screen.clearScreen();
    for (int row = 1; row <= kRows; ++row) {
      screen.moveCursor(row, 1);
      screen.print(markRow(row));
    }
  }

  // Rows 1 to 23 hold what rows 2 to 24 held before one scroll.
  void expectScrolledOnce(const TextScreen& before) {
    // Row 24 is left out because its content depends on what was written after the scroll, so the
    // caller checks it. Only text is compared, not colours.
    for (int row = 1; row < kScrollRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(screen.rowText(row), before.rowText(row + 1));
    }
  }

  void expectRowColours(int row, Colours colours) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(screen.at(row, column).colours, colours) << "row " << row << " column " << column;
    }
  }

  TextScreen screen;
};

TEST(TextScreenStart, CursorIsHiddenUntilShownAndThenStaysShown) {
  TextScreen screen;
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);

  screen.showCursor(4, 7);
  screen.moveCursor(24, 40);
  screen.print("x");
  screen.clearScreen();
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorFirstScanLine(), 4);
  EXPECT_EQ(screen.cursorLastScanLine(), 7);
}

TEST(TextScreenClear, BlanksAllRowsInTheCurrentColoursAndHomesTheCursor) {
  TextScreen screen;
  screen.moveCursor(25, 80);
  screen.print("x");  // row 25, column 80, and a pending wrap
  screen.setColours(7, 1);
  screen.clearScreen();

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(screen.at(row, column), (Cell{' ', kBlue})) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_FALSE(screen.pendingWrap());
}

TEST_F(MarkedScreen, WritesUseTheColoursInForceAndWrittenCellsKeepTheirs) {
  screen.moveCursor(5, 10);
  screen.setColours(7, 0);
  screen.print("ab");
  screen.setColours(7, 1);
  screen.print("c");

  // substr counts from 0, so 8 is column 9: the E before the text, the letters in columns 10 to
  // 12, then the E in column 13 under the cursor.
  EXPECT_EQ(screen.rowText(5).substr(8, 5), "EabcE");
  EXPECT_EQ(screen.at(5, 9), (Cell{'E', kBlue}));
  EXPECT_EQ(screen.at(5, 10), (Cell{'a', kBlack}));
  EXPECT_EQ(screen.at(5, 11), (Cell{'b', kBlack}));
  EXPECT_EQ(screen.at(5, 12), (Cell{'c', kBlue}));
  EXPECT_EQ(screen.cursorRow(), 5);
  EXPECT_EQ(screen.cursorColumn(), 13);
}

TEST_F(MarkedScreen, EightyBlanksOnRow24LeaveAPendingWrapAndDoNotScroll) {
  screen.moveCursor(24, 1);
  screen.print(std::string(kColumns, ' '));

  EXPECT_EQ(screen.rowText(1), markRow(1));
  EXPECT_EQ(screen.rowText(23), markRow(23));
  EXPECT_EQ(screen.rowText(24), std::string(kColumns, ' '));
  EXPECT_EQ(screen.rowText(25), markRow(25));
  EXPECT_TRUE(screen.pendingWrap());
  // These two answer where the next character would land: column 1, and row 24 again because that
  // character would scroll first.
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.cursorRow(), 24);
  // The visible cursor stays on the last cell written.
  EXPECT_EQ(screen.visibleRow(), 24);
  EXPECT_EQ(screen.visibleColumn(), 80);

  // A cursor move drops the wrap without a line end: nothing scrolls, the text lands where asked.
  const TextScreen before = screen;
  screen.moveCursor(3, 7);
  EXPECT_FALSE(screen.pendingWrap());
  screen.print("x");
  EXPECT_EQ(screen.at(3, 7), (Cell{'x', kBlue}));
  for (int row = 1; row <= kRows; ++row) {
    if (row != 3) {
      EXPECT_EQ(screen.rowText(row), before.rowText(row)) << "row " << row;
    }
  }
}

// Every way past the bottom of the scrolling area scrolls rows 1 to 24 up once and blanks row 24 in
// the colours in force; row 25 keeps what it holds, and the cursor ends on row 24.
TEST_F(MarkedScreen, GoingPastRow24ScrollsOnceAndRow25Stays) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> setUp;   // before the screen is noted
    std::function<void(TextScreen&)> goPast;  // the write that scrolls
    std::string row24;
    Colours row24Colours;
    std::string row25;
    int cursorColumn;
  } cases[] = {
      {"one more character after eighty on row 24",
       [](TextScreen& s) {
         s.moveCursor(24, 1);
         s.print(std::string(kColumns, ' '));
       },
       [](TextScreen& s) {
         s.setColours(7, 0);
         s.print("Z");
       },
       "Z" + std::string(kColumns - 1, ' '), kBlack, markRow(25), 2},
      {"a line end on row 25, after writing there", [](TextScreen& s) { s.moveCursor(25, 1); },
       [](TextScreen& s) { s.printLine("bottom"); }, std::string(kColumns, ' '), kBlue,
       "bottom" + markRow(25).substr(6), 1},
      {"a wrap pending on row 25",
       [](TextScreen& s) {
         s.moveCursor(25, 1);
         s.print(std::string(kColumns, '#'));
       },
       [](TextScreen& s) { s.print("q"); }, "q" + std::string(kColumns - 1, ' '), kBlue,
       std::string(kColumns, '#'), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest runs SetUp once per test, so it is called again here to give each case an unscrolled
    // screen with blue in force.
    SetUp();
    c.setUp(screen);
    // Noted after setUp, so in the first case the 80 blanks count as the old row 24 and are
    // expected on row 23.
    const TextScreen before = screen;
    c.goPast(screen);
    expectScrolledOnce(before);
    EXPECT_EQ(screen.rowText(24), c.row24);
    expectRowColours(24, c.row24Colours);
    EXPECT_EQ(screen.rowText(25), c.row25);
    expectRowColours(25, kBlue);
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
  }
}

TEST_F(MarkedScreen, PrintWrapsLongTextOntoTheNextRow) {
  screen.moveCursor(10, 76);
  screen.print("0123456789");

  // Columns 76 to 80 take 01234 and leave a wrap pending, which the 5 carries out; 56789 then
  // fills columns 1 to 5 of row 11. That row is not blanked first, hence the Ks.
  EXPECT_EQ(screen.rowText(10).substr(70), "JJJJJ01234");
  EXPECT_EQ(screen.rowText(11).substr(0, 8), "56789KKK");
  EXPECT_EQ(screen.rowText(12), markRow(12));
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorColumn(), 6);
}

// The eighty characters leave a wrap pending on row 10, and the line end must use up that wrap
// rather than add to it; two moves down would put the cursor on row 12.
TEST_F(MarkedScreen, PrintLineOfEightyCharactersMovesDownOneRowOnly) {
  screen.moveCursor(10, 1);
  screen.printLine(std::string(kColumns, '*'));

  EXPECT_EQ(screen.rowText(10), std::string(kColumns, '*'));
  EXPECT_EQ(screen.rowText(11), markRow(11));
  EXPECT_EQ(screen.rowText(12), markRow(12));
  EXPECT_FALSE(screen.pendingWrap());
  EXPECT_EQ(screen.cursorRow(), 11);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(MarkedScreen, PrintLineOnRow24ScrollsRowsOneTo24AndKeepsRow25) {
  screen.moveCursor(24, 1);
  screen.setColours(7, 0);
  screen.printLine("end");
  // The text is written before the scroll, so it is found one row up, with the 77 Xs that stood
  // behind it.
  EXPECT_EQ(screen.rowText(23), "end" + markRow(24).substr(3));
  EXPECT_EQ(screen.rowText(22), markRow(23));
  EXPECT_EQ(screen.rowText(1), markRow(2));
  EXPECT_EQ(screen.rowText(24), std::string(kColumns, ' '));
  expectRowColours(24, kBlack);
  EXPECT_EQ(screen.rowText(25), markRow(25));
  expectRowColours(25, kBlue);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(MarkedScreen, CursorQueriesDuringAPendingWrapNeitherMoveNorScroll) {
  struct {
    int row;
    // The next row down for rows 1 to 23, but 24 for both 24 and 25, since going on from either of
    // them scrolls.
    int expectedRow;
  } cases[] = {{1, 2}, {10, 11}, {23, 24}, {24, 24}, {25, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE("wrap pending on row " + std::to_string(c.row));
    // No SetUp is needed between cases: the move drops the wrap of the case before, so nothing
    // scrolls from one to the next.
    screen.moveCursor(c.row, 80);
    screen.print("!");
    const TextScreen before = screen;
    EXPECT_EQ(screen.cursorRow(), c.expectedRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.visibleRow(), c.row);
    EXPECT_EQ(screen.visibleColumn(), 80);
    EXPECT_TRUE(screen == before);
  }
}

// Blanks run from the cursor to the column before the target: 45 to 47 covers columns 45 and 46. A
// cursor already past the target goes to column 1 of the next row and leaves the rest of the old
// row as it was. A pending wrap counts as column 1 of the next row, so row 7 leads to row 8, not
// 9.
TEST_F(MarkedScreen, TabToWritesBlanksUpToTheColumn) {
  struct {
    const char* name;
    int row;
    int column;
    bool wrapPending;  // reach the start by writing into column 80 of `row`
    int target;
    int expectedRow;
    int expectedColumn;
    // The expected text of the row the cursor ends on (its other rows must not change).
    std::string expectedRowText;
  } cases[] = {
      {"already there", 7, 15, false, 15, 7, 15, markRow(7)},
      {"two short", 7, 45, false, 47, 7, 47, markRow(7).substr(0, 44) + "  " + markRow(7).substr(46)},
      {"to the last column", 7, 1, false, 80, 7, 80, std::string(79, ' ') + markOf(7)},
      {"beyond it", 7, 50, false, 10, 8, 10, std::string(9, ' ') + markRow(8).substr(9)},
      {"beyond, to column 1", 7, 50, false, 1, 8, 1, markRow(8)},
      {"wrap pending", 7, 80, true, 5, 8, 5, "    " + markRow(8).substr(4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    screen.moveCursor(c.row, c.column);
    // Writes the row's own letter into column 80, so a wrap becomes pending while the text of the
    // row stays the same.
    if (c.wrapPending) screen.print(std::string(1, markOf(c.row)));
    screen.setColours(7, 0);
    const TextScreen before = screen;
    screen.tabTo(c.target);

    EXPECT_EQ(screen.cursorRow(), c.expectedRow);
    EXPECT_EQ(screen.cursorColumn(), c.expectedColumn);
    EXPECT_EQ(screen.rowText(c.expectedRow), c.expectedRowText);
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.at(c.expectedRow, column);
      const Cell& old = before.at(c.expectedRow, column);
      // The marked rows hold no blanks and are blue, so a cell that differs is one tabTo wrote,
      // and it must be a black blank.
      if (cell != old) {
        EXPECT_EQ(cell, (Cell{' ', kBlack})) << "column " << column;
      }
    }
    for (int row = 1; row <= kRows; ++row) {
      if (row != c.expectedRow) {
        EXPECT_EQ(screen.rowText(row), before.rowText(row)) << "row " << row;
      }
    }
  }
}

TEST_F(MarkedScreen, TabToBeyondTheColumnOnRow24Scrolls) {
  screen.moveCursor(24, 30);
  const TextScreen before = screen;
  screen.tabTo(3);

  expectScrolledOnce(before);
  // All 80 Xs arrive on row 23, so the cells from column 30 on were not blanked before the line
  // end.
  EXPECT_EQ(screen.rowText(23), markRow(24));
  EXPECT_EQ(screen.rowText(24), std::string(kColumns, ' '));
  EXPECT_EQ(screen.rowText(25), markRow(25));
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 3);
}

}  // namespace
}  // namespace tf
