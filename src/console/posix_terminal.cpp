#include "console/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "console/keys.h"

namespace tf {

namespace {

using std::chrono::milliseconds;

// How long the terminal must stay quiet after an Esc before it counts as the Esc key, unless
// ESCDELAY says otherwise. Over a slow link the bytes of one key can come tens of milliseconds
// apart; a person still notices no delay.
constexpr milliseconds kDefaultEscDelay{50};

// A paste whose end marker has not come after this long a quiet spell has ended all the same: a
// terminal sends a paste in one go, and a marker lost on the way must not keep every later key a
// pasted one.
constexpr milliseconds kPasteQuiet{1000};

// The PC keyboard's type-ahead held 15 keys; keys that came while a tone sounded beyond them were
// dropped. So a flood of refused keys costs 15 tones, not one for each key.
constexpr std::size_t kTypeAhead = 15;

// Switches the keypad to its numeric mode, which is every terminal's default: keypad keys then
// send digits or the cursor block's sequences, never the application forms.
constexpr std::string_view kNumericKeypad = "\x1b>";
// Bracketed paste: the terminal marks pasted text, so that a paste can be told from typing.
constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

// Codes written on the wake-up pipe by the signal handlers.
constexpr char kResized = 'W';
constexpr char kContinued = 'C';

// Everything the signal handlers need to put the terminal back. Handlers can reach only static
// storage, so this is the one object of its kind; it is set up and torn down by PosixTerminal.
struct TerminalGuard {
  volatile std::sig_atomic_t active = 0;     // raw mode is in force and must be undone
  volatile std::sig_atomic_t signalled = 0;  // a handler has written on the wake-up pipe
  bool inUse = false;
  int inputFd = -1;
  int outputFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios original{};
  termios raw{};
  // The bytes that undo the modes set on the terminal, made before any signal can need them.
  char reset[64] = {};
  std::size_t resetLength = 0;
  std::terminate_handler previousTerminate = nullptr;
};

TerminalGuard guard;

// Every signal whose handling this terminal takes over, with what was there before. SIGTERM, SIGHUP,
// SIGINT and SIGQUIT end the program after the terminal is given back.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction previousActions[std::size(kHandledSignals)];

// Writes all the bytes, async-signal-safe, giving up quietly on an error: used on the way out.
void writeQuietly(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Puts the terminal's colours, cursor and line settings back as they were; async-signal-safe.
void undoTerminalModes() {
  if (!guard.active) return;
  writeQuietly(guard.outputFd, guard.reset, guard.resetLength);
  ::tcsetattr(guard.inputFd, TCSANOW, &guard.original);
}

// Tells the waiting loop that a signal came; async-signal-safe.
void wake(char code) {
  guard.signalled = 1;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(guard.wakeWrite, &code, 1);
  errno = saved;
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT: give the terminal back, then die of the signal as if no handler
// had been there (SA_RESETHAND has put the default action back; the raised signal waits until the
// handler returns).
void onFatalSignal(int signal) {
  const int saved = errno;
  undoTerminalModes();
  guard.active = 0;
  ::raise(signal);
  errno = saved;
}

// SIGTSTP: give the terminal back and stop; when continued, take up raw mode and the handler again.
// The stop may never happen (a process group without a parent in the session discards it), so
// raw mode is taken up here as well as by the SIGCONT handler.
void onStop(int) {
  const int saved = errno;
  undoTerminalModes();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  ::raise(SIGTSTP);
  if (guard.active) ::tcsetattr(guard.inputFd, TCSANOW, &guard.raw);
  wake(kContinued);
  struct sigaction again {};
  again.sa_handler = onStop;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &again, nullptr);
  errno = saved;
}

// SIGCONT: back from a stop, whoever stopped us; raw mode again, and a full repaint.
void onContinue(int) {
  const int saved = errno;
  if (guard.active) ::tcsetattr(guard.inputFd, TCSANOW, &guard.raw);
  errno = saved;
  wake(kContinued);
}

// SIGWINCH: the window changed size; the waiting loop repaints.
void onResize(int) { wake(kResized); }

// std::terminate: give the terminal back before the program is aborted.
void onTerminate() {
  undoTerminalModes();
  guard.active = 0;
  if (guard.previousTerminate) guard.previousTerminate();
  std::abort();
}

// std::exit from anywhere: give the terminal back.
void onExit() {
  undoTerminalModes();
  guard.active = 0;
}

// Installs a handler for one signal and keeps what was there before.
void takeSignal(int signal, void (*handler)(int), int flags, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, &previous);
}

// Installs the handlers of every signal this terminal takes over.
void takeSignals() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    const int signal = kHandledSignals[i];
    void (*handler)(int) = onFatalSignal;
    int flags = SA_RESETHAND;
    if (signal == SIGTSTP) handler = onStop, flags = SA_RESTART;
    if (signal == SIGCONT) handler = onContinue, flags = SA_RESTART;
    if (signal == SIGWINCH) handler = onResize, flags = SA_RESTART;
    takeSignal(signal, handler, flags, previousActions[i]);
  }
}

