// The field options of `add` and `set` (--company, --address, --tel, ...): each value held by the
// rules card entry and `import` share, or refused whole with the field and the reason.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_record.h"
#include "commands/arguments.h"

namespace tf {

// The options of `add`, `set` and `delete`: the fields given, the fields cleared (set only) and
// the wait for tfc1's lock.
struct CardEditOptions {
  std::optional<std::string> company;
  std::optional<std::string> contact;
  std::vector<std::string> address;  // lines 1 to 5 in order
  std::optional<std::string> postCode;
  std::optional<std::string> telephone;
  std::optional<std::string> fax;
  std::optional<std::string> lastPhoned;  // DD/MM/YY
  std::optional<std::string> phoneBack;
  std::optional<std::string> notes;
  std::vector<std::string> clear;  // option names without their dashes: "post-code"
  std::optional<std::string> wait;
};

// The field options, in the order of the help; `set` adds --clear and both add --wait.
inline constexpr OptionSpec kCardFieldOptions[] = {
    valueOption<&CardEditOptions::company>("company", 0, "TEXT", "the company (30 characters)"),
    valueOption<&CardEditOptions::contact>("contact", 0, "TEXT", "the contact (21 characters)"),
    valueOption<&CardEditOptions::address>("address", 0, "TEXT",
                                           "a line of the address (25 characters); up to five, in order"),
    valueOption<&CardEditOptions::postCode>("post-code", 0, "TEXT", "the post code (9 characters)"),
    valueOption<&CardEditOptions::telephone>("tel", 0, "NUMBER",
                                             "the telephone (15 digits, points, blanks, a leading +)"),
    valueOption<&CardEditOptions::fax>("fax", 0, "NUMBER", "the fax, as the telephone"),
    valueOption<&CardEditOptions::lastPhoned>("last-phoned", 0, "DD/MM/YY", "the day last phoned"),
    valueOption<&CardEditOptions::phoneBack>("phone-back", 0, "DD/MM/YY", "the day to phone back"),
    valueOption<&CardEditOptions::notes>("notes", 0, "TEXT", "the notes (63 characters)"),
};

// The options of one list and then those of another, as one table.
template <std::size_t First, std::size_t Second>
constexpr std::array<OptionSpec, First + Second> joinedOptions(const OptionSpec (&first)[First],
                                                               const OptionSpec (&second)[Second]) {
  std::array<OptionSpec, First + Second> all{};
  for (std::size_t k = 0; k < First; ++k) all[k] = first[k];
  for (std::size_t k = 0; k < Second; ++k) all[First + k] = second[k];
  return all;
}

// The card the options make and which of its fields they name (a date by its three parts, the
// address by its five lines), or the usage problem that refuses them.
struct EditedFields {
  CardRecord card = blankCard();
  std::vector<Field> fields;
  std::string problem;
};

// The fields given, held as card entry and import hold them (the others left as on a blank card),
// and the fields cleared to their fill.
EditedFields editedFields(const CardEditOptions& options);

// Copies the named fields of `from` over those of `to`; the other bytes of `to` stay.
void copyFields(const CardRecord& from, const std::vector<Field>& fields, CardRecord& to);

}  // namespace tf
