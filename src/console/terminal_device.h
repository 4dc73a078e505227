// The only door to the outside world: present a frame, read a key, sound a tone, ring the bell,
// tell today's date. The real one drives a POSIX terminal; tests use a scripted fake.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/text_screen.h"
#include "text/calendar_date.h"

namespace tf {

// Thrown by a device when the user leaves the program at a notice of the device's own (Esc while the
// window is too small to show the screen): the program ends as after Esc at the menu.
struct QuitRequested : std::runtime_error {
  QuitRequested() : std::runtime_error("left at the notice that the window is too small") {}
};

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  // Shows the frame: the terminal ends up showing exactly these cells and this cursor.
  virtual void present(const TextScreen& frame) = 0;
  // Waits for the next key, in the codes pollKey reports; no timeout waits as long as it takes.
  // An empty result means the timeout ran out with no key.
  virtual std::string readKey(std::optional<std::chrono::milliseconds> timeout) = 0;
  // Whether the key readKey gave last came from a paste (text the terminal marked as pasted).
  virtual bool lastKeyPasted() const { return false; }
  // Drops the rest of the paste that the last key came from: the keys waiting and those to come.
  virtual void dropPaste() {}
  // Sounds a tone for `sounding`, then stays silent for `silence`; returns when both are over.
  virtual void tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) = 0;
  // Rings the terminal's standard bell.
  virtual void bell() = 0;
  // Today's date: the system clock's on the real terminal, a date of the test's own on the fake.
  virtual CalendarDate today() = 0;
};

}  // namespace tf
