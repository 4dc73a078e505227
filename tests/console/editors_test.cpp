// The two field editors and the abandon prompt, driven key by key on a scripted terminal, with the
// field's cells checked on the screen.
#include "console/editors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/fake_terminal.h"
#include "text/text_ops.h"

namespace tf {
namespace {

using std::chrono::microseconds;
using Keys = std::vector<std::string>;
using Editor = EditEnd (*)(EditorState&);

const Colours kBlue{7, 1};
const Colours kBlack{7, 0};

// A readable name for a list of keys, for failure messages.
std::string describe(const Keys& keys) {
  struct {
    const std::string& key;
    const char* name;
  } names[] = {
      {keys::kEnter, "Enter"}, {keys::kBackspace, "Backspace"},
      {keys::kEsc, "Esc"},     {keys::kTab, "Tab"},
      {keys::kUp, "Up"},       {keys::kDown, "Down"},
      {keys::kLeft, "Left"},   {keys::kRight, "Right"},
      {keys::kHome, "Home"},   {keys::kEnd, "End"},
      {keys::kIns, "Ins"},     {keys::kDel, "Del"},
  };
  std::string text;
  for (const std::string& key : keys) {
    std::string name = "'" + key + "'";
    for (const auto& n : names) {
      if (key == n.key) name = n.name;
    }
    if (key.size() == 1 && (key[0] < ' ' || key[0] > '~') && name[0] == '\'') {
      name = "byte " + std::to_string(static_cast<unsigned char>(key[0]));
    }
    if (key.size() == 2 && key[0] == '\0' && name[0] == '\'') {
      name = "scan " + std::to_string(static_cast<unsigned char>(key[1]));
    }
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "no keys" : text;
}

// Puts the keys into the terminal's script and runs an editor or the abandon question on them; true
// when it ended by itself, false when the keys ran out first.
template <typename Run>
bool runOnKeys(FakeTerminal& terminal, const Keys& keys, Run run) {
  for (const std::string& key : keys) terminal.press(key);
  try {
    run();
    return true;
  } catch (const ScriptExhausted&) {
    return false;
  }
}

// A field drawn on a blue screen the way a caller draws it, with a "|" in white on blue on each side
// so that a redraw running outside the field shows. The editor's position is read back from the
// cursor: the cursor's column is always the start column plus the position.
struct Field {
  Field(const std::string& buffer, int cells, int atRow = 12, int atColumn = 20)
      : row(atRow), column(atColumn), width(cells) {
    draw(storeFixed(buffer, cells), kBlack);
    state.editBuffer = buffer;
    state.fieldWidth = static_cast<std::int16_t>(cells);
  }

  // Draws `shown` over the field's cells in the given colours, then leaves the cursor on the first
  // cell in the field's colours (white on black), as every caller does before an editor run.
  void draw(const std::string& shown, Colours shownColours) {
    console.setColours(7, 1);
    console.moveCursor(row, column - 1);
    console.print("|");
    console.setColours(shownColours.foreground, shownColours.background);
    console.print(shown);
    console.setColours(7, 1);
    console.print("|");
    console.setColours(7, 0);
    console.moveCursor(row, column);
  }

  // Runs the editor on the keys; true when it ended by itself (and `end` says how), false when the
  // keys ran out first.
  bool run(Editor editor, const Keys& keys) {
    end.reset();
    return runOnKeys(terminal, keys, [&] { end = editor(state); });
  }

  const TextScreen& screen() const { return console.screen(); }
  std::string shown() const { return screen().rowText(row).substr(column - 1, width); }
  int position() const { return screen().cursorColumn() - column; }

  // The field shows `text` in `colours`, the cursor is on the field's row, and the cells on either
  // side of the field are untouched.
  void expectShown(const std::string& text, Colours colours = kBlack) const {
    EXPECT_EQ(shown(), text);
    for (int c = column; c < column + width; ++c)
      EXPECT_EQ(screen().at(row, c).colours, colours) << "column " << c;
    EXPECT_EQ(screen().at(row, column - 1), (Cell{'|', kBlue}));
    EXPECT_EQ(screen().at(row, column + width), (Cell{'|', kBlue}));
    EXPECT_EQ(screen().cursorRow(), row);
  }

  int row;
  int column;
  int width;
  FakeTerminal terminal;
  Console console{terminal};
  EditorState state{console};
  std::optional<EditEnd> end;
};

SoundEvent firstTone(std::size_t afterKeys) {
  return {SoundEvent::Kind::tone, 220, microseconds(437500), microseconds(62500), afterKeys};
}

// Keys typed into a field holding `buffer`, and what the field holds, where the cursor stands, what
// it shows and how many error tones sounded after them.
struct EditCase {
  std::string buffer;
  int width;
  Keys keys;
  std::string expected;
  int position;
  std::string shown;
  std::size_t tones = 0;
};

// Runs each case on a fresh field: the keys run out before the editor ends; a case without tones
// sounds nothing at all.
void expectEdits(Editor editor, const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE("\"" + c.buffer + "\" + " + describe(c.keys));
    Field field(c.buffer, c.width);
    EXPECT_FALSE(field.run(editor, c.keys));
    EXPECT_EQ(field.state.editBuffer, c.expected);
    EXPECT_EQ(field.position(), c.position);
    field.expectShown(c.shown);
    if (c.tones == 0) {
      EXPECT_TRUE(field.terminal.sounds.empty());
    } else {
      EXPECT_EQ(field.terminal.tones(), c.tones);
    }
  }
}

TEST(TextEditor, WorkedExampleOnAFiveCellField) {
  const Keys typed = {"A", "B", "C", keys::kLeft, keys::kLeft, "X", keys::kBackspace, keys::kDel};
  struct {
    std::size_t keyCount;
    std::string buffer;
    int position;
  } steps[] = {
      {1, "A____", 1}, {2, "AB___", 2}, {3, "ABC__", 3}, {4, "ABC__", 2},
      {5, "ABC__", 1}, {6, "AXBC_", 2}, {7, "ABC__", 1}, {8, "AC___", 1},
  };
  for (const auto& step : steps) {
    const Keys keys(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(step.keyCount));
    SCOPED_TRACE(describe(keys));
    Field field("_____", 5);
    EXPECT_FALSE(field.run(TextEditor, keys));
    EXPECT_EQ(field.state.editBuffer, step.buffer);
    EXPECT_EQ(field.position(), step.position);
    field.expectShown(step.buffer);
    EXPECT_TRUE(field.terminal.sounds.empty());
  }

  Field field("_____", 5);
  Keys keys = typed;
  keys.push_back(keys::kEnter);
  EXPECT_TRUE(field.run(TextEditor, keys));
  EXPECT_EQ(field.end, EditEnd::enter);
  EXPECT_EQ(field.state.editBuffer, "AC___");
  EXPECT_EQ(field.position(), 1);
  field.expectShown("AC___");
  // The editor never sets colours: those in force before the run are in force after it.
  EXPECT_EQ(field.screen().colours(), kBlack);
}

TEST(TextEditor, TypingInsertsAndTheLastCharacterFallsOffAFullField) {
  expectEdits(
      TextEditor,
      {
          {"ABCDE", 5, {"X"}, "XABCD", 1, "XABCD"},
          {"ABCDE", 5, {keys::kRight, keys::kRight, "X"}, "ABXCD", 3, "ABXCD"},
          {"ABCDE", 5, {keys::kRight, keys::kRight, keys::kRight, keys::kRight, "X"}, "ABCDX", 5, "ABCDX"},
          {"ABCDE", 5, {"X", "Y", "Z", "W", "V"}, "XYZWV", 5, "XYZWV"},
          // A short text is not padded: the rest of the field is drawn as blanks.
          {"AB", 5, {"X"}, "XAB", 1, "XAB  "},
          {"AB", 5, {keys::kRight, keys::kRight, "X"}, "ABX", 3, "ABX  "},
          {"", 5, {"a", "b"}, "ab", 2, "ab   "},
          // The whole printable range is taken, blank and "~" included.
          {"_____", 5, {" ", "~", "!"}, " ~!__", 3, " ~!__"},
      });
}

TEST(TextEditor, KeysAtTheEndOfTheField) {
  struct {
    const char* name;
    std::string key;
    bool refused;  // the error tone sounds for it
    bool ends;
    std::string buffer;
    int position;
  } cases[] = {
      {"character", "Z", true, false, "ABCDE", 5},
      {"blank", " ", true, false, "ABCDE", 5},
      {"Del", keys::kDel, true, false, "ABCDE", 5},
      {"Home", keys::kHome, true, false, "ABCDE", 5},
      {"Ins", keys::kIns, true, false, "ABCDE", 5},
      {"Tab", keys::kTab, true, false, "ABCDE", 5},
      {"F1", keys::function(1), true, false, "ABCDE", 5},
      {"byte above ~", "\xb0", true, false, "ABCDE", 5},
      {"Enter", keys::kEnter, false, true, "ABCDE", 5},
      {"Backspace", keys::kBackspace, false, false, "ABCD_", 4},
      {"Left", keys::kLeft, false, false, "ABCDE", 4},
      {"Right", keys::kRight, false, false, "ABCDE", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field field("_____", 5);
    EXPECT_EQ(field.run(TextEditor, {"A", "B", "C", "D", "E", c.key}), c.ends);
    EXPECT_EQ(field.state.editBuffer, c.buffer);
    EXPECT_EQ(field.position(), c.position);
    field.expectShown(c.buffer);
    if (c.refused) {
      EXPECT_EQ(field.terminal.sounds, std::vector<SoundEvent>{firstTone(6)});
    } else {
      EXPECT_TRUE(field.terminal.sounds.empty());
    }
  }
}

TEST(TextEditor, KeysWithoutAMeaningInsideTheFieldChangeNothingButTheFieldIsRedrawn) {
  struct {
    const char* name;
    std::string key;
    bool ends;
  } cases[] = {
      {"Home", keys::kHome, false},
      {"End", keys::kEnd, false},
      {"Down", keys::kDown, false},
      {"Ins", keys::kIns, false},
      {"Tab", keys::kTab, false},
      {"F1", keys::function(1), false},
      {"F12", keys::function(12), false},
      {"control character", "\x01", false},
      {"byte 127", "\x7f", false},
      {"byte above ~", "\xb0", false},
      {"UTF-8 character", "\xc3\xa9", false},
      {"Enter", keys::kEnter, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field field("AB", 5);
    // What the screen shows differs from editBuffer, in other colours, so that a redraw shows: the
    // text, then blanks to the end of the field.
    field.draw("?????", kBlue);
    EXPECT_EQ(field.run(TextEditor, {c.key}), c.ends);
    EXPECT_EQ(field.state.editBuffer, "AB");
    EXPECT_EQ(field.position(), 0);
    field.expectShown("AB   ", kBlack);
    EXPECT_TRUE(field.terminal.sounds.empty());
  }
}

TEST(TextEditor, UpOrEscEndsAtOnceKeepingTheTextAndWithoutARedraw) {
  struct {
    Keys keys;
    bool up;
    std::string buffer;
    std::string shown;
    int position;
  } cases[] = {
      {{keys::kUp}, true, "AB___", "?????", 0},
      {{"C", keys::kUp}, true, "CAB__", "CAB__", 1},
      {{keys::kEsc}, false, "AB___", "?????", 0},
      {{"C", keys::kRight, keys::kEsc}, false, "CAB__", "CAB__", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.keys));
    Field field("AB___", 5);
    field.draw("?????", kBlack);
    Keys keys = c.keys;
    keys.push_back("Z");  // a key typed ahead after the run's last one stays unread
    EXPECT_TRUE(field.run(TextEditor, keys));
    EXPECT_EQ(field.terminal.script.size(), 1u);
    EXPECT_EQ(field.state.editBuffer, c.buffer);
    EXPECT_EQ(field.end, c.up ? EditEnd::up : EditEnd::esc);
    EXPECT_EQ(field.position(), c.position);
    field.expectShown(c.shown);
    EXPECT_TRUE(field.terminal.sounds.empty());
  }
}

// Each run tells how it ended itself, whatever the run before it on the same field ended with.
TEST(TextEditor, EveryRunReturnsTheKeyThatEndedIt) {
  struct {
    const char* name;
    std::string lastKey;
    EditEnd end;
  } cases[] = {
      {"Enter", keys::kEnter, EditEnd::enter},
      {"Up", keys::kUp, EditEnd::up},
      {"Esc", keys::kEsc, EditEnd::esc},
  };
  for (const auto& before : cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(before.name) + ", then " + c.name);
      Field field("_____", 5);
      EXPECT_TRUE(field.run(TextEditor, {"A", before.lastKey}));
      EXPECT_EQ(field.end, before.end);
      EXPECT_TRUE(field.run(DigitEditor, {"1", c.lastKey}));
      EXPECT_EQ(field.end, c.end);
    }
  }
}

TEST(TextEditor, LeftBackspaceAndDelAtTheEdgesOfTheText) {
  expectEdits(
      TextEditor,
      {
          {"AB___", 5, {keys::kBackspace}, "AB___", 0, "AB___"},
          {"AB___", 5, {keys::kLeft}, "AB___", 0, "AB___"},
          {"AB___", 5, {keys::kLeft, keys::kBackspace, keys::kLeft}, "AB___", 0, "AB___"},
          // Del just past the end of a short text does nothing.
          {"5", 2, {keys::kRight, keys::kDel}, "5", 1, "5 "},
          {"AB", 5, {keys::kRight, keys::kRight, keys::kDel}, "AB", 2, "AB   "},
          // Del and Backspace keep the length: a "_" comes in at the end.
          {"5", 2, {keys::kDel}, "_", 0, "_ "},
          {"5", 2, {keys::kRight, keys::kBackspace}, "_", 0, "_ "},
          {"ABCDE", 5, {keys::kRight, keys::kRight, keys::kDel, keys::kDel}, "ABE__", 2, "ABE__"},
          {"ABCDE", 5, {keys::kRight, keys::kRight, keys::kBackspace, keys::kBackspace}, "CDE__", 0, "CDE__"},
      });
}

TEST(DigitEditor, RightThroughATrimmedDatePartAddsOnePlaceholder) {
  expectEdits(DigitEditor, {
                               {"5", 2, Keys(1, keys::kRight), "5", 1, "5 "},
                               {"5", 2, Keys(2, keys::kRight), "5_", 2, "5_"},
                               {"5", 2, Keys(3, keys::kRight), "5_", 2, "5_"},
                               {"5", 2, Keys(4, keys::kRight), "5_", 2, "5_"},
                           });
}

TEST(DigitEditor, TakesDigitsPointsAndBlanksAsTypedAndNothingElse) {
  const std::string digitsOnly = "12" + std::string(13, '_');
  expectEdits(
      DigitEditor,
      {
          {"_______________", 15, {"1", ".", "2", " ", "3"}, "1.2 3__________", 5, "1.2 3__________"},
          {"_______________", 15, {"0", "9", ".", ".", " ", " "}, "09..  _________", 6, "09..  _________"},
          // Letters and other characters inside the field are ignored without a tone.
          {"_______________", 15, {"1", "a", "2", "Z", "-", "/", "+", "(", "~"}, digitsOnly, 2, digitsOnly},
          {"__", 2, {"x"}, "__", 0, "__"},
          // At the end of the field they are refused like any other key.
          {"__", 2, {"1", "2", "a"}, "12", 2, "12", 1},
          {"__", 2, {"1", "2", "3"}, "12", 2, "12", 1},
          {"__", 2, {"1", "2", "3", "4"}, "12", 2, "12", 2},
          // Inserting pushes the last digit off a full part.
          {"12", 2, {"9"}, "91", 1, "91"},
      });
}

TEST(TextEditor, DrawsInTheColoursInForceAndNeverSetsThem) {
  for (const Colours colours : {kBlack, kBlue}) {
    SCOPED_TRACE("colours 7 on " + std::to_string(colours.background));
    Field field("_____", 5);
    field.console.setColours(colours.foreground, colours.background);
    EXPECT_TRUE(field.run(TextEditor, {"A", keys::kEnter}));
    field.expectShown("A____", colours);
    EXPECT_EQ(field.screen().colours(), colours);
  }
}

TEST(TextEditor, OneCharacterPromptBackspacedLeavesAPlaceholder) {
  Field prompt("", 1, 24, 40);
  EXPECT_TRUE(prompt.run(TextEditor, {"y", keys::kBackspace, keys::kEnter}));
  EXPECT_EQ(prompt.state.editBuffer, "_");
  EXPECT_NE(upperCase(prompt.state.editBuffer), "Y");
  EXPECT_EQ(prompt.position(), 0);
  prompt.expectShown("_");
}

TEST(TextEditor, TwoRefusalsInARowSoundALongThenAShortTone) {
  Field prompt("", 1, 24, 40);
  EXPECT_TRUE(prompt.run(TextEditor, {"y", "a", "b", keys::kEnter}));
  EXPECT_EQ(prompt.state.editBuffer, "y");
  prompt.console.beep();

  const auto& sounds = prompt.terminal.sounds;
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0], firstTone(2));
  EXPECT_EQ(sounds[1].kind, SoundEvent::Kind::tone);
  EXPECT_EQ(sounds[1].hertz, 220);
  EXPECT_EQ(sounds[1].sounding + sounds[1].silence, microseconds(62500));
  EXPECT_EQ(sounds[1].afterKeys, 3u);
  EXPECT_EQ(sounds[2].kind, SoundEvent::Kind::bell);
  EXPECT_EQ(sounds[2].afterKeys, 4u);
}

