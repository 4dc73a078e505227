// A card's texts as they leave the card file: printed by the commands (fill and trailing blanks
// dropped) and exported (only the "_" fill dropped, so nothing typed is lost), both in UTF-8.
#pragma once

#include <string>

#include "cards/card_record.h"

namespace tf {

// The stored text of a field without the fill that follows it: the trailing "_" and blanks go,
// so an untouched field gives "". A byte the editors never produce (below 32, above 126) gives
// its code page 437 glyph, so a tab or a line end in a card file cannot break a line of output.
std::string fieldText(const CardRecord& card, Field field);

// A date as the card shows it, "DD/MM/YY", an empty part as "__": from the field of its day.
std::string dateText(const CardRecord& card, Field dayField);

// The stored text of a field less its trailing "_" fill, in UTF-8. Typed blanks stay, and so does
// fill that blanks follow (a company whose leading blanks were stripped), so nothing is lost.
std::string exportedText(const CardRecord& card, Field field);

// A date as the card shows it, DD/MM/YY with each part as stored ("01/06/7_"); empty when all
// three parts are "__". `dayField` names the date's day part.
std::string exportedDate(const CardRecord& card, Field dayField);

}  // namespace tf