// Puts back the handlers that were there before.
void giveBackSignals() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    ::sigaction(kHandledSignals[i], &previousActions[i], nullptr);
  }
}

// The line settings of raw mode: every byte reaches the program at once and unchanged.
termios rawMode(termios mode) {
  mode.c_iflag &= ~BRKINT;  // a break on the line is no interrupt signal
  mode.c_iflag &= ~ICRNL;   // Enter arrives as 13, as the PC reports it (10 is taken as Enter too)
  mode.c_iflag &= ~INLCR;   // a 10 is not turned into 13 either
  mode.c_iflag &= ~IGNCR;   // and a 13 is not thrown away
  mode.c_iflag &= ~INPCK;   // no parity checking
  mode.c_iflag &= ~ISTRIP;  // keep the eighth bit: UTF-8 needs it
  mode.c_iflag &= ~IXON;    // Ctrl-S and Ctrl-Q are keys, not flow control
  mode.c_oflag &= ~OPOST;   // bytes go out as written: no 10 turned into 13 10
  mode.c_cflag &= ~CSIZE;   // eight-bit characters ...
  mode.c_cflag |= CS8;      // ... as UTF-8 needs them
  mode.c_lflag &= ~ECHO;    // nothing typed is echoed
  mode.c_lflag &= ~ICANON;  // keys arrive one by one, not a line at a time
  mode.c_lflag &= ~IEXTEN;  // Ctrl-V and Ctrl-O are keys
  mode.c_lflag &= ~ISIG;    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
  mode.c_cc[VMIN] = 0;      // a read returns what has come; poll(2) does all the waiting
  mode.c_cc[VTIME] = 0;     // no timer in the line discipline: the Esc delay is ours
  return mode;
}

// The Linux console (TERM=linux) has its own cursor sizes and a bell of settable pitch.
TerminalKind kindOf(const char* term) {
  return term && std::strncmp(term, "linux", 5) == 0 ? TerminalKind::linuxConsole : TerminalKind::xterm;
}

// The bytes that switch on the modes the program reads the keyboard in.
std::string modeBytes() { return std::string(kNumericKeypad) + std::string(kBracketedPasteOn); }

// The bytes that undo what the program does to the terminal's state: colours reset, the cursor
// shown with the terminal's own shape, bracketed paste off, the Linux console's bell back to its
// pitch and length. The screen and the cursor's place are left alone, so the last frame stays
// visible.
std::string resetBytes(TerminalKind kind) {
  std::string bytes = "\x1b[0m" + cursorShapeReset(kind) + "\x1b[?25h" + std::string(kBracketedPasteOff);
  if (kind == TerminalKind::linuxConsole) bytes += "\x1b[10]\x1b[11]";
  return bytes;
}

// Milliseconds from now until then, rounded up so that a wait never ends early; at least 0.
int millisecondsUntil(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  if (then <= now) return 0;
  const auto wait = std::chrono::ceil<milliseconds>(then - now).count();
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The terminal's line settings as the program found them.
termios lineSettings(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) throwSystemError("the terminal's settings cannot be read");
  return settings;
}

// Fills the guard with everything a signal handler needs to give the terminal back, and the pipe
// on which the handlers wake the waiting loop.
void armGuard(int inputFd, int outputFd, const termios& original, TerminalKind kind) {
  int wakePipe[2];
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) throwSystemError("no pipe for signals");
  const std::string reset = resetBytes(kind);
  guard.inUse = true;
  guard.inputFd = inputFd;
  guard.outputFd = outputFd;
  guard.wakeRead = wakePipe[0];
  guard.wakeWrite = wakePipe[1];
  guard.original = original;
  guard.raw = rawMode(original);
  guard.resetLength = reset.copy(guard.reset, sizeof guard.reset);
  guard.signalled = 0;
}