// A paste is typed into a field, Enter and all; at a one-character question (a one-cell field) the
// first pasted key and the rest of its paste are dropped with one tone, and the question waits for
// a key typed by hand.
TEST(TextEditor, APasteFillsAFieldButNeverAnswersAOneCharacterQuestion) {
  Field field("_____", 5);
  field.terminal.paste("ab\rcd");
  TextEditor(field.state);
  EXPECT_EQ(field.state.editBuffer, "ab___");
  EXPECT_EQ(field.terminal.tones(), 0u);
  EXPECT_EQ(field.terminal.script.size(), 2u) << "the rest of the paste waits for the next field";

  Field prompt("", 1, 24, 40);
  prompt.terminal.paste("yes\n").type("n").paste("y").type("\r");
  TextEditor(prompt.state);
  EXPECT_EQ(prompt.state.editBuffer, "n");
  EXPECT_TRUE(prompt.terminal.script.empty());
  ASSERT_EQ(prompt.terminal.tones(), 2u) << "one tone for each paste";
  EXPECT_EQ(prompt.terminal.sounds[0], firstTone(4));
  EXPECT_EQ(prompt.terminal.sounds[1].afterKeys, 6u);
  prompt.expectShown("n");
}

TEST(TextEditor, TheCursorIsShownInTheLowerHalfOfTheCell) {
  Field field("_____", 5);
  EXPECT_FALSE(field.run(TextEditor, {"A"}));
  EXPECT_TRUE(field.screen().cursorVisible());
  EXPECT_EQ(field.screen().cursorFirstScanLine(), 4);
  EXPECT_EQ(field.screen().cursorLastScanLine(), 7);
}

