// The end-to-end harness: pseudo-terminal, child process, libvterm screen and card-file bytes.

#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "support/pty_start.h"

// Runs the program on a pseudo-terminal and turns what it writes into a screen that tests can
// query. Bytes come from the master through pump, which appends them to output_ and feeds them to
// the emulator, whose callbacks count bells, track the cursor and write replies back. Nothing is
// read in the background, so the screen moves on only while a waiting call, or a blocked send, is
// pumping. The child's end is noted through reapChild, which keeps the status for later calls.
// RunWithStreams stands apart: it forks the program on plain streams and uses no emulator.
extern char** environ;

namespace tf::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Throws with the reason of the last failed system call.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Marks a descriptor close-on-exec, so that one session's child never holds another's terminal.
void closeOnExec(int fd) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl(FD_CLOEXEC)");
}

// Milliseconds left until `deadline`, never negative.
int millisecondsLeft(Clock::time_point deadline) {
  // The cast drops fractions, so less than one millisecond left already counts as none and the
  // callers' loops end.
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// ANSI colour order is red-green-blue from bit 0; the PC palette is blue-green-red: swap bits 0 and 2.
int pcFromAnsi(int index) { return (index & 8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2); }

// The PC palette number of an emulator colour, -1 for the default colour or one off the palette.
int pcColour(const VTermScreen* screen, VTermState* state, VTermColor colour, bool foreground) {
  // The default mark sits beside an ordinary colour value, so it is tested first; otherwise a
  // default colour would be matched by that value.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  // ANSI 1 (red) becomes PC 4, and 9 (bright red) becomes 12, as bit 3 stays in place. Indexes
  // from 16 up are off the palette.
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx < 16 ? pcFromAnsi(colour.indexed.idx) : -1;
  // A direct RGB colour has no index, so it is compared with the 16 palette entries, and the first
  // equal one gives the number.
  vterm_screen_convert_color_to_rgb(screen, &colour);
  for (int index = 0; index < 16; ++index) {
    VTermColor entry;
    vterm_state_get_palette_color(state, index, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
        entry.rgb.blue == colour.rgb.blue)
      return pcFromAnsi(index);
  }
  return -1;
}

// One hex digit for a PC colour, "?" for none.
char colourDigit(int colour) { return colour < 0 ? '?' : "0123456789abcdef"[colour]; }

// A field's text at its full width: cut if longer, filled with "_" if shorter.
std::string fixed(const std::string& text, std::size_t width) {
  // Widths count bytes: "ACME" at width 30 gives the four letters and 26 underscores.
  std::string out = text.substr(0, width);
  out.resize(width, '_');
  return out;
}

// Reads everything waiting on a non-blocking descriptor into `out`; false once it reports the end.
bool drain(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    // Appends until read has nothing more to give, which is why the descriptor must be
    // non-blocking: on a blocking one the last read would hang.
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return false;
    } else if (errno == EINTR) {
      continue;
    } else {
      return errno == EAGAIN || errno == EWOULDBLOCK;  // EIO: the other side has gone
    }
  }
}

// Decodes a wait status: the exit status, or 128 + the signal that ended the process.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Waits for `pid` until `deadline`; kills it when the deadline passes.
std::optional<int> reapBefore(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (Clock::now() < deadline) {
    // waitpid has no time limit of its own, so the child is polled every 5 ms.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return exitCodeOf(status);
    usleep(5000);
  }
  kill(pid, SIGKILL);
  // This wait blocks only until the kill takes effect, and it clears the zombie. The status is
  // dropped, since the empty result already tells that the time ran out.
  waitpid(pid, &status, 0);
  return std::nullopt;
}

}  // namespace

// An empty variable counts as unset and gives the path fixed at build time.
std::filesystem::path TelefilerBinary() {
  const char* other = std::getenv("TELEFILER_E2E_BINARY");
  return other != nullptr && *other != '\0' ? other : TELEFILER_BINARY;
}

