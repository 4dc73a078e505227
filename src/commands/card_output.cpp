#include "commands/card_output.h"

#include "cards/card_file.h"
#include "interchange/card_fields.h"
#include "interchange/card_texts.h"

namespace tf {

namespace {

constexpr std::size_t kLabelWidth = 12;  // "Last Phoned" and a blank

// "Label       : value", with no blank after the colon when the value is empty.
void printLabelled(std::ostream& out, std::string_view label, const std::string& value) {
  out << label << std::string(kLabelWidth - label.size(), ' ') << ':';
  if (!value.empty()) out << ' ' << value;
  out << '\n';
}

}  // namespace

std::optional<CardReader> openCardFileForReading(CommandIo& io) {
  std::optional<CardReader> reader = CardReader::open(io.directory / kCardFileName);
  if (!reader) io.err << "telefiler: " << kCardFileName << ": no card file in this directory\n";
  return reader;
}

void printCardLine(std::ostream& out, const std::string& first, const CardRecord& card) {
  out << first << '\t' << fieldText(card, Field::company) << '\t' << fieldText(card, Field::contact) << '\t'
      << fieldText(card, Field::telNo) << '\n';
}

void printFullCard(std::ostream& out, std::int32_t number, const CardRecord& card) {
  printLabelled(out, "Card", std::to_string(number));
  for (const FieldLayout& layout : kFields) {
    const CardField* field = cardFieldOf(layout.field);
    if (field == nullptr) continue;  // a date's month and year, shown with its day
    printLabelled(out, field->label,
                  isDate(*field) ? dateText(card, field->field) : fieldText(card, field->field));
  }
}

}  // namespace tf
