// The console over its terminal device: key codes, reading keys, the error tone's lengths, the bell
// and the frames sent before every wait.
#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/fake_terminal.h"

namespace tf {
namespace {

using std::chrono::microseconds;

// Runs the console against a scripted terminal that records frames, sounds and read timeouts. A
// test scripts keys or draws something, makes console calls, then compares what the terminal
// recorded; the key code table needs no terminal at all. Console and terminal keep their state
// through a test, so the order of calls matters: a console's first error tone is longer than its
// later ones, while a bell changes nothing in that count.
TEST(Keys, CodesAreCharacterZeroAndThePcScanCode) {
  struct {
    const char* name;
    std::string key;
    // The two-byte codes are built with an explicit length of 2, because a plain C string would
    // end at the leading zero byte and come out empty.
    std::string expected;
  } cases[] = {
      {"Enter", keys::kEnter, "\x0d"},
      {"Backspace", keys::kBackspace, "\x08"},
      {"Esc", keys::kEsc, "\x1b"},
      {"Tab", keys::kTab, "\x09"},
      {"Up", keys::kUp, std::string("\0\x48", 2)},
      {"Left", keys::kLeft, std::string("\0\x4b", 2)},
      {"Right", keys::kRight, std::string("\0\x4d", 2)},
      {"Down", keys::kDown, std::string("\0\x50", 2)},
      {"Ins", keys::kIns, std::string("\0\x52", 2)},
      {"Del", keys::kDel, std::string("\0\x53", 2)},
      {"Home", keys::kHome, std::string("\0\x47", 2)},
      {"End", keys::kEnd, std::string("\0\x4f", 2)},
      {"F1", keys::function(1), std::string("\0\x3b", 2)},
      {"F10", keys::function(10), std::string("\0\x44", 2)},
      {"F11", keys::function(11), std::string("\0\x85", 2)},
      {"F12", keys::function(12), std::string("\0\x86", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.key, c.expected);
  }
}

// A scripted terminal that also notes the timeout of every read.
class TimedTerminal : public FakeTerminal {
 public:
  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override {
    // Noted before the base class is called, so a read that ends in an exception is still on
    // record.
    timeouts.push_back(timeout);
    return FakeTerminal::readKey(timeout);
  }
  // Zero milliseconds means a read that returns at once, nullopt one that waits without limit.
  std::vector<std::optional<std::chrono::milliseconds>> timeouts;
};

TEST(ConsoleKeys, PollKeyDoesNotWaitAndWaitKeyWaitsAsLongAsItTakes) {
  TimedTerminal terminal;
  // The empty entry plays the part of "no key pressed": the second pollKey() below gets it back as
  // an empty string.
  terminal.press(keys::kRight).type("a").press("");
  Console console(terminal);

  EXPECT_EQ(console.pollKey(), std::string("\0\x4d", 2));
  EXPECT_EQ(console.waitKey(), "a");
  EXPECT_EQ(console.pollKey(), "");
  ASSERT_EQ(terminal.timeouts.size(), 3u);
  EXPECT_EQ(terminal.timeouts[0], std::chrono::milliseconds(0));
  EXPECT_EQ(terminal.timeouts[1], std::nullopt);
  EXPECT_EQ(terminal.timeouts[2], std::chrono::milliseconds(0));
}

// A console on a scripted terminal, with something drawn that the frames must show.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.setColours(7, 1);
    console.clearScreen();
    console.moveCursor(24, 19);
    console.print("Abandon Option Y/N : ");
  }

  // The frame the terminal showed last is the console's screen as it is now.
  void expectFramePresented() {
    EXPECT_TRUE(terminal.lastFrame == console.screen());
    // Columns count from 1 but the string from 0, so the 21 characters printed at column 19 start
    // at index 18.
    EXPECT_EQ(terminal.lastFrame.rowText(24).substr(18, 21), "Abandon Option Y/N : ");
  }

  // Must stay declared before the console, which is constructed on it.
  FakeTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, EveryWaitSendsTheScreenFirst) {
  terminal.type("ab");
  struct {
    const char* name;
    void (*wait)(Console&);
  } cases[] = {
      {"pollKey", [](Console& c) { c.pollKey(); }},
      {"waitKey", [](Console& c) { c.waitKey(); }},
      {"errorTone", [](Console& c) { c.errorTone(); }},
      {"beep", [](Console& c) { c.beep(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its own name on row 2, so the screen differs from the last frame and a
    // stale frame cannot pass.
    console.moveCursor(2, 1);
    console.print(c.name);
    const std::size_t framesBefore = terminal.framesPresented;
    c.wait(console);
    EXPECT_EQ(terminal.framesPresented, framesBefore + 1);
    expectFramePresented();
  }
}

TEST_F(ConsoleTest, FirstToneIsAQuarterNoteAndEveryLaterOneAThirtySecond) {
  console.errorTone();
  console.errorTone();
  console.errorTone();

  ASSERT_EQ(terminal.sounds.size(), 3u);
  const SoundEvent& first = terminal.sounds[0];
  EXPECT_EQ(first.kind, SoundEvent::Kind::tone);
  EXPECT_EQ(first.hertz, 220);
  // 437500 + 62500 = 500000 microseconds, split 7/8 sound to 1/8 silence.
  EXPECT_EQ(first.sounding, microseconds(437500));
  EXPECT_EQ(first.silence, microseconds(62500));
  for (std::size_t i = 1; i < terminal.sounds.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i + 1));
    const SoundEvent& later = terminal.sounds[i];
    EXPECT_EQ(later.kind, SoundEvent::Kind::tone);
    EXPECT_EQ(later.hertz, 220);
    // The two parts fall on half microseconds, so each gets a tolerance of 1, but their sum must
    // be exactly 62500, an eighth of the first tone's 500000.
    EXPECT_EQ(later.sounding + later.silence, microseconds(62500));
    // Sounding for 7/8 of the note, silent for the last 1/8.
    EXPECT_NEAR(later.sounding.count(), 54687.5, 1.0);
    EXPECT_NEAR(later.silence.count(), 7812.5, 1.0);
  }
}

TEST_F(ConsoleTest, EachConsoleStartsWithTheLongTone) {
  console.errorTone();
  // Shares the terminal with the fixture's console, which has already used its long tone; a length
  // remembered per terminal would give 62500 here.
  Console second(terminal);
  second.errorTone();

  ASSERT_EQ(terminal.sounds.size(), 2u);
  EXPECT_EQ(terminal.sounds[1].sounding + terminal.sounds[1].silence, microseconds(500000));
}

TEST_F(ConsoleTest, BeepRingsTheBellAfterTheToneAndLeavesTheToneLengthAlone) {
  console.beep();
  console.errorTone();
  console.beep();

  ASSERT_EQ(terminal.sounds.size(), 3u);
  EXPECT_EQ(terminal.sounds[0].kind, SoundEvent::Kind::bell);
  EXPECT_EQ(terminal.sounds[1].kind, SoundEvent::Kind::tone);
  // A bell before the first tone does not use up the long tone.
  EXPECT_EQ(terminal.sounds[1].sounding + terminal.sounds[1].silence, microseconds(500000));
  EXPECT_EQ(terminal.sounds[2].kind, SoundEvent::Kind::bell);
  EXPECT_EQ(terminal.tones(), 1u);
  EXPECT_EQ(terminal.bells(), 2u);
}

}  // namespace
}  // namespace tf
