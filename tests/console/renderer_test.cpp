#include "console/renderer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/editors.h"
#include "console/keys.h"
#include "console/terminal_device.h"
#include "text/cp437.h"
#include "text/text_ops.h"

namespace tf {
namespace {

std::string at(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

const std::string kHide = "\x1b[?25l";
const std::string kShow = "\x1b[?25h";

// White on blue, cleared, as every screen of the program starts.
TextScreen blueScreen() {
  TextScreen screen;
  screen.setColours(7, 1);
  screen.clearScreen();
  return screen;
}

// A blue screen with an empty field of ten white-on-black cells on row 24 from column 40, the
// cursor visible at its start, as an editor leaves it while it waits for a key.
TextScreen fieldScreen() {
  TextScreen screen = blueScreen();
  screen.setColours(7, 0);
  screen.moveCursor(24, 40);
  screen.print(blanks(10));
  screen.moveCursor(24, 40);
  screen.showCursor(4, 7);
  return screen;
}

// The text a terminal would show for the bytes: CSI sequences taken out, UTF-8 decoded. Any other
// control byte, or broken UTF-8, fails the test: the renderer must never send one.
std::u32string shownText(const std::string& bytes) {
  std::u32string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b) {
      EXPECT_EQ(bytes.at(i + 1), '[') << "only CSI sequences are sent";
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7f) {
      ADD_FAILURE() << "control byte " << int(byte) << " sent raw at " << i;
      return text;
    }
    const int length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x3f >> (length - 1));
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes.at(i + k)) & 0x3f);
    text.push_back(c);
    i += length;
  }
  return text;
}

TEST(Renderer, SendsNothingWhenNothingChanged) {
  const TextScreen screens[] = {TextScreen{}, blueScreen(), fieldScreen()};
  for (const TextScreen& screen : screens) EXPECT_EQ(renderFrame(&screen, screen), "");
}

// With nothing known of the terminal, every row is painted from an explicit position, the
// attributes are set once in full, and the cursor is placed at the end (hidden, as at start).
TEST(Renderer, FullPaintDrawsEveryCellFromExplicitPositions) {
  std::string expected = kHide;
  for (int row = 1; row <= kRows; ++row) {
    expected += at(row, 1);
    if (row == 1) expected += "\x1b[0;37;44m";
    expected += blanks(80);
  }
  expected += at(1, 1);
  EXPECT_EQ(renderFrame(nullptr, blueScreen()), expected);
}

// Puts "a" and "b" in white on blue at two columns of a row, then goes back to the field's colours
// and its first cell, so that only the two letters differ from the field screen.
void blueLetters(TextScreen& screen, int row, int columnA, int columnB) {
  screen.setColours(7, 1);
  screen.moveCursor(row, columnA);
  screen.print("a");
  screen.moveCursor(row, columnB);
  screen.print("b");
  screen.setColours(7, 0);
  screen.moveCursor(24, 40);
}

// Small changes, with the exact bytes they must give.
TEST(Renderer, SendsOnlyTheChangesWithColoursOnlyWhereThePairChanges) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"a character typed where the cursor stands needs no position", [](TextScreen& s) { s.print("x"); },
       kHide + "x" + kShow},
      {"a character in another background, then back",
       [](TextScreen& s) {
         s.setColours(7, 1);
         s.print("x");
         s.setColours(7, 0);
       },
       kHide + "\x1b[44mx\x1b[40m" + kShow},
      {"a character in another pair, then back",
       [](TextScreen& s) {
         s.setColours(15, 4);
         s.print("x");
         s.setColours(7, 0);
       },
       kHide + "\x1b[97;41mx\x1b[37;40m" + kShow},
      {"the current pair changes: the terminal follows at the end", [](TextScreen& s) { s.setColours(7, 1); },
       "\x1b[44m"},
      {"the cursor moves", [](TextScreen& s) { s.moveCursor(24, 45); }, at(24, 45)},
      {"two changes a short gap apart make one run",
       [](TextScreen& s) {
         s.moveCursor(24, 41);
         s.print("a");
         s.moveCursor(24, 44);
         s.print("b");
       },
       kHide + " a  b" + kShow},
      {"two changes far apart make two runs", [](TextScreen& s) { blueLetters(s, 5, 10, 40); },
       kHide + at(5, 10) + "\x1b[44ma" + at(5, 40) + "b\x1b[40m" + at(24, 40) + kShow},
      {"a gap in other colours is not redrawn", [](TextScreen& s) { blueLetters(s, 24, 38, 41); },
       kHide + at(24, 38) + "\x1b[44ma" + at(24, 41) + "b\x1b[40m" + at(24, 40) + kShow},
      {"the bottom-right cell, then an explicit position",
       [](TextScreen& s) {
         s.moveCursor(25, 80);
         s.print("z");
       },
       kHide + at(25, 80) + "z" + at(25, 80) + kShow},
      {"a glyph outside ASCII, then an explicit position for each cell",
       [](TextScreen& s) {
         s.moveCursor(3, 5);
         s.print(
             "\x01\x82"
             "a");
         s.moveCursor(24, 40);
       },
       kHide + at(3, 5) + "\u263a" + at(3, 6) + "\u00e9" + at(3, 7) + "a" + at(24, 40) + kShow},
      {"byte 0 shows as a blank", [](TextScreen& s) { s.print(std::string(1, '\0')); },
       kHide + " " + at(24, 41) + kShow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextScreen before = fieldScreen();
    TextScreen after = before;
    c.change(after);
    EXPECT_EQ(renderFrame(&before, after), c.expected);
  }
}