std::string EncodeCard(std::int32_t sequence, const CardFields& card) {
  std::string record;
  // Shifting an unsigned value takes the lowest byte first: 258 is stored as 02 01 00 00.
  auto value = static_cast<std::uint32_t>(sequence);
  for (int shift = 0; shift < 32; shift += 8) record += static_cast<char>((value >> shift) & 0xFF);
  record += fixed(card.company, 30);
  for (const std::string& line : card.address) record += fixed(line, 25);
  record += fixed(card.postCode, 9);
  record += fixed(card.contact, 21);
  record += fixed(card.telNo, 15);
  record += fixed(card.faxNo, 15);
  for (const std::string& part : card.lastPhoned) record += fixed(part, 2);
  for (const std::string& part : card.phoneBack) record += fixed(part, 2);
  record += fixed(card.notes, 63);
  // The widths add up as 4 + 30 + 5*25 + 9 + 21 + 15 + 15 + 6 + 6 + 63 = 294. Card texts cannot
  // trip this check, because fixed cuts or fills each one; only a changed width or kRecordSize
  // can.
  if (record.size() != kRecordSize) throw std::logic_error("card record is not 294 bytes");
  return record;
}

std::string EncodeCardFile(const std::vector<CardFields>& cards) {
  std::string file;
  for (std::size_t i = 0; i < cards.size(); ++i)
    file += EncodeCard(static_cast<std::int32_t>(i + 1), cards[i]);
  return file;
}

// directory_ is declared before workingDirectory_, so its path exists when it is used here. The
// card file and the emulator are made ready first, and the program starts last.
PtySession::PtySession(SessionOptions options)
    : workingDirectory_(options.directory.value_or(directory_.path())),
      rows_(options.rows),
      columns_(options.columns) {
  if (options.cardFile) {
    // An option holding an empty string still creates an empty file; only an unset one leaves the
    // directory without it. The stream closes at the end of this block, so the bytes are on file
    // before the start.
    std::ofstream file(cardFilePath(), std::ios::binary);
    file << *options.cardFile;
  }
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, onTerminalReply, this);
  // The emulator keeps the pointer and not a copy, so the table must outlive every session.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = onTermProp,
      .bell = onBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen(), &callbacks, this);
  // The screen must be reset before its first use. The callbacks are already set, so the cursor
  // properties set by the reset reach onTermProp.
  vterm_screen_reset(screen(), 1);
  start(options);
}

PtySession::~PtySession() {
  // A child that was already reaped must not be signalled, as its process id may belong to another
  // process by now.
  if (child_ > 0 && !exitStatus_) {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vterm_);
}

// Opens the pseudo-terminal, notes its cooked settings and starts the program on it.
void PtySession::start(const SessionOptions& options) {
  testing::PtyProcess pty = testing::OpenPty(rows_, columns_);
  master_ = pty.master;
  slave_ = pty.slave;
  // The parent keeps its own slave descriptor: the line settings can be read after the program has
  // gone, and output written just before the end is never lost to a hang-up.
  if (tcgetattr(slave_, &initialTermios_) != 0) fail("tcgetattr");
  // The settings were read before this call because the program may change them as soon as it
  // runs.
  testing::StartOnPty(pty, TelefilerBinary(), directory(), options.term, options.arguments,
                      options.environment);
  child_ = pty.pid;
}

VTermScreen* PtySession::screen() const { return vterm_obtain_screen(vterm_); }

// Runs inside vterm_input_write, so the count is up to date when pump returns. The 1 tells the
// emulator that the event was handled.
int PtySession::onBell(void* user) {
  ++static_cast<PtySession*>(user)->bells_;
  return 1;
}

int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  // The value is a union, so the property decides which member may be read.
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
  return 1;
}