// The editor waits for keys instead of polling for them; a polling editor shows the cursor on its
// first pass, before any key, so a fresh program must show it at its first prompt already.
TEST(TextEditor, TheCursorIsVisibleWhileWaitingForTheFirstKey) {
  Field field("_____", 5);
  EXPECT_FALSE(field.run(TextEditor, {}));
  const TextScreen& frame = field.terminal.lastFrame;
  EXPECT_TRUE(frame.cursorVisible());
  EXPECT_EQ(frame.cursorFirstScanLine(), 4);
  EXPECT_EQ(frame.cursorLastScanLine(), 7);
  EXPECT_EQ(frame.visibleRow(), 12);
  EXPECT_EQ(frame.visibleColumn(), 20);
}

// The abandon question asked over a row 24 that holds another prompt, with the editor state as a
// card screen leaves it after Esc.
struct AbandonRun {
  AbandonRun() {
    console.setColours(7, 1);
    console.clearScreen();
    console.moveCursor(23, 1);
    console.print("row 23");
    console.moveCursor(24, 19);
    console.print("Save Record Y/N : ");
    console.setColours(7, 0);
    console.print("Q");
    console.moveCursor(25, 1);
    console.print("row 25");
    console.moveCursor(12, 20);
    state.editBuffer = "ABC__";
    state.fieldWidth = 30;
  }

