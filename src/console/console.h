// The console every screen draws on and reads keys from: the text screen model, the terminal
// device behind it, and the error tone's note length.
#pragma once

#include <string>
#include <string_view>

#include "console/terminal_device.h"
#include "console/text_screen.h"

namespace tf {

class Console {
 public:
  explicit Console(TerminalDevice& device) : device_(device) {}

  void moveCursor(int row, int column) { screen_.moveCursor(row, column); }
  void setColours(int foreground, int background) { screen_.setColours(foreground, background); }
  void clearScreen() { screen_.clearScreen(); }
  void print(std::string_view text) { screen_.print(text); }
  void printLine(std::string_view text) { screen_.printLine(text); }
  void tabTo(int column) { screen_.tabTo(column); }
  int cursorRow() const { return screen_.cursorRow(); }
  int cursorColumn() const { return screen_.cursorColumn(); }
  void showCursor(int firstScanLine, int lastScanLine) { screen_.showCursor(firstScanLine, lastScanLine); }
  // Blanks a row in the current colours: 80 blanks from column 1 with no line end, so nothing scrolls.
  void blankRow(int row);

  // Returns at once: the next key typed, or the empty text when none is waiting.
  std::string pollKey();
  // Shows the screen and waits, without using the processor, until a key arrives.
  std::string waitKey();
  // Whether the key pollKey or waitKey gave last came from a paste.
  bool keyWasPasted() const { return device_.lastKeyPasted(); }
  // Drops the rest of the paste that the last key came from.
  void dropPaste() { device_.dropPaste(); }
  // The refusal tone: 220 Hz, a quarter note the first time, a thirty-second note after that.
  void errorTone();
  // Waits for any tone to finish (tones block, so none is sounding), then rings the bell.
  void beep();
  // Today's date, as the device tells it.
  CalendarDate todayDate() { return device_.today(); }
  // Sends the screen to the terminal; done before every wait and at the end.
  void flush() { device_.present(screen_); }

  const TextScreen& screen() const { return screen_; }

 private:
  TextScreen screen_;
  TerminalDevice& device_;
  // The first tone of a run is a quarter note (0.5 s at 120 beats a minute); every later one 1/32.
  bool firstTone_ = true;
};

}  // namespace tf
