// A card's texts as they leave the card file: printed by the commands (fill and trailing blanks
// dropped) and exported (only the "_" fill dropped, so nothing typed is lost), both in UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// The stored text of a field less its trailing "_" fill, still in code page 437: what
// exportedText converts, and what the export's writers convert as they write.
inline std::string_view exportedBytes(std::string_view stored) {
  // Eight bytes of fill at a time, then byte by byte.
  constexpr std::uint64_t kFill = 0x5F5F5F5F5F5F5F5F;
  static_assert(kFill / 0x0101010101010101 == '_');
  std::size_t end = stored.size();
  for (std::uint64_t word = 0; end >= sizeof word; end -= sizeof word) {
    std::memcpy(&word, stored.data() + end - sizeof word, sizeof word);
    if (word != kFill) break;
  }
  while (end > 0 && stored[end - 1] == '_') --end;
  return stored.substr(0, end);
}

// A date's three stored parts (day, month, year) joined by "/" in `text` (room for 8), still in
// code page 437: what exportedDate converts; empty when every part is "__".
std::string_view exportedDateBytes(const std::array<std::string_view, 3>& parts, char* text);
// The same from a record as the file stores it (294 bytes); `dayField` names the date's day part.
std::string_view exportedDateBytes(const std::uint8_t* record, Field dayField, char* text);

// A date as the card shows it, DD/MM/YY with each part as stored ("01/06/7_"); empty when all
// three parts are "__". `dayField` names the date's day part.
std::string exportedDate(const CardRecord& card, Field dayField);

}  // namespace tf
