#include "screens/card_entry.h"

#include <string>

#include "text/text_ops.h"
#include "screens/card_form.h"

namespace tf {

namespace {

// Steps 1 to 17 are the fields in table order; step 18 is the save prompt.
constexpr int kSavePrompt = 18;
constexpr int kNotes = 17;

// Where the walk goes after a step.
enum class Move { next, back, same, toDay, restart, save, leave };

bool IsDayOrMonth(const FieldLayout& layout) {
  return layout.datePart == DatePart::day || layout.datePart == DatePart::month;
}

// The two characters of a date part put in their stored form: a leading zero for a day or month
// below 10, and "__" for a part whose two characters both count 0.
std::string NormaliseDatePart(const FieldLayout& layout, std::string part) {
  if (IsDayOrMonth(layout) && numericValue(part) <= 9 && part[0] != '0') part = std::string{'0', part[0]};
  if (numericValue(part.substr(0, 1)) == 0 && numericValue(part.substr(1, 1)) == 0) part = "__";
  return part;
}

// A day above 31 or a month above 12 is refused.
bool OutOfRange(const FieldLayout& layout, std::string_view part) {
  if (layout.datePart == DatePart::day) return numericValue(part) > 31;
  if (layout.datePart == DatePart::month) return numericValue(part) > 12;
  return false;
}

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
                          NormaliseDatePart(layout, std::string(s.cardBuffer.field(layout.field))));
    if (!OutOfRange(layout, s.cardBuffer.field(layout.field))) break;
    s.console.beep();
  }
  s.console.moveCursor(layout.row, layout.column);
  s.console.print(s.cardBuffer.field(layout.field));
}

// 31 in a month of 30 days or fewer, or 30 in February, is refused. There is no leap-year rule.
bool ImpossibleDate(const CardRecord& card, Field dayField, Field monthField) {
  const double day = numericValue(card.field(dayField));
  const double month = numericValue(card.field(monthField));
  const bool shortMonth = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
  return (day > 30 && shortMonth) || (month == 2 && day == 30);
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
  s.cardCount = NewCardNumber(s);
  s.cardBuffer.sequence = s.cardCount;
  WriteCard(s, s.cardCount);
  BlankCard(s);
  s.editBuffer.clear();
}

}  // namespace

double numericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return value;
}

void CardEntry(Session& s) {
  const bool altering = s.alterAnswer == "A";
  Console& console = s.console;
  s.editBuffer.clear();
  int step = 1;
  bool leaving = false;
  while (!leaving) {
    if (step == 1) {
      console.setColours(7, 1);
      console.blankRow(24);
      console.moveCursor(10, 15);
      console.setColours(7, 0);
    }
    if (step == kSavePrompt) {
      switch (SavePrompt(s)) {
        case Move::back:
          step = kNotes;
          break;
        case Move::restart:
          step = 1;
          break;
        case Move::leave:
          leaving = true;
          break;
        default:
          SaveCard(s, altering);
          leaving = altering;
          step = 1;
          break;
      }
      continue;
    }
    const FieldLayout& layout = kFields[step - 1];
    switch (EditField(s, layout)) {
      case Move::back:
        step = step == 1 ? 1 : step - 1;
        break;
      case Move::toDay:
        step -= 1;
        break;  // only a month sends the walk back, to its own day
      case Move::leave:
        leaving = true;
        break;
      case Move::same:
        break;
      default:
        step += 1;
        break;
    }
  }
  console.blankRow(8);
  s.alterAnswer.clear();
}

}  // namespace tf
