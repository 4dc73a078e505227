/*
 * Searches the kCardFields table and reaches a field's text in CardValues through the entry's
 * member pointer or, where that is null, by its distance from address1.
 */
#include "interchange/card_fields.h"

namespace tf {

namespace {

// The place of an address line among the values' lines, from 0.
std::size_t addressIndex(const CardField& field) {
  // Needs the address fields numbered consecutively in Field: address3 gives 2.
  return static_cast<std::size_t>(static_cast<int>(field.field) - static_cast<int>(Field::address1));
}

}  // namespace

const CardField* cardFieldOf(Field field) {
  for (const CardField& entry : kCardFields)
    if (entry.field == field) return &entry;
  return nullptr;
}

bool isDate(const CardField& field) { return layoutOf(field.field).datePart == DatePart::day; }

std::string_view valueOf(const CardValues& values, const CardField& field) {
  if (field.text != nullptr) return values.*field.text;
  const std::size_t line = addressIndex(field);
  return line < values.addressLines.size() ? std::string_view(values.addressLines[line]) : std::string_view();
}

std::string& valueSlot(CardValues& values, const CardField& field) {
  if (field.text != nullptr) return values.*field.text;
  const std::size_t line = addressIndex(field);
  // Growing can move the strings, so a reference to an address line from an earlier call may
  // dangle; lines skipped over become empty.
  if (values.addressLines.size() <= line) values.addressLines.resize(line + 1);
  return values.addressLines[line];
}

}  // namespace tf
