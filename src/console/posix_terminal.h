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

// Why the screen cannot run on a terminal of this type (the value of TERM, null when unset), as one
// line for standard error; nothing when it can. An unset, empty or "dumb" TERM names a terminal
// that cannot place the cursor or show colours.
std::optional<std::string> screenRefusal(const char* term);

// The wait for the rest of an escape sequence: the value of ESCDELAY in milliseconds (null when
// unset) when it is a whole number, as curses reads it, else 50 ms.
std::chrono::milliseconds escapeDelay(const char* escdelay);

// The character set of the user's locale (LANG, LC_ALL, LC_CTYPE): UTF-8 or not. The program's own
// locale is left as it was.
Charset localeCharset();

class PosixTerminal : public TerminalDevice {
 public:
  // What the terminal is and how it is read: its kind, how it shows characters outside ASCII, and
  // how long to wait for the rest of an escape sequence.
  struct Settings {
    TerminalKind kind = TerminalKind::xterm;
    Charset charset = Charset::utf8;
    std::chrono::milliseconds escDelay{50};
  };
  // The settings that TERM, ESCDELAY and the locale give.
  static Settings fromEnvironment();

  // Puts the terminal into raw mode, switches on bracketed paste and takes over the signals that
  // must restore it. Only one PosixTerminal may exist at a time. Throws std::system_error when
  // inputFd is no terminal.
  explicit PosixTerminal(int inputFd = 0, int outputFd = 1, Settings settings = fromEnvironment());
  // Restores the terminal.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void present(const TextScreen& frame) override;
  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override;
  bool lastKeyPasted() const override { return lastPaste_ != 0; }
  void dropPaste() override;
  void tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) override;
  void bell() override;
  CalendarDate today() override;

  // Undoes every mode this terminal set: the terminal's own line settings, colours, cursor
  // visibility and shape, bracketed paste, the Linux console's bell; leaves the screen and the cursor's place
  // as they are. Safe to call more than once.
  void restore();

  // True when both descriptors are terminals.
  static bool isTerminal(int inputFd, int outputFd);

 private:
  using Clock = std::chrono::steady_clock;

  struct WindowSize {
    int rows = 0;
    int columns = 0;
  };

  // A key waiting to be read, with the number of the paste it came in (0 when typed).
  struct QueuedKey {
    std::string code;
    unsigned paste = 0;
  };

  void enterRawMode();
  void pump(std::optional<Clock::time_point> deadline, bool stopAtKey);
  std::optional<Clock::time_point> nextDecision(std::optional<Clock::time_point> deadline) const;
  void waitForInput(int timeoutMs);
  void decideAfterQuiet();
  void readInput();
  void queueKey(std::string code, bool pasted);
  void trimTypeAhead();
  void handleSignals();
  bool takeSignalCodes();
  void ensureRoomyWindow();
  void waitAtSizeNotice();
  void showSizeNotice(WindowSize size);
  WindowSize windowSize() const;
  void repaint();
  void writeAll(std::string_view bytes);

  int inputFd_;
  int outputFd_;
  Settings settings_;
  KeyDecoder decoder_;
  // The type-ahead: keys read from the terminal and not yet taken.
  std::deque<QueuedKey> keys_;
  // True while a tone sounds: keys that arrive then beyond a full type-ahead are dropped.
  bool toneSounding_ = false;
  // Pastes are numbered as they begin; the paste of the last key taken (0: typed), and the paste
  // whose keys are dropped as they come (0: none).
  unsigned pastesBegun_ = 0;
  unsigned lastPaste_ = 0;
  unsigned droppedPaste_ = 0;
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
