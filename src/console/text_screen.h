// The 80 x 25 text screen as a plain value: cells, cursor, pending wrap, colours. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tf {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Rows 1 to 24 scroll; row 25 never does.
inline constexpr int kScrollRows = 24;

// A foreground and a background number of the 16-colour PC text palette.
struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Colours&) const = default;
};

// One character cell: a code page 437 byte and its colour pair.
struct Cell {
  std::uint8_t character = ' ';
  Colours colours{};
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  // The cursor goes to that cell (1-based); a pending wrap is dropped without a line end.
  void moveCursor(int row, int column);
  // Later writes and clears use this pair; cells already written keep theirs.
  void setColours(int foreground, int background);
  // All 25 rows become blank cells in the current colours; the cursor goes to row 1, column 1.
  void clearScreen();
  // Writes the text from the cursor to the right, one byte per cell, with no line end.
  void print(std::string_view text);
  // print, then end the line.
  void printLine(std::string_view text);
  // Writes blanks up to the cell before the column, ending the line first if the cursor is past it.
  void tabTo(int column);
  // The cursor's row; during a pending wrap the row the next character would go to.
  int cursorRow() const;
  // The cursor's column; 1 during a pending wrap.
  int cursorColumn() const;
  // Makes the cursor visible with the given first and last scan lines (0 to 31).
  void showCursor(int firstScanLine, int lastScanLine);

  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  // The characters of one row as a string of 80 bytes.
  std::string rowText(int row) const;
  // Where the cursor is drawn: during a pending wrap it stays on column 80.
  int visibleRow() const { return row_; }
  int visibleColumn() const { return pendingWrap_ ? kColumns : column_; }
  bool pendingWrap() const { return pendingWrap_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorFirstScanLine() const { return firstScanLine_; }
  int cursorLastScanLine() const { return lastScanLine_; }
  Colours colours() const { return colours_; }

  bool operator==(const TextScreen&) const = default;

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void putCharacter(std::uint8_t character);
  void lineEnd();
  void scrollUp();

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  // Set when a character has just gone into column 80; the next character or line end carries it out.
  bool pendingWrap_ = false;
  Colours colours_{};
  bool cursorVisible_ = false;
  int firstScanLine_ = 0;
  int lastScanLine_ = 0;
};

}  // namespace tf