// Takes over every way out that must give the terminal back: the signals, std::terminate and
// std::exit.
void takeOverWaysOut() {
  takeSignals();
  guard.previousTerminate = std::set_terminate(onTerminate);
  static const bool exitHandled = std::atexit(onExit) == 0;
  (void)exitHandled;
}

}  // namespace

std::optional<std::string> screenRefusal(const char* term) {
  if (term && *term != '\0' && std::strcmp(term, "dumb") != 0) return std::nullopt;
  return std::string("telefiler: the terminal type TERM is ") +
         (term ? (*term ? "dumb" : "empty") : "not set") +
         ": the screen needs a terminal that can place the cursor and show colours (such as TERM=xterm);"
         " see telefiler --help\n";
}

std::chrono::milliseconds escapeDelay(const char* escdelay) {
  if (!escdelay || *escdelay == '\0') return kDefaultEscDelay;
  long value = 0;
  for (const char* c = escdelay; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return kDefaultEscDelay;
    // A wait beyond an hour is an hour: it only has to stay clear of overflow.
    value = std::min(value * 10 + (*c - '0'), 3600L * 1000);
  }
  return milliseconds(value);
}

Charset localeCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  Charset charset = Charset::ascii;
  if (std::setlocale(LC_CTYPE, "")) {
    const std::string codeset = ::nl_langinfo(CODESET);
    if (::strcasecmp(codeset.c_str(), "UTF-8") == 0 || ::strcasecmp(codeset.c_str(), "UTF8") == 0)
      charset = Charset::utf8;
  }
  // The rest of the program keeps the locale it had: only the character set was wanted.
  std::setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

PosixTerminal::Settings PosixTerminal::fromEnvironment() {
  return {kindOf(std::getenv("TERM")), localeCharset(), escapeDelay(std::getenv("ESCDELAY"))};
}

PosixTerminal::PosixTerminal(int inputFd, int outputFd, Settings settings)
    : inputFd_(inputFd), outputFd_(outputFd), settings_(settings) {
  if (guard.inUse) throw std::logic_error("only one PosixTerminal may exist at a time");
  armGuard(inputFd, outputFd, lineSettings(inputFd), settings_.kind);
  takeOverWaysOut();
  enterRawMode();
}

// Puts the line into raw mode and switches on the keyboard's modes; gives everything back if the
// terminal refuses.
void PosixTerminal::enterRawMode() {
  if (::tcsetattr(inputFd_, TCSANOW, &guard.raw) != 0) {
    const int error = errno;
    restore();
    throw std::system_error(error, std::generic_category(), "the terminal cannot be put in raw mode");
  }
  guard.active = 1;
  const std::string modes = modeBytes();
  writeQuietly(outputFd_, modes.data(), modes.size());
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  undoTerminalModes();
  guard.active = 0;
  giveBackSignals();
  std::set_terminate(guard.previousTerminate);
  ::close(guard.wakeRead);
  ::close(guard.wakeWrite);
  guard.wakeRead = guard.wakeWrite = -1;
  guard.inUse = false;
}

bool PosixTerminal::isTerminal(int inputFd, int outputFd) { return ::isatty(inputFd) && ::isatty(outputFd); }

void PosixTerminal::present(const TextScreen& frame) {
  handleSignals();
  if (repaintNeeded_) {
    ensureRoomyWindow();
    writeAll(renderRepaint(frame, settings_.kind, settings_.charset));
    repaintNeeded_ = false;
  } else {
    const std::string bytes = renderFrame(&lastFrame_, frame, settings_.kind, settings_.charset);
    if (!bytes.empty()) writeAll(bytes);
  }
  lastFrame_ = frame;
  framePresented_ = true;
}

std::string PosixTerminal::readKey(std::optional<milliseconds> timeout) {
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  if (keys_.empty()) pump(deadline, true);
  if (keys_.empty()) return {};
  QueuedKey key = std::move(keys_.front());
  keys_.pop_front();
  lastPaste_ = key.paste;
  return std::move(key.code);
}

void PosixTerminal::dropPaste() {
  if (lastPaste_ == 0) return;
  std::erase_if(keys_, [&](const QueuedKey& key) { return key.paste == lastPaste_; });
  if (decoder_.inPaste() && pastesBegun_ == lastPaste_) droppedPaste_ = lastPaste_;
}