  // Runs the question on the keys; true when it was answered (and `abandoned` holds the answer),
  // false when the keys ran out first.
  bool run(const Keys& keys) {
    return runOnKeys(terminal, keys, [&] { abandoned = AbandonPrompt(state); });
  }

  FakeTerminal terminal;
  Console console{terminal};
  EditorState state{console};
  std::optional<bool> abandoned;
};

std::string colourRow(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const Colours c = screen.at(row, column).colours;
    text += c == kBlue ? 'b' : c == kBlack ? 'k' : '?';
  }
  return text;
}

TEST(AbandonPrompt, AsksOnRow24WithAnEmptyAnswerCell) {
  AbandonRun prompt;
  const TextScreen before = prompt.console.screen();
  EXPECT_FALSE(prompt.run({}));

  const TextScreen& frame = prompt.terminal.lastFrame;
  EXPECT_EQ(frame.rowText(24), std::string(18, ' ') + "Abandon Option Y/N : " + std::string(41, ' '));
  EXPECT_EQ(colourRow(frame, 24), std::string(39, 'b') + "k" + std::string(40, 'b'));
  EXPECT_EQ(frame.visibleRow(), 24);
  EXPECT_EQ(frame.visibleColumn(), 40);
  for (int row = 1; row <= kRows; ++row) {
    if (row != 24) {
      EXPECT_EQ(frame.rowText(row), before.rowText(row)) << "row " << row;
    }
  }
  EXPECT_EQ(prompt.state.editBuffer, "");
  EXPECT_EQ(prompt.state.fieldWidth, 1);
}

