// Expected screens for the end-to-end tests: text and colours of every cell, compared whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"

namespace tf::e2e {

// The two colour pairs the program uses.
enum class Pair { Screen, Field };  // 7 on 1 (white on blue), 7 on 0 (white on black)

// An 80 x 25 screen of expected cells: text, foreground and background per row.
class ScreenImage {
 public:
  // A screen of blue blanks, as a clear screen in 7 on 1 leaves it.
  ScreenImage();
  // Puts `text` at `row`, `column` (1-based) in the given pair.
  ScreenImage& put(int row, int column, std::string_view text, Pair pair = Pair::Screen);

  const std::string& text(int row) const { return text_[row - 1]; }
  const std::string& foregrounds(int row) const { return foregrounds_[row - 1]; }
  const std::string& backgrounds(int row) const { return backgrounds_[row - 1]; }

 private:
  std::vector<std::string> text_, foregrounds_, backgrounds_;
};

// The main menu as it shows after start-up, with `date` (dd/mm/yy) on row 1 and the blank card.
ScreenImage MainMenuImage(std::string_view date);

// The information screen: the product line (its separators show as blank cells), the maker's
// block and row 25, all white on blue.
ScreenImage InfoScreenImage();

// Whether every cell of the session's screen matches the image.
bool Shows(const PtySession& session, const ScreenImage& image);

// Checks every row of the session's screen against the image, naming the rows that differ.
void ExpectScreen(const PtySession& session, const ScreenImage& image);

// Waits for the start-up menu and gives the date it should show (today, as read before or after
// the wait, so that a run across midnight still matches); empty if no option prompt appeared.
std::string WaitForMainMenu(PtySession& session);

}  // namespace tf::e2e