// Answers the program's terminal queries (cursor position, device attributes) as a terminal would.
void PtySession::onTerminalReply(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<PtySession*>(user);
  while (length > 0) {
    ssize_t n = write(self->master_, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    // Any other failure, EAGAIN included, drops the rest of the reply. Pumping here as send does
    // would enter the emulator again from its own callback.
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// One write may take only part of the bytes, so the view is cut by what went through and the loop
// carries on with the rest.
void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(milliseconds(10));  // the program is not reading: keep its output flowing meanwhile
      continue;
    }
    if (n < 0) fail("write to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtySession::pump(milliseconds limit) {
  pollfd fd{master_, POLLIN, 0};
  int ready = poll(&fd, 1, static_cast<int>(limit.count()));
  // A timeout, a failed poll and a hang-up with nothing left to read all count as no output.
  if (ready <= 0 || !(fd.revents & POLLIN)) return false;
  std::size_t before = output_.size();
  drain(master_, output_);
  if (output_.size() == before) return false;
  // Only the new bytes are fed: with 100 held and 20 just read, those from offset 100 on. Feeding
  // older ones again would repeat their bells and cursor moves.
  vterm_input_write(vterm_, output_.data() + before, output_.size() - before);
  return true;
}

bool PtySession::reapChild(bool wait) {
  // A child can be waited for only once, so the stored status answers every later call.
  if (exitStatus_) return true;
  int status = 0;
  pid_t done = waitpid(child_, &status, wait ? 0 : WNOHANG);
  if (done != child_) return false;
  exitStatus_ = exitCodeOf(status);
  return true;
}

bool PtySession::waitFor(const std::function<bool()>& done, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    // Tested before any reading, so a condition that already holds returns at once, and tested
    // once more after the last pump before the limit counts.
    if (done()) return true;
    int left = millisecondsLeft(deadline);
    if (left == 0) return false;
    // The parent's own slave descriptor keeps the terminal from reporting a hang-up, so the
    // child's end must be asked for. Slices of at most 50 ms keep that check frequent, and it is
    // made only when no output came.
    if (!pump(milliseconds(std::min(left, 50))) && reapChild(false)) {
      // The program may have written between the last pump and its end, so what is left is read
      // before the final test.
      while (pump(milliseconds(0))) {
      }
      return done();  // the program has gone: nothing more will come
    }
  }
}

bool PtySession::waitForText(int row, int column, std::string_view expected, milliseconds limit) {
  // The byte length serves as the number of cells, so the expected text must take one byte per
  // cell, as ASCII does.
  return waitFor([&] { return text(row, column, static_cast<int>(expected.size())) == expected; }, limit);
}

bool PtySession::waitForCursor(int row, int column, milliseconds limit) {
  return waitFor([&] { return cursorRow() == row && cursorColumn() == column; }, limit);
}

void PtySession::settle(milliseconds quiet, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  // Each piece of output starts the quiet period afresh. The limit is looked at only between
  // pumps, so the call can overrun it by one quiet period.
  while (millisecondsLeft(deadline) > 0 && pump(quiet)) {
  }
}

std::optional<int> PtySession::waitForExit(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (!reapChild(false)) {
    if (millisecondsLeft(deadline) == 0) {
      kill(child_, SIGKILL);
      // This stores the status, 137 (128 + 9) for the kill, so running() turns false although the
      // caller gets nothing.
      reapChild(true);
      return std::nullopt;
    }
    // Reading goes on during the wait, since a program blocked on a full terminal buffer would
    // never reach its end.
    pump(milliseconds(std::min(millisecondsLeft(deadline), 10)));
  }
  while (pump(milliseconds(20))) {
  }
  return exitStatus_;
}

void PtySession::resize(int rows, int columns) {
  // These bound cell and the row functions, so they must change together with the emulator's size.
  // Output not yet pumped will be drawn at the new size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Setting the size on the master makes the kernel send SIGWINCH to the foreground process group.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("ioctl(TIOCSWINSZ)");
}

Cell PtySession::cell(int row, int column) const {
  VTermScreenCell raw{};
  Cell out;
  // A cell off the screen has empty text, unlike a blank one on it, which gives a space.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return out;
  vterm_screen_get_cell(screen(), VTermPos{row - 1, column - 1}, &raw);
  if (raw.chars[0] == 0) {
    out.text = " ";
  } else {
    // The emulator's own encoding of the cell's characters (none for the right half of a wide one),
    // so the harness holds no UTF-8 encoder of its own that could share a fault with the program's.
    char utf8[VTERM_MAX_CHARS_PER_CELL * 4];
    // The end row and column are exclusive and count from 0: row 24, column 40 becomes rows 23 to
    // 24 and columns 39 to 40, which is one cell.
    const VTermRect rect{.start_row = row - 1, .end_row = row, .start_col = column - 1, .end_col = column};
    out.text.assign(utf8, vterm_screen_get_text(screen(), utf8, sizeof utf8, rect));
  }
  VTermState* state = vterm_obtain_state(vterm_);
  out.foreground = pcColour(screen(), state, raw.fg, true);
  out.background = pcColour(screen(), state, raw.bg, false);
  return out;
}

std::string PtySession::text(int row, int column, int length) const {
  std::string out;
  // The right half of a wide character adds nothing, so the result can hold fewer characters than
  // cells.
  for (int c = column; c < column + length; ++c) out += cell(row, c).text;
  return out;
}

std::string PtySession::rowText(int row) const { return text(row, 1, columns_); }

std::string PtySession::rowForegrounds(int row) const {
  std::string out;
  // One digit per column keeps the string aligned with the row: index 39 is column 40.
  for (int c = 1; c <= columns_; ++c) out += colourDigit(cell(row, c).foreground);
  return out;
}

std::string PtySession::rowBackgrounds(int row) const {
  std::string out;
  for (int c = 1; c <= columns_; ++c) out += colourDigit(cell(row, c).background);
  return out;
}

std::string PtySession::screenDump() const {
  std::string out;
  // The bar marks the right edge, so trailing blanks can be seen.
  for (int r = 1; r <= rows_; ++r) out += rowText(r) + "|\n";
  return out;
}

int PtySession::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  // The emulator counts from 0, the tests from 1.
  return pos.row + 1;
}

