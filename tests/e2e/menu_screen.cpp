// Expected screens for the end-to-end tests.

#include "e2e/menu_screen.h"

#include <gtest/gtest.h>

namespace tf::e2e {

// Builds the full 80 x 25 picture a test expects and compares it with what a PtySession shows.
// Each image starts as blank cells, and chained put() calls overwrite stretches of it, later ones
// winning where they overlap. WaitForMainMenu polls with Shows, which only answers yes or no,
// while ExpectScreen records test failures. A caller can therefore wait first, then pass the
// returned date to MainMenuImage and check the result with ExpectScreen.
ScreenImage::ScreenImage()
    : text_(25, std::string(80, ' ')),
      foregrounds_(25, std::string(80, '7')),
      backgrounds_(25, std::string(80, '1')) {}

// Row and column are not range-checked, and the text must end by column 80: a longer one would
// lengthen the row string, which could then no longer equal an 80-cell screen row.
ScreenImage& ScreenImage::put(int row, int column, std::string_view text, Pair pair) {
  std::size_t at = static_cast<std::size_t>(column - 1);
  text_[row - 1].replace(at, text.size(), text);
  // Only the background is repainted, since both pairs share foreground 7. A 30-character field at
  // column 15 turns string positions 14 to 43 to '0'.
  backgrounds_[row - 1].replace(at, text.size(), text.size(), pair == Pair::Field ? '0' : '1');
  return *this;
}

ScreenImage MainMenuImage(std::string_view date) {
  const std::string rule(80, '='), dates = "__/__/__";
  auto under = [](int width) { return std::string(static_cast<std::size_t>(width), '_'); };
  ScreenImage image;
  image.put(1, 1, "Esc = Quit").put(1, 14, "I = Info").put(1, 65, "Date : ").put(1, 72, date);
  image.put(3, 1, rule).put(6, 1, rule);
  image.put(4, 2, "A = Add New Records").put(4, 23, "F = Find / Alter Record");
  image.put(4, 48, "D = Delete Record").put(4, 67, "T = To Phone").put(5, 2, "V = View All");
  image.put(10, 3, "Company   : ").put(10, 15, under(30), Pair::Field);
  image.put(10, 47, "Contact : ").put(10, 57, under(21), Pair::Field);
  image.put(12, 3, "Address   : ").put(12, 15, under(25), Pair::Field);
  image.put(12, 47, "Tel No  : ").put(12, 57, under(15), Pair::Field);
  image.put(13, 13, ": ").put(13, 15, under(25), Pair::Field);
  image.put(13, 47, "Fax No  : ").put(13, 57, under(15), Pair::Field);
  image.put(14, 13, ": ").put(14, 15, under(25), Pair::Field);
  image.put(15, 13, ": ").put(15, 15, under(25), Pair::Field);
  image.put(15, 47, "Last Phoned : ").put(15, 61, dates, Pair::Field);
  image.put(16, 13, ": ").put(16, 15, under(25), Pair::Field);
  image.put(17, 3, "Post Code : ").put(17, 15, under(9), Pair::Field);
  image.put(17, 47, "Phone Back  : ").put(17, 61, dates, Pair::Field);
  image.put(20, 7, "Notes : ").put(20, 15, under(63), Pair::Field);
  // The single blank leaves the text as it was; the call is there to give the answer cell at
  // column 40, just after the 15-character prompt, the field background.
  image.put(24, 25, "Enter Option : ").put(24, 40, " ", Pair::Field);
  return image;
}

// The date on row 25 is fixed text, so unlike the main menu this image does not depend on the day
// of the run.
ScreenImage InfoScreenImage() {
  ScreenImage image;
  image.put(1, 1, "Telefiler Ver SH1.1");
  image.put(5, 3, "Telefiler is written and supported by").put(5, 44, "Harbour Lane Software");
  image.put(6, 44, "Unit 4, The Old Chandlery").put(7, 44, "Harbour Lane").put(8, 44, "Porthaven");
  image.put(9, 44, "Cornwall").put(10, 44, "PV3 7QX").put(12, 44, "Telephone : 01632 960412");
  image.put(15, 3, "We also offer :");
  image.put(18, 5, "Card index, mailing list and contact programs written to");
  image.put(19, 8, "order for your own business.");
  image.put(21, 5, "Transfer of your cards from other card index programs.");
  image.put(25, 1, "Press Any Key To Continue").put(25, 52, "Information Dated : 19/06/92");
  return image;
}

// Stops at the first differing row and reports nothing to the test framework, so it can be called
// repeatedly while the screen is still being drawn.
bool Shows(const PtySession& session, const ScreenImage& image) {
  for (int row = 1; row <= 25; ++row) {
    if (session.rowText(row) != image.text(row) || session.rowBackgrounds(row) != image.backgrounds(row) ||
        session.rowForegrounds(row) != image.foregrounds(row))
      return false;
  }
  return true;
}

void ExpectScreen(const PtySession& session, const ScreenImage& image) {
  for (int row = 1; row <= 25; ++row) {
    // The trace lasts for one pass of the loop, so a failure carries its own row number; EXPECT
    // rather than ASSERT lets the later rows be checked too.
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(session.rowText(row), image.text(row));
    EXPECT_EQ(session.rowForegrounds(row), image.foregrounds(row));
    EXPECT_EQ(session.rowBackgrounds(row), image.backgrounds(row));
  }
}

std::string WaitForMainMenu(PtySession& session) {
  const std::string before = TodayShown();
  if (!session.waitForText(24, 25, "Enter Option : ")) return "";
  const std::string after = TodayShown();
  for (const std::string& date : {before, after}) {
    // The prompt alone doesn't prove the other rows match, so each date gets up to half a second
    // for the whole screen to agree. On an ordinary day both dates are equal and the second pass
    // is simply more waiting.
    if (session.waitFor([&] { return Shows(session, MainMenuImage(date)); }, milliseconds(500))) return date;
  }
  return after;  // the menu is there but differs: the caller's comparison names the rows
}

}  // namespace tf::e2e
