#include "console/renderer.h"

#include <algorithm>
#include <optional>

#include "text/cp437.h"

namespace tf {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

// The ANSI colour of each of the eight dark PC colours; the bright ones are these plus 8.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR number for a PC foreground colour 0 to 15.
int foregroundCode(int pc) { return (pc < 8 ? 30 : 90) + kAnsiOfPc[pc & 7]; }

// The SGR number for a PC background colour 0 to 15.
int backgroundCode(int pc) { return (pc < 8 ? 40 : 100) + kAnsiOfPc[pc & 7]; }

// The number of bytes that CSI row ; col H takes.
std::size_t positionLength(int row, int column) { return 4 + (row >= 10 ? 2 : 1) + (column >= 10 ? 2 : 1); }

// A printable ASCII cell: one byte, one column wide on every terminal.
bool isPlainAscii(std::uint8_t c) { return c >= 32 && c <= 126; }

// The stand-ins of the control pictures 0 to 31 (a blank for 0), then of the bytes 128 to 255.
constexpr std::string_view kLowStandIns = " oo****.#o#oodd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?"
    "?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";

// Builds the bytes of one frame, knowing at each moment what the terminal's cursor and colours are.
class FrameWriter {
 public:
  FrameWriter(const TextScreen* previous, const TextScreen& next, TerminalKind kind, Charset charset)
      : previous_(previous), next_(next), kind_(kind), charset_(charset) {
    if (previous_) {
      colours_ = previous_->colours();
      cursorShown_ = previous_->cursorVisible();
      // Every frame ends with the terminal's cursor placed where the frame shows it, and only
      // frames move it, so the next frame starts from there.
      row_ = previous_->visibleRow();
      column_ = previous_->visibleColumn();
    }
  }

  // Clears the whole window with the attributes reset, so nothing of an earlier picture stays.
  void clearWindow() {
    hideCursor();
    out_ += kResetAndClear;
    colours_.reset();
  }

  // Draws every changed cell, then leaves colours and cursor as the next frame expects them.
  std::string finish() {
    for (int row = 1; row <= kRows; ++row) drawRow(row);
    setColours(next_.colours());
    placeCursor();
    return std::move(out_);
  }

 private:
  bool changed(int row, int column) const {
    return !previous_ || previous_->at(row, column) != next_.at(row, column);
  }