TEST(Renderer, MapsThePcPaletteToAnsiColours) {
  struct Case {
    int pc;
    int foreground;
    int background;
  };
  const Case cases[] = {{0, 30, 40},   {1, 34, 44},   {2, 32, 42},   {3, 36, 46},
                        {4, 31, 41},   {5, 35, 45},   {6, 33, 43},   {7, 37, 47},
                        {8, 90, 100},  {9, 94, 104},  {10, 92, 102}, {11, 96, 106},
                        {12, 91, 101}, {13, 95, 105}, {14, 93, 103}, {15, 97, 107}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    TextScreen screen;
    screen.setColours(c.pc, 15 - c.pc);
    screen.clearScreen();
    const std::string bytes = renderFrame(nullptr, screen);
    const int background = cases[15 - c.pc].background;
    EXPECT_NE(bytes.find("\x1b[0;" + std::to_string(c.foreground) + ';' + std::to_string(background) + 'm'),
              std::string::npos);
  }
}

// Every byte of the PC character set is drawn as its glyph, in the cells' order; no byte is sent
// raw, so bell, line feed, Esc and the rest cannot act on the terminal.
TEST(Renderer, DrawsEveryByteAsItsGlyph) {
  TextScreen screen = blueScreen();
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  screen.print(all);
  std::u32string expected;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      expected.push_back(cp437CodePoint(screen.at(row, column).character));
  }
  EXPECT_EQ(shownText(renderFrame(nullptr, screen)), expected);
  // Against a blue screen only the 256 cells written differ, less the blank of byte 32.
  const TextScreen blue = blueScreen();
  std::u32string changed = expected.substr(0, 256);
  changed.erase(32, 1);
  EXPECT_EQ(shownText(renderFrame(&blue, screen)), changed);
}

// Where the locale's character set is not UTF-8, every byte outside 32 to 126 is drawn as one plain
// ASCII character, and the cells stay one column each, so runs of them need no new position.
TEST(Renderer, DrawsAsciiStandInsWhereTheCharsetIsNotUtf8) {
  TextScreen screen = blueScreen();
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  screen.print(all);
  const std::string bytes = renderFrame(nullptr, screen, TerminalKind::xterm, Charset::ascii);
  std::u32string expected;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      expected.push_back(static_cast<unsigned char>(asciiStandIn(screen.at(row, column).character)));
  }
  EXPECT_EQ(shownText(bytes), expected);
  for (char byte : bytes) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_EQ(bytes.find("\x1b[1;2H"), std::string::npos)
      << "a stand-in is one column: no new position after it";

  struct {
    std::uint8_t byte;
    char standIn;
  } cases[] = {{0, ' '},   {1, 'o'},   {7, '.'},   {27, '<'},  {65, 'A'},  {127, '^'},
               {128, 'C'}, {130, 'e'}, {154, 'U'}, {156, 'L'}, {176, '#'}, {179, '|'},
               {196, '-'}, {197, '+'}, {205, '='}, {218, '+'}, {219, '#'}, {225, 'B'},
               {227, 'p'}, {241, '+'}, {248, 'o'}, {253, '2'}, {254, '#'}, {255, ' '}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(asciiStandIn(c.byte), c.standIn);
  }
  for (int byte = 0; byte < 256; ++byte) {
    const char standIn = asciiStandIn(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(standIn >= ' ' && standIn <= '~') << byte;
  }
}

