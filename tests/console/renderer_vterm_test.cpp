// The renderer's bytes read back by an independent terminal emulator, libvterm: after every frame
// the emulator must show exactly the cells, colours and cursor of the text screen, and nothing may
// wrap or scroll. libvterm comes from Debian's libvterm-dev.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "console/renderer.h"
#include "console/text_screen.h"
#include "text/cp437.h"

namespace tf {
namespace {

// The few libvterm functions the tests use.
struct VtermLibrary {
  VtermLibrary() {
    make = &vterm_new;
    release = &vterm_free;
    setUtf8 = &vterm_set_utf8;
    write = &vterm_input_write;
    screen = &vterm_obtain_screen;
    reset = &vterm_screen_reset;
    setCallbacks = &vterm_screen_set_callbacks;
    cell = &vterm_screen_get_cell;
    state = &vterm_obtain_state;
    cursor = &vterm_state_get_cursorpos;
  }
  static const VtermLibrary& get() {
    static const VtermLibrary library;
    return library;
  }

  decltype(&vterm_new) make = nullptr;
  decltype(&vterm_free) release = nullptr;
  decltype(&vterm_set_utf8) setUtf8 = nullptr;
  decltype(&vterm_input_write) write = nullptr;
  decltype(&vterm_obtain_screen) screen = nullptr;
  decltype(&vterm_screen_reset) reset = nullptr;
  decltype(&vterm_screen_set_callbacks) setCallbacks = nullptr;
  decltype(&vterm_screen_get_cell) cell = nullptr;
  decltype(&vterm_obtain_state) state = nullptr;
  decltype(&vterm_state_get_cursorpos) cursor = nullptr;
};

// One emulated terminal window of the given size, fed with the renderer's bytes.
class Emulator {
 public:
  Emulator(int rows, int columns) : lib_(VtermLibrary::get()), rows_(rows), columns_(columns) {
    vt_ = lib_.make(rows, columns);
    lib_.setUtf8(vt_, 1);
    screen_ = lib_.screen(vt_);
    callbacks_.settermprop = &Emulator::onProperty;
    callbacks_.sb_pushline = &Emulator::onScrollOff;
    lib_.setCallbacks(screen_, &callbacks_, this);
    lib_.reset(screen_, 1);
  }
  ~Emulator() { lib_.release(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { lib_.write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    lib_.cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    lib_.cursor(lib_.state(vt_), &pos);
    return pos;
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool cursorVisible = true;
  int cursorShape = 0;
  bool cursorBlinks = false;
  int linesScrolledOff = 0;

 private:
  static int onProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlinks = value->boolean;
    return 1;
  }
  static int onScrollOff(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->linesScrolledOff;
    return 1;
  }

  const VtermLibrary& lib_;
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

// The PC colour a libvterm colour stands for, or -1 when it is not one of the 16 palette colours.
// The ANSI palette has red and blue the other way round from the PC's: ANSI 1 is red, PC 1 blue.
int pcColour(const VTermColor& colour) {
  constexpr int kPcOfAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  return kPcOfAnsi[colour.indexed.idx];
}

// Compares the emulator's window with the screen, cell by cell, and its cursor; the part of the
// window beyond 80 x 25 must stay empty.
void expectShows(const Emulator& emulator, const TextScreen& screen) {
  int mismatches = 0;
  for (int row = 1; row <= emulator.rows() && mismatches < 5; ++row) {
    for (int column = 1; column <= emulator.columns() && mismatches < 5; ++column) {
      const VTermScreenCell shown = emulator.cell(row, column);
      const bool inside = row <= kRows && column <= kColumns;
      const char32_t expected = inside ? cp437CodePoint(screen.at(row, column).character) : U' ';
      const char32_t got = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      bool same = got == expected && shown.width == 1;
      if (inside) {
        same = same && pcColour(shown.fg) == screen.at(row, column).colours.foreground &&
               pcColour(shown.bg) == screen.at(row, column).colours.background;
      }
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "cell " << row << "," << column << ": shows U+" << std::hex << int(got) << " in "
                      << std::dec << pcColour(shown.fg) << " on " << pcColour(shown.bg) << ", expected U+"
                      << std::hex << int(expected);
      }
    }
  }
  const VTermPos cursor = emulator.cursor();
  EXPECT_EQ(cursor.row + 1, screen.visibleRow());
  EXPECT_EQ(cursor.col + 1, screen.visibleColumn());
  EXPECT_EQ(emulator.cursorVisible, screen.cursorVisible());
  EXPECT_EQ(emulator.linesScrolledOff, 0) << "nothing may scroll";
}

// Changes the screen at random in the ways the console does: colours, moves, text with every byte,
// line ends (which scroll rows 1 to 24), clears, the cursor shown.
void changeAtRandom(TextScreen& screen, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int steps = pick(1, 6); steps > 0; --steps) {
    switch (pick(0, 9)) {
      case 0:
        screen.setColours(pick(0, 15), pick(0, 15));
        break;
      case 1:
      case 2:
        screen.moveCursor(pick(1, kRows), pick(1, kColumns));
        break;
      case 3:
        screen.printLine(std::string(pick(0, 90), 'L'));
        break;
      case 4:
        if (pick(0, 5) == 0) screen.clearScreen();
        break;
      case 5:
        screen.showCursor(4, 7);
        break;
      case 6: {
        // Single cells in other colours a few columns apart: short gaps between changes.
        const int row = pick(1, kRows);
        for (int column = pick(1, 10); column <= kColumns; column += pick(2, 7)) {
          screen.setColours(pick(0, 15), pick(0, 15));
          screen.moveCursor(row, column);
          screen.print(std::string(1, static_cast<char>(pick(33, 126))));
        }
        break;
      }
      default: {
        std::string text(pick(1, 120), ' ');
        for (char& c : text) c = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(32, 126));
        screen.print(text);
      }
    }
  }
}

class RendererInEmulator : public ::testing::Test {
 protected:
  void SetUp() override {}
};

// Frame after frame of random changes, each sent as the difference from the one before.
TEST_F(RendererInEmulator, EveryFrameShowsExactlyItsScreen) {
  for (auto [rows, columns] : {std::pair{25, 80}, std::pair{30, 100}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    Emulator emulator(rows, columns);
    std::mt19937 random(20240601);
    TextScreen previous;
    previous.setColours(7, 1);
    previous.clearScreen();
    emulator.feed(renderFrame(nullptr, previous));
    expectShows(emulator, previous);
    for (int frame = 0; frame < 300 && !HasFailure(); ++frame) {
      TextScreen next = previous;
      changeAtRandom(next, random);
      emulator.feed(renderFrame(&previous, next));
      expectShows(emulator, next);
      previous = next;
    }
  }
}

// Writing the bottom-right cell must not scroll, with the cursor left there or moved away.
TEST_F(RendererInEmulator, TheBottomRightCellNeverScrolls) {
  Emulator emulator(25, 80);
  TextScreen before;
  before.setColours(7, 1);
  before.clearScreen();
  before.moveCursor(1, 1);
  before.print("top row");
  emulator.feed(renderFrame(nullptr, before));
  TextScreen after = before;
  after.moveCursor(25, 1);
  after.print(std::string(80, '='));
  emulator.feed(renderFrame(&before, after));
  expectShows(emulator, after);
  TextScreen moved = after;
  moved.moveCursor(12, 40);
  emulator.feed(renderFrame(&after, moved));
  expectShows(emulator, moved);
}

// A repaint puts the whole picture back over whatever the window showed, also beyond 80 x 25.
TEST_F(RendererInEmulator, RepaintReplacesAnyEarlierPicture) {
  Emulator emulator(30, 100);
  emulator.feed("\x1b[1;31;42mgarbage\x1b[28;90Hmore garbage\x1b[?25l");
  TextScreen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  screen.moveCursor(10, 20);
  screen.print("Company");
  screen.showCursor(4, 7);
  emulator.feed(renderRepaint(screen));
  expectShows(emulator, screen);
  EXPECT_EQ(emulator.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_TRUE(emulator.cursorBlinks);
}

}  // namespace
}  // namespace tf
