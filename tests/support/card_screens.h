// Scenario runs that keep the screen shown at every wait for a key, and the rows the card screens
// draw, for tests of the screens that page through cards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "console/fake_terminal.h"
#include "console/text_screen.h"
#include "shell/main_menu.h"
#include "support/golden.h"
#include "support/scenario.h"

namespace tf::testing {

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

// The program run on a script of keys in a temporary directory, with the screen of every wait kept.
struct RecordedScenario {
  TempDir dir;
  RecordingTerminal terminal;
  int exitStatus = -1;
  bool scriptRanOut = false;

  std::filesystem::path cardFile() const { return dir / "tfc1"; }

  RecordedScenario& run() {
    try {
      exitStatus = RunTelefiler(terminal, dir.path());
    } catch (const ScriptExhausted&) {
      scriptRanOut = true;
    }
    return *this;
  }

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

// A text as the editors leave it in a field: followed by "_" up to the width.
inline std::string Typed(std::string_view text, std::size_t width) {
  std::string value(text);
  value.resize(width, '_');
  return value;
}

// A title row: dashes, the title from the column after them, dashes to column 80.
inline std::string TitleRow(int dashesBefore, std::string_view title) {
  return Row('-').put(dashesBefore + 1, title);
}

inline std::string CardPromptRow() { return Row().put(1, "Enter = Next Record, A = Alter Record : "); }
inline std::string LetterPromptRow() { return Row().put(8, "Enter First Letter Of Company : "); }
inline std::string PressAnyKeyRow() { return Row().put(1, "Press Any Key To Continue "); }
inline std::string AbandonPromptRow() { return Row().put(19, "Abandon Option Y/N : "); }
inline std::string DeletePromptRow() { return Row().put(15, "Delete This Record Y/N : ").put(40, "N"); }

// Row 10 of the card form with a company shown at its full width of 30 and an empty contact.
inline std::string CompanyRow(std::string_view company30) {
  return Row().put(3, "Company   : ").put(15, company30).put(47, "Contact : ").put(57, std::string(21, '_'));
}

// Row 17 of the card form with an empty post code and the phone-back date shown as dd/mm/yy.
inline std::string PhoneBackRow(std::string_view date) {
  return Row().put(3, "Post Code : ").put(15, std::string(9, '_')).put(47, "Phone Back  : ").put(61, date);
}

// A colour row of white on blue with the one black cell where the answer is typed.
inline std::string AnswerCellColours(int column) { return Row('b').put(column, "k"); }

// Splits a whole-screen text into its 25 rows.
inline std::vector<std::string> ScreenRows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t start = 0; start < text.size(); start += kColumns + 1)
    rows.push_back(text.substr(start, kColumns));
  return rows;
}

// Compares a frame with the menu's screen (text and colours) where the given rows are replaced,
// and the cursor, naming every row that differs.
inline ::testing::AssertionResult ScreenIs(const TextScreen& frame, const std::map<int, std::string>& text,
                                           const std::map<int, std::string>& colours, int cursorRow,
                                           int cursorColumn) {
  std::vector<std::string> wantText = ScreenRows(MenuScreenText());
  std::vector<std::string> wantColours = ScreenRows(MenuScreenColours());
  for (const auto& [row, value] : text) wantText[row - 1] = value;
  for (const auto& [row, value] : colours) wantColours[row - 1] = value;
  std::string problems;
  for (int row = 1; row <= kRows; ++row) {
    if (frame.rowText(row) != wantText[row - 1]) {
      problems += "\nrow " + std::to_string(row) + " text\n  is   [" + frame.rowText(row) + "]\n  want [" +
                  wantText[row - 1] + "]";
    }
    if (ColourRow(frame, row) != wantColours[row - 1]) {
      problems += "\nrow " + std::to_string(row) + " colours\n  is   [" + ColourRow(frame, row) +
                  "]\n  want [" + wantColours[row - 1] + "]";
    }
  }
  if (frame.visibleRow() != cursorRow || frame.visibleColumn() != cursorColumn) {
    problems += "\ncursor at " + std::to_string(frame.visibleRow()) + "," +
                std::to_string(frame.visibleColumn()) + ", want " + std::to_string(cursorRow) + "," +
                std::to_string(cursorColumn);
  }
  if (problems.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problems;
}

// The company shown (row 10 from column 15, without its trailing "_" and blanks) at every wait
// where a fresh prompt stood on row 24 with the cursor in its answer cell: one entry each time a
// card was put to the user.
inline std::vector<std::string> PromptedCompanies(const RecordedScenario& sc, const std::string& promptRow,
                                                  int answerColumn) {
  std::vector<std::string> shown;
  for (const TextScreen& frame : sc.terminal.waits) {
    if (frame.rowText(24) != promptRow || frame.visibleRow() != 24 || frame.visibleColumn() != answerColumn)
      continue;
    std::string company = frame.rowText(10).substr(14, 30);
    company.erase(company.find_last_not_of("_ ") + 1);
    shown.push_back(company);
  }
  return shown;
}

// The bytes of a card file holding these cards.
inline std::vector<std::uint8_t> CardBytes(const std::vector<CardRecord>& cards) {
  std::vector<std::uint8_t> bytes;
  for (const CardRecord& card : cards) {
    const auto record = encodeCard(card);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// Cards numbered from 1 with these companies, every other field untouched.
inline std::vector<CardRecord> CompanyCards(const std::vector<std::string>& companies) {
  std::vector<CardRecord> cards;
  for (const std::string& company : companies) {
    cards.push_back(TypedCard(static_cast<std::int32_t>(cards.size() + 1), {{Field::company, company}}));
  }
  return cards;
}

}  // namespace tf::testing
