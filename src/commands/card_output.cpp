#include "commands/card_output.h"

#include "cards/card_file.h"
#include "text/cp437.h"

namespace tf {

namespace {

// The labels of the card form, in the order the full listing prints the fields.
struct LabelledField {
  const char* label;
  Field field;
};
constexpr LabelledField kLabels[] = {
    {"Company", Field::company},    {"Address", Field::address1}, {"", Field::address2},
    {"", Field::address3},          {"", Field::address4},        {"", Field::address5},
    {"Post Code", Field::postCode}, {"Contact", Field::contact},  {"Tel No", Field::telNo},
    {"Fax No", Field::faxNo},       {"Notes", Field::notes},
};
constexpr std::size_t kLabelWidth = 12;  // "Last Phoned" and a blank

// "Label       : value", with no blank after the colon when the value is empty.
void PrintLabelled(std::ostream& out, std::string_view label, const std::string& value) {
  out << label << std::string(kLabelWidth - label.size(), ' ') << ':';
  if (!value.empty()) out << ' ' << value;
  out << '\n';
}

}  // namespace

std::optional<CardReader> OpenCardFileForReading(CommandIo& io) {
  std::optional<CardReader> reader = CardReader::open(io.directory / kCardFileName);
  if (!reader) io.err << "telefiler: " << kCardFileName << ": no card file in this directory\n";
  return reader;
}

std::string FieldText(const CardRecord& card, Field field) {
  std::string_view stored = card.field(field);
  while (!stored.empty() && (stored.back() == '_' || stored.back() == ' ')) stored.remove_suffix(1);
  return cp437ToUtf8(stored);
}

std::string DateText(const CardRecord& card, Field dayField) {
  const auto part = [&](int offset) {
    return cp437ToUtf8(card.field(static_cast<Field>(static_cast<int>(dayField) + offset)));
  };
  return part(0) + "/" + part(1) + "/" + part(2);
}

void PrintCardLine(std::ostream& out, const std::string& first, const CardRecord& card) {
  out << first << '\t' << FieldText(card, Field::company) << '\t' << FieldText(card, Field::contact) << '\t'
      << FieldText(card, Field::telNo) << '\n';
}

void PrintFullCard(std::ostream& out, std::int32_t number, const CardRecord& card) {
  PrintLabelled(out, "Card", std::to_string(number));
  for (const LabelledField& labelled : kLabels) {
    if (labelled.field == Field::notes) {
      PrintLabelled(out, "Last Phoned", DateText(card, Field::lastPhonedDay));
      PrintLabelled(out, "Phone Back", DateText(card, Field::phoneBackDay));
    }
    PrintLabelled(out, labelled.label, FieldText(card, labelled.field));
  }
}

}  // namespace tf
