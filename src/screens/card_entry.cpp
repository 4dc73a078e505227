#include "screens/card_entry.h"

#include <algorithm>
#include <string>

#include "cards/card_date.h"
#include "screens/card_form.h"
#include "text/text_ops.h"

namespace tf {

namespace {

using Move = EntryMove;

void RunEditor(Session& s, const FieldLayout& layout) {
  s.console.setColours(7, 0);
  s.console.moveCursor(layout.row, layout.column);
  s.fieldWidth = static_cast<std::int16_t>(layout.width);
  if (layout.editor == FieldEditor::digit) {
    DigitEditor(s);
  } else {
    TextEditor(s);
  }
}

// Edits one date part until it holds an admissible value. Up and Esc cannot leave a refused part:
// the beep sounds and the same part is edited again.
void EditDatePart(Session& s, const FieldLayout& layout) {
  while (true) {
    s.editBuffer = trimTrailing(s.cardBuffer.field(layout.field));
    RunEditor(s, layout);
    s.cardBuffer.setField(layout.field, trimLeading(s.editBuffer));
    s.cardBuffer.setField(layout.field,
                          StoredDatePart(std::string(s.cardBuffer.field(layout.field)), layout.datePart));
    if (!DatePartOutOfRange(s.cardBuffer.field(layout.field), layout.datePart)) break;
    s.console.beep();
  }
  s.console.moveCursor(layout.row, layout.column);
  s.console.print(s.cardBuffer.field(layout.field));
}

// 31 in a month of 30 days or fewer, or 30 in February, is refused.
bool ImpossibleDate(const CardRecord& card, Field dayField, Field monthField) {
  return NoSuchDay(numericValue(card.field(dayField)), numericValue(card.field(monthField)));
}

// What happens as a field is left: Up, the date check of a month, Esc and the abandon question.
Move LeaveField(Session& s, const FieldLayout& layout) {
  if (s.upFlag == "Y") {
    s.upFlag.clear();
    return Move::back;
  }
  if (layout.datePart == DatePart::month) {
    const Field day = static_cast<Field>(static_cast<int>(layout.field) - 1);
    if (ImpossibleDate(s.cardBuffer, day, layout.field)) {
      s.console.beep();
      return Move::toDay;
    }
  }
  if (s.escFlag == "Y") AbandonPrompt(s);
  if (s.abandonAnswer == "Y") {
    s.abandonAnswer.clear();
    return Move::leave;
  }
  if (s.abandonAnswer == "N") {
    s.abandonAnswer.clear();
    return Move::same;
  }
  return Move::next;
}

Move EditField(Session& s, const FieldLayout& layout) {
  if (layout.datePart != DatePart::none) {
    EditDatePart(s, layout);
  } else {
    s.editBuffer = std::string(s.cardBuffer.field(layout.field));
    RunEditor(s, layout);
    s.cardBuffer.setField(layout.field, s.editBuffer);
  }
  return LeaveField(s, layout);
}

// "Save Record Y/N : " with a "Y" shown but not typed: any answer but "N" and "Q" saves.
Move SavePrompt(Session& s) {
  Console& console = s.console;
  AskOnRow24(s, 22, "Save Record Y/N : ", 40, 'Y');
  std::string answer = upperCase(s.editBuffer);
  s.editBuffer.clear();
  console.blankRow(24);
  if (s.upFlag == "Y") {
    console.setColours(7, 0);
    s.upFlag.clear();
    return Move::back;
  }
  if (s.escFlag == "Y") {
    s.escFlag.clear();
    answer = "N";
  }
  if (answer == "N") return Move::restart;
  if (answer == "Q") return Move::leave;
  return Move::save;
}

// Writes the card: back in its place when altering, else as the new last card.
void SaveCard(Session& s, bool altering) {
  if (altering) {
    WriteCard(s, s.currentCard);
    return;
  }
  s.cardCount = newCardNumber(s);
  s.cardBuffer.sequence = s.cardCount;
  WriteCard(s, s.cardCount);
  BlankCard(s);
  s.editBuffer.clear();
}

// Each new card starts on the company field with row 24 blanked.
void StartCard(Console& console) {
  console.setColours(7, 1);
  console.blankRow(24);
  console.moveCursor(10, 15);
  console.setColours(7, 0);
}

}  // namespace

int NextEntryStep(int step, EntryMove move, bool altering) {
  switch (move) {
    case Move::back:
      return std::max(1, step - 1);
    case Move::toDay:
      return step - 1;
    case Move::same:
      return step;
    case Move::restart:
      return 1;
    case Move::save:
      return altering ? kEntryDone : 1;
    case Move::leave:
      return kEntryDone;
    case Move::next:
      break;
  }
  return step + 1;
}

void CardEntry(Session& s) {
  const bool altering = s.alterAnswer == "A";
  s.editBuffer.clear();
  for (int step = 1; step != kEntryDone;) {
    if (step == 1) StartCard(s.console);
    const Move move = step == kEntrySavePrompt ? SavePrompt(s) : EditField(s, kFields[step - 1]);
    if (move == Move::save) SaveCard(s, altering);
    step = NextEntryStep(step, move, altering);
  }
  s.console.blankRow(8);
  s.alterAnswer.clear();
}

}  // namespace tf