void PosixTerminal::tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) {
  const Clock::time_point end = Clock::now() + sounding + silence;
  if (sounding.count() > 0) {
    std::string bytes;
    if (settings_.kind == TerminalKind::linuxConsole) {
      // The console's bell takes a pitch in hertz and a length in milliseconds.
      const auto length = std::chrono::ceil<milliseconds>(sounding).count();
      bytes = "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(length) + "]";
      bellChanged_ = true;
    }
    writeAll(bytes + '\a');
  }
  // The tone holds the keys typed meanwhile, as many as the type-ahead takes; they are read as they
  // come, so that their timing (a lone Esc) is kept.
  trimTypeAhead();
  struct Sounding {
    bool& flag;
    explicit Sounding(bool& f) : flag(f) { flag = true; }
    ~Sounding() { flag = false; }
  } toneGuard{toneSounding_};
  pump(end, false);
}

void PosixTerminal::bell() {
  std::string bytes;
  if (bellChanged_) bytes = "\x1b[10]\x1b[11]";  // the console's own pitch and length again
  bellChanged_ = false;
  writeAll(bytes + '\a');
}

CalendarDate PosixTerminal::today() { return clockToday(); }

// Reads and decodes input until a key is queued (when stopAtKey) or the deadline has passed; with
// no deadline it waits as long as it takes. Input that is already there is always read, even when
// the deadline is now.
void PosixTerminal::pump(std::optional<Clock::time_point> deadline, bool stopAtKey) {
  for (bool polled = false;; polled = true) {
    decideAfterQuiet();
    if (stopAtKey && !keys_.empty()) return;
    const Clock::time_point now = Clock::now();
    if (polled && deadline && now >= *deadline) return;
    const std::optional<Clock::time_point> wakeAt = nextDecision(deadline);
    waitForInput(wakeAt ? millisecondsUntil(*wakeAt, now) : -1);
  }
}

// When the wait must end: at the deadline, or earlier when a quiet spell would decide a lone Esc or
// end a paste whose end marker never came.
std::optional<PosixTerminal::Clock::time_point> PosixTerminal::nextDecision(
    std::optional<Clock::time_point> deadline) const {
  std::optional<Clock::time_point> wakeAt = deadline;
  auto before = [&](Clock::time_point then) {
    if (!wakeAt || then < *wakeAt) wakeAt = then;
  };
  if (decoder_.pending()) before(lastByte_ + settings_.escDelay);
  if (decoder_.inPaste()) before(lastByte_ + kPasteQuiet);
  return wakeAt;
}

