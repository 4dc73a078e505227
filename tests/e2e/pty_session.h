// The end-to-end harness: the real telefiler binary in a pseudo-terminal, its output read by
// libvterm, keys sent as the byte sequences real terminals send.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tf::e2e {

using std::chrono::milliseconds;

// Generous limits: the program under test runs with AddressSanitizer and is slow to start. These
// only stop a broken run from hanging the suite; no test asserts speed with them.
inline constexpr milliseconds kWaitLimit{10000};
inline constexpr milliseconds kExitLimit{15000};
inline constexpr milliseconds kQuietPeriod{250};

// Where the binary under test lives: the one the build made, or the one TELEFILER_E2E_BINARY names
// (to try a release build, say).
std::filesystem::path TelefilerBinary();

using testing::TempDir;

// The texts of one card; an empty text stands for an untouched field ("_" across its width) and
// shorter texts are filled up with "_", just as typing into a blank field leaves them.
struct CardFields {
  std::string company{};
  std::array<std::string, 5> address{};
  std::string postCode{};
  std::string contact{};
  std::string telNo{};
  std::string faxNo{};
  std::array<std::string, 3> lastPhoned{};  // day, month, year
  std::array<std::string, 3> phoneBack{};   // day, month, year
  std::string notes{};
};

inline constexpr std::size_t kRecordSize = 294;

// The 294 bytes of one card record: little-endian sequence, then the fields in storage order.
std::string EncodeCard(std::int32_t sequence, const CardFields& fields);

// The contents of a whole tfc1 holding the given cards, numbered 1, 2, 3, ... in order.
std::string EncodeCardFile(const std::vector<CardFields>& cards);

// One screen cell as the emulator holds it; colours are PC palette numbers (0 black, 1 blue,
// 7 white), -1 for the terminal's default colour or one outside the 16-colour palette.
struct Cell {
  std::string text;  // the cell's character as UTF-8; " " for an empty cell
  int foreground = -1;
  int background = -1;
};

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
  // Changes to the program's environment after TERM is set: "NAME=value" sets a variable, a bare
  // "NAME" removes it (to run with TERM unset, say).
  std::vector<std::string> environment{};
  std::optional<std::string> cardFile{};  // bytes of a tfc1 put in the directory before the start
  // A working directory of the caller's, kept after the session (to run two copies in one place or
  // to prepare it first); by default each session gets a fresh one of its own.
  std::optional<std::filesystem::path> directory{};
  std::vector<std::string> arguments{};  // the command line after the program's name
};

// One run of the program on its own pseudo-terminal, in its own empty working directory.
class PtySession {
 public:
  explicit PtySession(SessionOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends bytes to the program as if typed on the terminal's keyboard.
  void send(std::string_view bytes);
  // Pumps the program's output into the emulator until `done` holds; false if the limit ran out.
  bool waitFor(const std::function<bool()>& done, milliseconds limit = kWaitLimit);
  // Waits until `text` shows on `row` from `column` (both counted from 1).
  bool waitForText(int row, int column, std::string_view text, milliseconds limit = kWaitLimit);
  // Waits until the cursor stands at `row`, `column`.
  bool waitForCursor(int row, int column, milliseconds limit = kWaitLimit);
  // Pumps output until none has come for `quiet` (or the limit ran out).
  void settle(milliseconds quiet = kQuietPeriod, milliseconds limit = kWaitLimit);
  // Waits for the program to end and gives its exit status (128 + signal if killed by one);
  // after the limit it kills the program and gives nothing. The remaining output is read in.
  std::optional<int> waitForExit(milliseconds limit = kExitLimit);
  // Changes the window size, as a terminal window being resized does (the program gets SIGWINCH).
  void resize(int rows, int columns);

  // The `length` characters shown from `row`, `column` (1-based), as UTF-8.
  std::string text(int row, int column, int length) const;
  // The whole row, every column.
  std::string rowText(int row) const;
  // The row's foreground (or background) colours as one hex digit per cell, "?" for a default
  // or unknown colour.
  std::string rowForegrounds(int row) const;
  std::string rowBackgrounds(int row) const;
  Cell cell(int row, int column) const;
  // The whole screen as text, one line per row, for failure messages.
  std::string screenDump() const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Everything the program has written to the terminal so far.
  const std::string& output() const { return output_; }
  bool running() const { return !exitStatus_.has_value(); }
  // The program's process id (to send it signals); its own process group and session.
  pid_t pid() const { return child_; }

  // Differences between the terminal's line settings now and before the program started; empty
  // when every flag and control character is as it was.
  std::string termiosChanges() const;
  // Escape-sequence modes the program switched on and left on (application cursor keys, keypad,
  // mouse, bracketed paste, no autowrap, ...), as a readable list; empty when none.
  std::string modesLeftOn() const;
  // Whether the program ever switched to the alternate screen.
  bool usedAlternateScreen() const;

  const std::filesystem::path& directory() const { return workingDirectory_; }
  std::filesystem::path cardFilePath() const { return directory() / "tfc1"; }
  bool cardFileExists() const;
  // The bytes of tfc1 in the working directory (empty if there is none).
  std::string readCardFile() const;

 private:
  void start(const SessionOptions& options);
  // Reads what is waiting on the master side, waiting at most `limit`; false if nothing came.
  bool pump(milliseconds limit);
  bool reapChild(bool wait);
  VTermScreen* screen() const;

  static int onBell(void* user);
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static void onTerminalReply(const char* bytes, std::size_t length, void* user);

  TempDir directory_{"e2e"};
  std::filesystem::path workingDirectory_;
  int rows_ = 25;
  int columns_ = 80;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::optional<int> exitStatus_;
  termios initialTermios_{};
  VTerm* vterm_ = nullptr;
  std::string output_;
  int bells_ = 0;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

// How a standard stream of a plain run is connected.
enum class Stream { DevNull, Pipe, Terminal };

struct PlainRun {
  std::optional<int> exitStatus;  // nothing if it had to be killed
  std::string out;                // what came on standard output
  std::string err;                // what came on standard error
};

// Runs the program in `directory` with standard input and output connected as given and standard
// error on a pipe; nothing is typed.
PlainRun RunWithStreams(const std::filesystem::path& directory, Stream in, Stream out);

// Today's date as the menu shows it: dd/mm/yy.
std::string TodayShown();

}  // namespace tf::e2e
