// Scenario tests: the whole program on the fake terminal in a temporary directory, keys in,
// screens and card-file bytes out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "shell/main_menu.h"
#include "support/card_files.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"

namespace tf::testing {

// Enters from the company field of card entry to the last-phoned day, the phone-back day and the
// save prompt.
inline constexpr int kToLastPhonedDay = 10;
inline constexpr int kToPhoneBackDay = 13;
inline constexpr int kToSave = 17;

// Puts the same key into the script `times` times.
inline void PressTimes(FakeTerminal& terminal, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) terminal.press(key);
}

// A fake terminal that keeps the frame on show each time the program asks for a key, so a test
// can look at every prompt of a run, not only the last one.
class RecordingTerminal : public FakeTerminal {
 public:
  std::vector<TextScreen> waits;

  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override {
    waits.push_back(lastFrame);
    return FakeTerminal::readKey(timeout);
  }
};

// The 25 rows of a screen as text, one line each.
inline std::string ScreenText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += screen.rowText(row) + "\n";
  return text;
}

// One letter per cell of a row: "b" for white on blue, "k" for white on black, "?" for any other pair.
inline std::string ColourRow(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const Colours c = screen.at(row, column).colours;
    if (c == Colours{7, 1}) {
      text += 'b';
    } else if (c == Colours{7, 0}) {
      text += 'k';
    } else {
      text += '?';
    }
  }
  return text;
}

inline std::string ColourText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += ColourRow(screen, row) + "\n";
  return text;
}

// The program run on a script of keys in a temporary directory, with the screen of every wait kept.
struct Scenario {
  TempDir dir;
  RecordingTerminal terminal;
  int exitStatus = -1;
  bool scriptRanOut = false;

  std::filesystem::path cardFile() const { return dir / "tfc1"; }

  // Runs the program until it ends or its script runs out; the last frame is terminal.lastFrame.
  Scenario& run() {
    try {
      exitStatus = RunTelefiler(terminal, dir.path());
    } catch (const ScriptExhausted&) {
      scriptRanOut = true;
    }
    return *this;
  }
  const TextScreen& screen() const { return terminal.lastFrame; }
  std::string row(int r) const { return screen().rowText(r); }
  // The text of a row from a column, `length` characters long.
  std::string text(int r, int column, std::size_t length) const { return row(r).substr(column - 1, length); }

  // A place in the script: the wait that comes after every key given so far.
  std::size_t mark() const { return terminal.script.size(); }

  // The screen shown while the program waited at a mark.
  const TextScreen& waitAt(std::size_t mark) const {
    static const TextScreen none;
    if (mark >= terminal.waits.size()) {
      ADD_FAILURE() << "the program never waited for key " << mark << " (it waited " << terminal.waits.size()
                    << " times)";
      return none;
    }
    return terminal.waits[mark];
  }
};

}  // namespace tf::testing
