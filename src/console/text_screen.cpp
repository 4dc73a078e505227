#include "console/text_screen.h"

#include <algorithm>
#include <cassert>

namespace tf {

void TextScreen::moveCursor(int row, int column) {
  assert(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  pendingWrap_ = false;
}

void TextScreen::setColours(int foreground, int background) {
  colours_ = Colours{static_cast<std::uint8_t>(foreground & 15), static_cast<std::uint8_t>(background & 15)};
}

void TextScreen::clearScreen() {
  cells_.fill(Cell{' ', colours_});
  row_ = 1;
  column_ = 1;
  pendingWrap_ = false;
}

void TextScreen::print(std::string_view text) {
  for (char c : text) putCharacter(static_cast<std::uint8_t>(c));
}

void TextScreen::printLine(std::string_view text) {
  print(text);
  lineEnd();
}

void TextScreen::tabTo(int column) {
  // A cursor waiting to wrap stands logically at column 81, beyond every column.
  if (pendingWrap_ || column_ > column) lineEnd();
  while (column_ < column) putCharacter(' ');
}

int TextScreen::cursorRow() const {
  if (!pendingWrap_) return row_;
  return row_ >= kScrollRows ? kScrollRows : row_ + 1;
}

int TextScreen::cursorColumn() const { return pendingWrap_ ? 1 : column_; }

void TextScreen::showCursor(int firstScanLine, int lastScanLine) {
  cursorVisible_ = true;
  firstScanLine_ = std::clamp(firstScanLine, 0, 31);
  lastScanLine_ = std::clamp(lastScanLine, 0, 31);
}

std::string TextScreen::rowText(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column)
    text[column - 1] = static_cast<char>(at(row, column).character);
  return text;
}

void TextScreen::putCharacter(std::uint8_t character) {
  if (pendingWrap_) lineEnd();
  cells_[index(row_, column_)] = Cell{character, colours_};
  if (column_ == kColumns) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

// The cursor goes to column 1 of the next row. Row 24 is the last row of the scrolling area: there,
// and on row 25 (which never scrolls), rows 1 to 24 move up and the cursor ends on row 24.
void TextScreen::lineEnd() {
  pendingWrap_ = false;
  column_ = 1;
  if (row_ >= kScrollRows) {
    scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

void TextScreen::scrollUp() {
  auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  std::copy(rowStart(2), rowStart(kScrollRows + 1), rowStart(1));
  std::fill(rowStart(kScrollRows), rowStart(kScrollRows + 1), Cell{' ', colours_});
}

}  // namespace tf