TEST(Renderer, ShowsTheCursorWithTheShapeOfTheTerminalKind) {
  const TextScreen hidden = blueScreen();
  TextScreen shown = hidden;
  shown.showCursor(4, 7);
  EXPECT_EQ(renderFrame(&hidden, shown, TerminalKind::xterm), "\x1b[3 q" + kShow);
  EXPECT_EQ(renderFrame(&hidden, shown, TerminalKind::linuxConsole), "\x1b[?4c" + kShow);
  // A full paint ends with the cursor placed, shaped and shown.
  const std::string full = renderFrame(nullptr, shown);
  const std::string ending = at(1, 1) + "\x1b[3 q" + kShow;
  ASSERT_GE(full.size(), ending.size());
  EXPECT_EQ(full.substr(full.size() - ending.size()), ending);
}

TEST(Renderer, ChoosesTheNearestCursorShape) {
  struct Case {
    int first, last;
    TerminalKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {4, 7, TerminalKind::linuxConsole, "\x1b[?4c"}, {6, 7, TerminalKind::linuxConsole, "\x1b[?2c"},
      {5, 7, TerminalKind::linuxConsole, "\x1b[?3c"}, {2, 7, TerminalKind::linuxConsole, "\x1b[?5c"},
      {0, 7, TerminalKind::linuxConsole, "\x1b[?6c"}, {0, 15, TerminalKind::linuxConsole, "\x1b[?6c"},
      {4, 7, TerminalKind::xterm, "\x1b[3 q"},        {6, 7, TerminalKind::xterm, "\x1b[3 q"},
      {0, 7, TerminalKind::xterm, "\x1b[1 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    EXPECT_EQ(cursorShape(c.first, c.last, c.kind), c.expected);
  }
  EXPECT_EQ(cursorShapeReset(TerminalKind::xterm), "\x1b[0 q");
  EXPECT_EQ(cursorShapeReset(TerminalKind::linuxConsole), "\x1b[?0c");
}

TEST(Renderer, RepaintClearsTheWholeWindowFirst) {
  const TextScreen screen = fieldScreen();
  const std::string paint = renderFrame(nullptr, screen);
  ASSERT_EQ(paint.rfind(kHide, 0), 0u);
  EXPECT_EQ(renderRepaint(screen), kHide + "\x1b[0m\x1b[2J" + paint.substr(kHide.size()));
}

// A terminal that renders each frame as the real one does and keeps the bytes of each.
class RecordingTerminal : public TerminalDevice {
 public:
  explicit RecordingTerminal(std::string typed) {
    for (char c : typed) script_.emplace_back(1, c);
  }
  void present(const TextScreen& frame) override {
    frames.push_back(renderFrame(last_ ? &*last_ : nullptr, frame));
    last_ = frame;
  }
  std::string readKey(std::optional<std::chrono::milliseconds>) override {
    if (script_.empty()) throw std::runtime_error("script ran out");
    std::string key = script_.front();
    script_.pop_front();
    return key;
  }
  void tone(int, std::chrono::microseconds, std::chrono::microseconds) override {}
  void bell() override {}
  CalendarDate today() override { return {}; }

  std::vector<std::string> frames;

 private:
  std::optional<TextScreen> last_;
  std::deque<std::string> script_;
};

// The bytes the terminal gets for each character typed into a field through the real editor.
TEST(Renderer, SendsAtMost32BytesPerCharacterTypedIntoAField) {
  RecordingTerminal terminal("Smith & Jones Ltd 1992\r");
  Console console(terminal);
  console.setColours(7, 1);
  console.clearScreen();
  console.setColours(7, 0);
  console.moveCursor(10, 20);
  console.print(repeated('_', 30));
  console.moveCursor(10, 20);
  EditorState state(console);
  state.editBuffer = repeated('_', 30);
  state.fieldWidth = 30;
  TextEditor(state);
  // The first frame paints the screen; each later one follows one typed character.
  ASSERT_EQ(terminal.frames.size(), 23u);
  for (std::size_t i = 1; i < terminal.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(terminal.frames[i].empty());
    EXPECT_LE(terminal.frames[i].size(), 32u);
  }
}

}  // namespace
}  // namespace tf
