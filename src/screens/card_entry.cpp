#include "screens/card_entry.h"

#include <algorithm>
#include <string>

#include "cards/card_date.h"
#include "screens/card_form.h"
#include "text/text_ops.h"

namespace tf {

namespace {

using Move = EntryMove;

EditEnd runEditor(Session& s, const FieldLayout& layout) {
  s.console.setColours(7, 0);
  s.console.moveCursor(layout.row, layout.column);
  s.fieldWidth = static_cast<std::int16_t>(layout.width);
  return layout.editor == FieldEditor::digit ? DigitEditor(s) : TextEditor(s);
}

// Edits one date part until it holds an admissible value. Up and Esc cannot leave a refused part:
// the beep sounds and the same part is edited again. Returns how the last edit ended.
EditEnd editDatePart(Session& s, const FieldLayout& layout) {
  EditEnd end = EditEnd::enter;
  while (true) {
    s.editBuffer = trimTrailing(s.store.cardBuffer.field(layout.field));
    end = runEditor(s, layout);
    s.store.cardBuffer.setField(layout.field, trimLeading(s.editBuffer));
    s.store.cardBuffer.setField(
        layout.field, storedDatePart(std::string(s.store.cardBuffer.field(layout.field)), layout.datePart));
    if (!datePartOutOfRange(s.store.cardBuffer.field(layout.field), layout.datePart)) break;
    s.console.beep();
  }
  s.console.moveCursor(layout.row, layout.column);
  s.console.print(s.store.cardBuffer.field(layout.field));
  return end;
}

// 31 in a month of 30 days or fewer, or 30 in February, is refused.
bool impossibleDate(const CardRecord& card, Field dayField, Field monthField) {
  return noSuchDay(numericValue(card.field(dayField)), numericValue(card.field(monthField)));
}

// What happens as a field is left: Up, the date check of a month, Esc and the abandon question.
Move leaveField(Session& s, const FieldLayout& layout, EditEnd end) {
  if (end == EditEnd::up) return Move::back;
  if (layout.datePart == DatePart::month) {
    const Field day = static_cast<Field>(static_cast<int>(layout.field) - 1);
    if (impossibleDate(s.store.cardBuffer, day, layout.field)) {
      s.console.beep();
      return Move::toDay;
    }
  }
  if (end == EditEnd::esc) return AbandonPrompt(s) ? Move::leave : Move::same;
  return Move::next;
}

Move editField(Session& s, const FieldLayout& layout) {
  if (layout.datePart != DatePart::none) return leaveField(s, layout, editDatePart(s, layout));
  s.editBuffer = std::string(s.store.cardBuffer.field(layout.field));
  const EditEnd end = runEditor(s, layout);
  s.store.cardBuffer.setField(layout.field, s.editBuffer);
  return leaveField(s, layout, end);
}

// "Save Record Y/N : " with a "Y" shown but not typed: any answer but "N" and "Q" saves.
Move savePrompt(Session& s) {
  Console& console = s.console;
  const EditEnd end = askOnRow24(s, 22, "Save Record Y/N : ", 40, 'Y');
  std::string answer = upperCase(s.editBuffer);
  s.editBuffer.clear();
  console.blankRow(24);
  if (end == EditEnd::up) {
    console.setColours(7, 0);
    return Move::back;
  }
  if (end == EditEnd::esc) answer = "N";
  if (answer == "N") return Move::restart;
  if (answer == "Q") return Move::leave;
  return Move::save;
}

// Writes the card: back in its place when altering, else as the new last card.
void saveCard(Session& s, bool altering) {
  if (altering) {
    WriteCard(s.store, s.store.currentCard);
    return;
  }
  s.store.cardCount = newCardNumber(s.store);
  s.store.cardBuffer.sequence = s.store.cardCount;
  WriteCard(s.store, s.store.cardCount);
  BlankCard(s);
  s.editBuffer.clear();
}

// Each new card starts on the company field with row 24 blanked.
void startCard(Console& console) {
  console.setColours(7, 1);
  console.blankRow(24);
  console.moveCursor(10, 15);
  console.setColours(7, 0);
}

}  // namespace

int nextEntryStep(int step, EntryMove move, bool altering) {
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
  const bool altering = s.altering;
  s.editBuffer.clear();
  for (int step = 1; step != kEntryDone;) {
    if (step == 1) startCard(s.console);
    const Move move = step == kEntrySavePrompt ? savePrompt(s) : editField(s, kFields[step - 1]);
    if (move == Move::save) saveCard(s, altering);
    step = nextEntryStep(step, move, altering);
  }
  s.console.blankRow(8);
  s.altering = false;
}

}  // namespace tf
