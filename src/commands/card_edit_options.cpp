#include "commands/card_edit_options.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "commands/dialling_rules.h"
#include "commands/home_region.h"
#include "interchange/card_values.h"

namespace tf {

namespace {

// A field option: its name, where the options hold it, where the values take it and the fields
// of the card it fills.
struct FieldOption {
  std::string_view name;
  std::optional<std::string> CardEditOptions::*given;  // nullptr for the address
  std::string CardValues::*value;
  Field first;
  int width;  // how many fields from `first` it fills: 3 for a date, 5 for the address
};

constexpr FieldOption kFieldOptions[] = {
    {"company", &CardEditOptions::company, &CardValues::company, Field::company, 1},
    {"contact", &CardEditOptions::contact, &CardValues::contact, Field::contact, 1},
    {"address", nullptr, nullptr, Field::address1, 5},
    {"post-code", &CardEditOptions::postCode, &CardValues::postCode, Field::postCode, 1},
    {"tel", &CardEditOptions::telephone, &CardValues::telephone, Field::telNo, 1},
    {"fax", &CardEditOptions::fax, &CardValues::fax, Field::faxNo, 1},
    {"last-phoned", &CardEditOptions::lastPhoned, &CardValues::lastPhoned, Field::lastPhonedDay, 3},
    {"phone-back", &CardEditOptions::phoneBack, &CardValues::phoneBack, Field::phoneBackDay, 3},
    {"notes", &CardEditOptions::notes, &CardValues::notes, Field::notes, 1},
};

// Whether the options give this field.
bool given(const CardEditOptions& options, const FieldOption& field) {
  return field.given != nullptr ? (options.*field.given).has_value() : !options.address.empty();
}

// Adds the card's fields that a field option fills.
void addFields(const FieldOption& field, std::vector<Field>& fields) {
  for (int k = 0; k < field.width; ++k)
    fields.push_back(static_cast<Field>(static_cast<int>(field.first) + k));
}

// The "(0)" after a country code that drops its trunk prefix ("+44 (0)113"), where it is never
// dialled; where the 0 is part of the number ("+39 (0)6"), only the brackets go.
std::string withoutDialledZero(std::string number) {
  const std::size_t zero = number.find("(0)");
  if (zero == std::string::npos || !number.starts_with('+')) return number;
  std::string code = number.substr(1, zero - 1);
  code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
  const int country = callingCodeOf(code);
  const DiallingRule* rule = country != 0 ? diallingRuleOf(country) : nullptr;
  if (rule == nullptr) return number;
  return number.erase(zero, rule->trunkPrefixes.empty() ? 0 : 3);
}

// A telephone or fax number as the field holds it: its dashes and brackets dropped, as the
// import's squeeze drops them; then only digits, points, blanks and a leading "+" are taken.
// Gives the problem, or "".
std::string heldNumber(std::string& number, std::string_view fieldName) {
  number = withoutDialledZero(std::move(number));
  std::erase_if(number, [](char c) { return c == '-' || c == '(' || c == ')'; });
  for (std::size_t at = 0; at < number.size(); ++at) {
    const char c = number[at];
    if ((c >= '0' && c <= '9') || c == '.' || c == ' ' || (c == '+' && at == 0)) continue;
    return std::string(fieldName) + " '" + number + "' holds '" + std::string(1, c) +
           "', which the field does not take (digits, points, blanks and a leading +)";
  }
  return "";
}

// Puts the field cleared: its fill, as on a card never typed into.
std::string clearField(const std::string& name, const CardEditOptions& options, CardRecord& card,
                       std::vector<Field>& fields) {
  const auto found = std::find_if(std::begin(kFieldOptions), std::end(kFieldOptions),
                                  [&](const FieldOption& field) { return field.name == name; });
  if (found == std::end(kFieldOptions))
    return "--clear '" + name +
           "' names no field (company, contact, address, post-code, tel, fax, last-phoned, phone-back, "
           "notes)";
  if (given(options, *found)) return "--" + name + " and --clear " + name + " both given";
  const CardRecord blank = blankCard();
  std::vector<Field> cleared;
  addFields(*found, cleared);
  copyFields(blank, cleared, card);
  fields.insert(fields.end(), cleared.begin(), cleared.end());
  return "";
}

}  // namespace

EditedFields editedFields(const CardEditOptions& options) {
  EditedFields edited;
  CardValues values;
  values.addressLines = options.address;
  for (const FieldOption& field : kFieldOptions) {
    if (!given(options, field)) continue;
    addFields(field, edited.fields);
    if (field.given == nullptr) continue;
    std::string text = *(options.*field.given);
    if (field.first == Field::telNo || field.first == Field::faxNo) {
      edited.problem = heldNumber(text, field.first == Field::telNo ? "--tel" : "--fax");
      if (!edited.problem.empty()) return edited;
    }
    values.*field.value = std::move(text);
  }
  if (!makeCard(values, edited.card, edited.problem)) return edited;
  for (const std::string& name : options.clear) {
    edited.problem = clearField(name, options, edited.card, edited.fields);
    if (!edited.problem.empty()) return edited;
  }
  return edited;
}

void copyFields(const CardRecord& from, const std::vector<Field>& fields, CardRecord& to) {
  for (const Field field : fields) {
    const FieldLayout& layout = layoutOf(field);
    const std::size_t at = layout.offset - kSequenceSize;
    std::memcpy(to.text.data() + at, from.text.data() + at, layout.width);
  }
}

}  // namespace tf