TEST(AbandonPrompt, OnlyYAbandonsWhicheverKeyEndsTheAnswer) {
  struct {
    Keys keys;
    bool abandons;
    std::size_t tones;
  } cases[] = {
      {{"y", keys::kEnter}, true, 0},
      {{"Y", keys::kEnter}, true, 0},
      {{"y", keys::kEsc}, true, 0},
      {{"y", keys::kUp}, true, 0},
      {{"n", keys::kEnter}, false, 0},
      {{"N", keys::kEsc}, false, 0},
      {{"x", keys::kEnter}, false, 0},
      {{keys::kEnter}, false, 0},
      {{keys::kEsc}, false, 0},
      {{keys::kUp}, false, 0},
      // Backspace or Right leave a lone "_", which is not "Y".
      {{"y", keys::kBackspace, keys::kEnter}, false, 0},
      {{keys::kRight, keys::kEnter}, false, 0},
      // The cell holds one character: a second one is refused, an insert pushes the first off.
      {{"y", "n", keys::kEnter}, true, 1},
      {{"n", keys::kLeft, "y", keys::kEnter}, true, 0},
      {{"y", keys::kLeft, "n", keys::kEnter}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.keys));
    AbandonRun prompt;
    EXPECT_TRUE(prompt.run(c.keys));
    EXPECT_TRUE(prompt.terminal.script.empty());
    EXPECT_EQ(prompt.abandoned, c.abandons);
    EXPECT_EQ(prompt.console.screen().colours(), c.abandons ? kBlue : kBlack);
    EXPECT_EQ(prompt.state.editBuffer, "");
    EXPECT_EQ(prompt.state.fieldWidth, 1);
    EXPECT_EQ(prompt.terminal.tones(), c.tones);
    const TextScreen& screen = prompt.console.screen();
    EXPECT_EQ(screen.rowText(24), std::string(kColumns, ' '));
    EXPECT_EQ(colourRow(screen, 24), std::string(kColumns, 'b'));
    EXPECT_EQ(screen.rowText(23).substr(0, 7), "row 23 ");
    EXPECT_EQ(screen.rowText(25).substr(0, 7), "row 25 ");
  }
}

}  // namespace
}  // namespace tf
