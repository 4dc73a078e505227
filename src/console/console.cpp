#include "console/console.h"

#include <chrono>

#include "text/text_ops.h"

namespace tf {

using std::chrono::microseconds;
using std::chrono::milliseconds;

void Console::blankRow(int row) {
  screen_.moveCursor(row, 1);
  screen_.print(blanks(kColumns));
}

std::string Console::pollKey() {
  flush();
  return device_.readKey(milliseconds(0));
}

std::string Console::waitKey() {
  flush();
  return device_.readKey(std::nullopt);
}

void Console::errorTone() {
  flush();
  // At 120 quarter notes a minute a whole note lasts 2 s; the note sounds for 7/8 of its length.
  const microseconds whole = firstTone_ ? microseconds(500000) : microseconds(62500);
  const microseconds sounding = whole * 7 / 8;
  firstTone_ = false;
  device_.tone(220, sounding, whole - sounding);
}

void Console::beep() {
  flush();
  device_.bell();
}

}  // namespace tf
