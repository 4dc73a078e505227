// The rows the card screens draw and the whole-screen comparison, for tests of the screens that
// page through cards.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/text_screen.h"
#include "support/golden.h"
#include "support/scenario.h"

namespace tf::testing {

// A title row: dashes, the title from the column after them, dashes to column 80.
inline std::string TitleRow(int dashesBefore, std::string_view title) {
  return Row('-').put(dashesBefore + 1, title);
}

// The titles of the card screens; "Alter Record" leaves column 80 as the screen's own title left it,
// which is always a "-".
inline const std::string kFindTitle = TitleRow(34, "Find Record");
inline const std::string kViewTitle = TitleRow(35, "View All");
inline const std::string kDeleteTitle = TitleRow(32, "Delete Record");
inline const std::string kToPhoneTitle = TitleRow(35, "To Phone");
inline const std::string kAlterTitle = TitleRow(33, "Alter Record");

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

// A card with a company and a phone-back date written "dd/mm/yy" ("__" for an empty part).
inline CardRecord DueCard(std::int32_t number, const std::string& company, const std::string& date) {
  return TypedCard(number, {{Field::company, company},
                            {Field::phoneBackDay, date.substr(0, 2)},
                            {Field::phoneBackMonth, date.substr(3, 2)},
                            {Field::phoneBackYear, date.substr(6, 2)}});
}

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
inline std::vector<std::string> PromptedCompanies(const Scenario& sc, const std::string& promptRow,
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

// The waits of an abandon question that is first declined and then taken: the question, the prompt
// that "n" goes back to, and the menu.
struct AbandonMarks {
  std::size_t question;
  std::size_t again;
  std::size_t menu;
};

// Puts into the script Esc, then "n" and Enter, then Esc again, "y" and Enter.
inline AbandonMarks DeclineThenAbandon(Scenario& sc) {
  AbandonMarks marks{};
  sc.terminal.press(keys::kEsc);
  marks.question = sc.mark();
  sc.terminal.type("n").press(keys::kEnter);
  marks.again = sc.mark();
  sc.terminal.press(keys::kEsc).type("y").press(keys::kEnter);
  marks.menu = sc.mark();
  return marks;
}

}  // namespace tf::testing