int PtySession::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

std::string PtySession::termiosChanges() const {
  termios now{};
  // The failure text is not empty, so a test that expects no changes fails instead of passing
  // unseen.
  if (tcgetattr(slave_, &now) != 0) return std::string("tcgetattr failed: ") + std::strerror(errno);
  std::ostringstream out;
  out << std::oct;
  auto compare = [&](const char* name, tcflag_t before, tcflag_t after) {
    // The written 0 marks the number as octal: a flag word going from 8 to 0 reads "010 became
    // 00".
    if (before != after) out << name << " 0" << before << " became 0" << after << "; ";
  };
  compare("c_iflag", initialTermios_.c_iflag, now.c_iflag);
  compare("c_oflag", initialTermios_.c_oflag, now.c_oflag);
  compare("c_cflag", initialTermios_.c_cflag, now.c_cflag);
  compare("c_lflag", initialTermios_.c_lflag, now.c_lflag);
  out << std::dec;
  for (int i = 0; i < NCCS; ++i) {
    if (initialTermios_.c_cc[i] != now.c_cc[i])
      out << "c_cc[" << i << "] " << int(initialTermios_.c_cc[i]) << " became " << int(now.c_cc[i]) << "; ";
  }
  return out.str();
}

std::string PtySession::modesLeftOn() const {
  struct Mode {
    const char* name;
    std::string_view on;
    std::string_view off;
  };
  // The middle column holds the sequence that departs from the normal state, so for autowrap and
  // the cursor it is the one ending in "l".
  static const Mode modes[] = {
      {"application cursor keys", "\x1b[?1h", "\x1b[?1l"},
      {"application keypad", "\x1b=", "\x1b>"},
      {"origin mode", "\x1b[?6h", "\x1b[?6l"},
      {"autowrap off", "\x1b[?7l", "\x1b[?7h"},
      {"cursor hidden", "\x1b[?25l", "\x1b[?25h"},
      {"mouse reporting", "\x1b[?1000h", "\x1b[?1000l"},
      {"mouse drag reporting", "\x1b[?1002h", "\x1b[?1002l"},
      {"mouse motion reporting", "\x1b[?1003h", "\x1b[?1003l"},
      {"focus reporting", "\x1b[?1004h", "\x1b[?1004l"},
      {"SGR mouse", "\x1b[?1006h", "\x1b[?1006l"},
      {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l"},
      {"insert mode", "\x1b[4h", "\x1b[4l"},
  };
  std::string left;
  for (const Mode& mode : modes) {
    std::size_t on = output_.rfind(mode.on);
    if (on == std::string::npos) continue;
    std::size_t off = output_.rfind(mode.off);
    // The last occurrence decides: on at offset 10 and off at 200 is clean, but a further on at
    // 300 puts the mode in the list.
    if (off == std::string::npos || off < on) left += std::string(mode.name) + "; ";
  }
  return left;
}

bool PtySession::usedAlternateScreen() const {
  for (std::string_view switchOn : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
    if (output_.find(switchOn) != std::string::npos) return true;
  }
  return false;
}

bool PtySession::cardFileExists() const { return std::filesystem::exists(cardFilePath()); }

std::string PtySession::readCardFile() const {
  // A missing file leaves the stream unopened and gives an empty string, as an empty file does;
  // cardFileExists tells the two apart.
  std::ifstream file(cardFilePath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

PlainRun RunWithStreams(const std::filesystem::path& directory, Stream in, Stream out) {
  int master = -1, slave = -1;
  if (in == Stream::Terminal || out == Stream::Terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
    closeOnExec(master);
    closeOnExec(slave);
    // Non-blocking, so that the drain at the end stops when the terminal has nothing more.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2];
  // Close-on-exec matters for the input pipe above all: a program that inherited its write end
  // would never see end of file.
  if ((in == Stream::Pipe && pipe2(inPipe, O_CLOEXEC) != 0) ||
      (out == Stream::Pipe && pipe2(outPipe, O_CLOEXEC) != 0) || pipe2(errPipe, O_CLOEXEC) != 0)
    fail("pipe2");
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  int childIn = in == Stream::DevNull ? devNull : in == Stream::Pipe ? inPipe[0] : slave;
  int childOut = out == Stream::DevNull ? devNull : out == Stream::Pipe ? outPipe[1] : slave;
  // Both strings are built before the fork, so the child has only system calls to make before the
  // program replaces it.
  std::string binary = TelefilerBinary().string();
  std::string dir = directory.string();

  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // A session of its own: no controlling terminal to find by any other way.
    setsid();
    // dup2 clears close-on-exec on the copies, so just 0, 1 and 2 pass on from here. A failed
    // set-up shows as status 126 and a failed start as 127; _exit keeps the child from flushing
    // the parent's buffers.
    if (dup2(childIn, 0) < 0 || dup2(childOut, 1) < 0 || dup2(errPipe[1], 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    char* argv[] = {binary.data(), nullptr};
    execve(binary.c_str(), argv, environ);
    _exit(127);
  }
  // The write ends of the output pipes must go too, or the reads below would never report the end
  // and the loop would run to the deadline.
  for (int fd : {inPipe[0], inPipe[1], outPipe[1], errPipe[1], devNull})
    if (fd >= 0) close(fd);  // closing our end of the input pipe gives the program end of file

  PlainRun run;
  auto deadline = Clock::now() + kExitLimit;
  std::vector<pollfd> fds;
  if (outPipe[0] >= 0) fds.push_back({outPipe[0], POLLIN, 0});
  fds.push_back({errPipe[0], POLLIN, 0});
  while (!fds.empty() && millisecondsLeft(deadline) > 0) {
    if (poll(fds.data(), fds.size(), millisecondsLeft(deadline)) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, since a closed pipe may report only a hang-up and the read then
      // returns 0.
      if (!fds[i].revents) continue;
      std::string& target = fds[i].fd == errPipe[0] ? run.err : run.out;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        target.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // Erasing shifts the entries after this one, so the scan stops and poll starts again with
        // the shorter list.
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  for (const pollfd& fd : fds) close(fd.fd);
  // The pipes can close before the process is gone, so it gets one more second beyond the
  // deadline.
  run.exitStatus = reapBefore(pid, deadline + milliseconds(1000));
  if (master >= 0) {
    // Terminal output waits in its buffer until now; the slave held open here keeps it readable
    // after the program has ended.
    if (out == Stream::Terminal) drain(master, run.out);
    close(master);
    close(slave);
  }
  return run;
}

std::string TodayShown() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // 4 March 1993 gives "04/03/93", in local time. The date is taken at the call, so a run across
  // midnight can differ from it.
  std::strftime(text, sizeof text, "%d/%m/%y", &local);
  return text;
}

}  // namespace tf::e2e
