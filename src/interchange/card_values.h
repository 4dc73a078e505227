// The texts of one contact as other programs exchange them (UTF-8, no fill), and the card they
// make, or why card entry would not have taken them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tf {

// The lines of a card's address.
inline constexpr std::size_t kCardAddressLines = 5;

// The texts of one contact on their way into a card. Every member has an initializer, so that
// values can be written naming only the texts they hold.
struct CardValues {
  std::string company{};
  std::string contact{};
  std::vector<std::string> addressLines{};  // in order; an empty line keeps its place
  std::string postCode{};
  std::string telephone{};
  std::string fax{};
  std::string lastPhoned{};  // DD/MM/YY or empty
  std::string phoneBack{};
  std::string notes{};
  // What the contact holds that a card cannot, each by its name in the file (a vCard's property,
  // "EMAIL", or a CSV's column, "E-mail 1 - Value"), once for each value.
  std::vector<std::string> leftOut{};
};

struct CardOrReason {
  CardRecord card;
  std::string reason;  // empty when the card was made
};

// The card the values make, each text filled with "_" to its field's width, sequence 0, a number too
// long for its field fitted as fittedNumber fits it; or the reason it is refused: a contact that
// holds something but only what a card cannot keep (nothingKept), or a text longer than its
// field, a character code page 437 cannot hold or a control character, a date that card entry would refuse.
CardOrReason cardFromValues(const CardValues& values);
// The same into a card and a reason of the caller's, whose strings are reused; false when refused.
bool makeCard(const CardValues& values, CardRecord& card, std::string& reason);

// Why a contact that holds only what a card cannot keep is refused: "holds nothing a card keeps:
// only EMAIL", each name once.
std::string nothingKept(const std::vector<std::string>& leftOut);

// A date of six digits, DD/MM/YY, the form nearly every file gives, put into the six bytes of its
// three parts as card entry stores them: as they stand, a part of two zeros left empty ("__").
// False, with nothing put, for a date of any other form or one card entry refuses, which
// makeCard looks at part by part.
bool putDigitDate(char* parts, std::string_view text);

// The lines of a street, less the empty ones at its end; an empty line inside keeps its place.
std::vector<std::string> streetLines(std::string_view street);

// The non-empty words joined by one blank: the contact from given, middle and family names.
std::string joinNames(const std::vector<std::string>& names);

// Whether a text fits its field as it stands, in the card's code page.
bool fitsField(Field field, std::string_view utf8);

// The contact a card holds: the whole name when it fits, else the given and family names alone
// (no prefix, middle names or suffix) when those fit, else the whole name, to be refused.
std::string fittedContact(std::string whole, std::string_view given, std::string_view family);

// A post code too long for its field goes at the end of address line `line` (the locality's or
// the region's, as "Raleigh, NC 27613-3502") when it fits there; otherwise it stays, to be refused.
void fitPostCode(CardValues& values, std::size_t line);

}  // namespace tf