// Blocks in poll(2) until a byte or a signal comes or the time (-1: none) runs out, and takes in
// what came.
void PosixTerminal::waitForInput(int timeoutMs) {
  pollfd fds[2] = {{inputFd_, POLLIN, 0}, {guard.wakeRead, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throwSystemError("waiting for a key failed");
  }
  if (fds[1].revents & POLLIN) handleSignals();
  if (fds[0].revents & POLLNVAL) throw std::runtime_error("the terminal is closed");
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput();
}

// What a quiet spell decides: a sequence that began with Esc and has had no byte for the Esc delay
// is decided now, and a paste without its end marker is over.
void PosixTerminal::decideAfterQuiet() {
  const Clock::duration quiet = Clock::now() - lastByte_;
  if (decoder_.pending() && quiet >= settings_.escDelay) {
    if (std::optional<std::string> key = decoder_.timeout()) queueKey(std::move(*key), false);
  }
  if (decoder_.inPaste() && !decoder_.pending() && quiet >= kPasteQuiet) {
    decoder_.endPaste();
    droppedPaste_ = 0;
  }
}

// Reads what the terminal has sent, decodes it and queues the keys.
void PosixTerminal::readInput() {
  unsigned char bytes[512];
  const ssize_t n = ::read(inputFd_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // Poll said there was input, so nothing at all means the terminal has hung up.
  if (n <= 0) throw std::runtime_error("the terminal has gone away");
  for (ssize_t i = 0; i < n; ++i) {
    const bool wasInPaste = decoder_.inPaste();
    KeyDecoder::Step step = decoder_.feed(bytes[i]);
    if (!wasInPaste && decoder_.inPaste()) ++pastesBegun_;
    if (wasInPaste && !decoder_.inPaste()) droppedPaste_ = 0;
    if (step.outcome == KeyDecoder::Outcome::key) queueKey(std::move(step.key), step.pasted);
  }
  lastByte_ = Clock::now();
}

// Puts a key into the type-ahead, unless its paste is being dropped or it comes while a tone sounds
// and the type-ahead is full. Esc is always taken: it is how the user stops a flood.
void PosixTerminal::queueKey(std::string code, bool pasted) {
  if (pasted && droppedPaste_ != 0) return;
  if (toneSounding_ && keys_.size() >= kTypeAhead && code != keys::kEsc) return;
  keys_.push_back({std::move(code), pasted ? pastesBegun_ : 0});
}

// At a tone the type-ahead holds its 15 oldest keys, and any Esc; the rest are dropped. Every key
// waiting came after the refused key, so keys typed ahead with no refusal among them never get here.
void PosixTerminal::trimTypeAhead() {
  std::size_t kept = 0;
  std::erase_if(keys_, [&](const QueuedKey& key) {
    if (key.code == keys::kEsc) return false;
    return ++kept > kTypeAhead;
  });
}

// Takes in what the signal handlers reported: after a resize or a stop, the whole frame is painted
// again (after waiting for a window of 80 x 25, if it is smaller).
void PosixTerminal::handleSignals() {
  if (!guard.signalled) return;
  if (takeSignalCodes()) repaintNeeded_ = true;
  if (repaintNeeded_ && framePresented_) repaint();
}

// Reads the codes the signal handlers wrote; true when a resize or a stop calls for a repaint. Back
// from a stop, the keyboard's modes, which the stop undid, are switched on again.
bool PosixTerminal::takeSignalCodes() {
  guard.signalled = 0;
  bool repaint = false;
  char codes[64];
  ssize_t n;
  while ((n = ::read(guard.wakeRead, codes, sizeof codes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (codes[i] == kContinued) writeAll(modeBytes());
      if (codes[i] == kResized || codes[i] == kContinued) repaint = true;
    }
  }
  return repaint;
}

// Paints the last frame again from nothing.
void PosixTerminal::repaint() {
  ensureRoomyWindow();
  writeAll(renderRepaint(lastFrame_, settings_.kind, settings_.charset));
  repaintNeeded_ = false;
}

// While the window is smaller than 80 x 25, shows a notice and waits for it to grow. A window that
// does not tell its size is taken to be large enough.
void PosixTerminal::ensureRoomyWindow() {
  for (;;) {
    const WindowSize size = windowSize();
    if (size.rows == 0 || size.columns == 0 || (size.rows >= kRows && size.columns >= kColumns)) return;
    showSizeNotice(size);
    repaintNeeded_ = true;
    waitAtSizeNotice();
  }
}

// Waits at the notice for the window to change. Esc ends the program, as Esc at the menu does;
// other keys typed meanwhile are dropped, and the keys typed ahead before the notice wait on.
void PosixTerminal::waitAtSizeNotice() {
  std::deque<QueuedKey> typedAhead;
  typedAhead.swap(keys_);
  decoder_.reset();
  for (;;) {
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {guard.wakeRead, POLLIN, 0}};
    const std::optional<Clock::time_point> wakeAt = nextDecision(std::nullopt);
    const int timeoutMs = wakeAt ? millisecondsUntil(*wakeAt, Clock::now()) : -1;
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
      throwSystemError("waiting for a larger window failed");
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput();
    decideAfterQuiet();
    const bool esc =
        std::any_of(keys_.begin(), keys_.end(), [](const QueuedKey& key) { return key.code == keys::kEsc; });
    keys_.clear();
    if (esc) {
      writeAll("\r\n");  // the shell's prompt starts below the notice
      throw QuitRequested();
    }
    if (fds[1].revents & POLLIN) break;
  }
  takeSignalCodes();
  decoder_.reset();
  keys_.swap(typedAhead);
}

// Clears the window and says what size it needs to be, and how to leave.
void PosixTerminal::showSizeNotice(WindowSize size) {
  std::string notice = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  notice += "Telefiler needs a window of at least 80 columns by 25 rows.\r\n";
  notice += "This window has " + std::to_string(size.columns) + " columns and " + std::to_string(size.rows) +
            " rows.\r\n";
  notice += "Make the window larger to go on, or press Esc to quit\r\n";
  notice += "(a card being typed is not saved).";
  writeAll(notice);
}

PosixTerminal::WindowSize PosixTerminal::windowSize() const {
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

// Writes all the bytes of one frame with one write(2), looping only on short writes and EINTR.
void PosixTerminal::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{outputFd_, POLLOUT, 0};
      ::poll(&out, 1, -1);
      continue;
    }
    if (n <= 0) throwSystemError("writing to the terminal failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tf