  // Draws the changed cells of one row, each run from an explicit position.
  void drawRow(int row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!changed(row, column)) continue;
      hideCursor();
      if (row_ != row || column_ != column) {
        if (row_ == row && column_ > 0 && column_ < column && cheaperToRedraw(row, column)) {
          for (int gap = column_; gap < column; ++gap) putCell(row, gap);
        } else {
          moveTo(row, column);
        }
      }
      putCell(row, column);
    }
  }

  // True when rewriting the unchanged cells up to `column` costs fewer bytes than a new position.
  bool cheaperToRedraw(int row, int column) const {
    if (static_cast<std::size_t>(column - column_) >= positionLength(row, column)) return false;
    for (int gap = column_; gap < column; ++gap) {
      const Cell& cell = next_.at(row, gap);
      if ((!isPlainAscii(cell.character) && charset_ == Charset::utf8) || cell.colours != colours_)
        return false;
    }
    return true;
  }

  void moveTo(int row, int column) {
    out_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
    row_ = row;
    column_ = column;
  }

  // Writes one cell at the terminal's cursor.
  //
  // After column 80 the terminal waits to wrap, and a glyph outside ASCII may be drawn one or two
  // cells wide depending on the terminal's idea of its width; in both cases the cursor's place is
  // no longer known, and the next cell or the cursor gets an explicit position.
  void putCell(int row, int column) {
    const Cell& cell = next_.at(row, column);
    setColours(cell.colours);
    wroteCells_ = true;
    if (isPlainAscii(cell.character) || charset_ == Charset::ascii) {
      out_ += isPlainAscii(cell.character) ? static_cast<char>(cell.character) : asciiStandIn(cell.character);
      column_ = column < kColumns ? column + 1 : 0;
    } else {
      out_ += cp437Glyph(cell.character);
      column_ = 0;
    }
  }

  // Sends the SGR codes for a colour pair, only the half that changed when the current pair is known.
  void setColours(Colours colours) {
    if (colours_ == colours) return;
    const std::string foreground = std::to_string(foregroundCode(colours.foreground));
    const std::string background = std::to_string(backgroundCode(colours.background));
    if (!colours_) {
      out_ += "\x1b[0;" + foreground + ';' + background + 'm';
    } else if (colours_->foreground != colours.foreground && colours_->background != colours.background) {
      out_ += "\x1b[" + foreground + ';' + background + 'm';
    } else if (colours_->foreground != colours.foreground) {
      out_ += "\x1b[" + foreground + 'm';
    } else {
      out_ += "\x1b[" + background + 'm';
    }
    colours_ = colours;
  }

  void hideCursor() {
    if (cursorShown_ == false) return;
    out_ += kHideCursor;
    cursorShown_ = false;
  }

  // Puts the cursor where the frame has it, with its shape and visibility.
  void placeCursor() {
    const int row = next_.visibleRow();
    const int column = next_.visibleColumn();
    const bool moved =
        !previous_ || wroteCells_ || previous_->visibleRow() != row || previous_->visibleColumn() != column;
    if (moved && (row_ != row || column_ != column)) moveTo(row, column);
    if (!next_.cursorVisible()) {
      hideCursor();
      return;
    }
    const bool reshaped = !previous_ || !previous_->cursorVisible() ||
                          previous_->cursorFirstScanLine() != next_.cursorFirstScanLine() ||
                          previous_->cursorLastScanLine() != next_.cursorLastScanLine();
    if (reshaped) out_ += cursorShape(next_.cursorFirstScanLine(), next_.cursorLastScanLine(), kind_);
    if (cursorShown_ != true) out_ += kShowCursor;
  }

  const TextScreen* previous_;
  const TextScreen& next_;
  TerminalKind kind_;
  Charset charset_;
  std::string out_;
  // What the terminal has now, as far as the bytes so far tell; empty or 0 when not known.
  std::optional<Colours> colours_;
  std::optional<bool> cursorShown_;
  int row_ = 0;
  int column_ = 0;
  bool wroteCells_ = false;
};

}  // namespace

std::string renderFrame(const TextScreen* previous, const TextScreen& next, TerminalKind kind,
                        Charset charset) {
  return FrameWriter(previous, next, kind, charset).finish();
}

std::string renderRepaint(const TextScreen& next, TerminalKind kind, Charset charset) {
  FrameWriter writer(nullptr, next, kind, charset);
  writer.clearWindow();
  return writer.finish();
}

char asciiStandIn(std::uint8_t byte) {
  static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);
  if (isPlainAscii(byte)) return static_cast<char>(byte);
  if (byte < 32) return kLowStandIns[byte];
  if (byte == 127) return '^';  // the house
  return kHighStandIns[byte - 128];
}

std::string cursorShape(int firstScanLine, int lastScanLine, TerminalKind kind) {
  const int top = std::clamp(firstScanLine, 0, 7);
  const int bottom = std::clamp(lastScanLine, top, 7);
  const int height = bottom - top + 1;
  if (kind == TerminalKind::linuxConsole) {
    // 2 underline, 3 lower third, 4 lower half, 5 two thirds, 6 full block.
    const int size = height <= 2 ? 2 : height == 3 ? 3 : height == 4 ? 4 : height <= 6 ? 5 : 6;
    return "\x1b[?" + std::to_string(size) + 'c';
  }
  // DECSCUSR: 1 blinking block, 3 blinking underline.
  return height >= 5 ? "\x1b[1 q" : "\x1b[3 q";
}

std::string cursorShapeReset(TerminalKind kind) {
  return kind == TerminalKind::linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

}  // namespace tf
