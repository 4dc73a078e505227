// The real terminal: a POSIX tty in raw mode. The only code that touches termios or writes to the
// tty. It draws on the normal screen (never the alternate one), so the last frame stays visible
// after the program ends.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/renderer.h"
#include "console/terminal_device.h"
#include "console/text_screen.h"

namespace tf {

class PosixTerminal : public TerminalDevice {
 public:
  // Puts the terminal into raw mode and takes over the signals that must restore it. Only one
  // PosixTerminal may exist at a time. Throws std::system_error when inputFd is no terminal.
  explicit PosixTerminal(int inputFd = 0, int outputFd = 1);
  // Restores the terminal.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void present(const TextScreen& frame) override;
  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override;
  void tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) override;
  void bell() override;
  CalendarDate today() override;

  // Undoes every mode this terminal set: the terminal's own line settings, colours, cursor
  // visibility and shape, the Linux console's bell; leaves the screen and the cursor's place as they
  // are. Safe to call more than once.
  void restore();

  // True when both descriptors are terminals.
  static bool isTerminal(int inputFd, int outputFd);

 private:
  using Clock = std::chrono::steady_clock;

  struct WindowSize {
    int rows = 0;
    int columns = 0;
  };

  void pump(std::optional<Clock::time_point> deadline, bool stopAtKey);
  void waitForInput(int timeoutMs);
  void decideLoneEsc();
  void readInput(bool keep);
  void handleSignals();
  void ensureRoomyWindow();
  void showSizeNotice(WindowSize size);
  WindowSize windowSize() const;
  void repaint();
  void writeAll(std::string_view bytes);

  int inputFd_;
  int outputFd_;
  TerminalKind kind_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  // When the last byte arrived: a lone Esc is decided after a quiet spell from then.
  Clock::time_point lastByte_{};
  TextScreen lastFrame_;
  bool framePresented_ = false;
  // Set when the next frame must be a full repaint: at the start, after a resize, after a stop.
  bool repaintNeeded_ = true;
  bool bellChanged_ = false;
  bool restored_ = false;
};

}  // namespace tf
