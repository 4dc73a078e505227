// A card's fields as the texts other programs exchange (UTF-8, no fill), and the way back: the card
// a set of such texts makes, or why card entry would not have taken them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace tf {

// The stored text of a field less its trailing "_" fill, in UTF-8. Typed blanks stay, and so does
// fill that blanks follow (a company whose leading blanks were stripped), so nothing is lost.
std::string exportedText(const CardRecord& card, Field field);

// A date as the card shows it, DD/MM/YY with each part as stored ("01/06/7_"); empty when all
// three parts are "__". `day` names the date's day part.
std::string exportedDate(const CardRecord& card, Field day);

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
};

struct CardOrReason {
  CardRecord card;
  std::string reason;  // empty when the card was made
};

// The card the values make, each text filled with "_" to its field's width, sequence 0; or the
// reason it is refused: a text longer than its field, a character code page 437 cannot hold or a
// control character, a date that card entry would refuse.
CardOrReason cardFromValues(const CardValues& values);

// The non-empty words joined by one blank: the contact from given, middle and family names.
std::string joinNames(const std::vector<std::string>& names);

}  // namespace tf
