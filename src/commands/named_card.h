// The one card a command's CARD names: its number, or a text that only one card holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/card_file.h"
#include "commands/arguments.h"

namespace tf {

// Only the ten digits.
bool allDigits(std::string_view text);

// The number of the card CARD names in the open card file: digits are the card's number, any
// other text the one card that holds it, as find matches it. 0 when the file has no card of that
// number, or no card or several hold the text, said on standard error (each card that holds it on
// a line of its own, after `hint`, which says how to name one).
std::int32_t namedCard(CardStore& store, const std::string& named, std::string_view hint, CommandIo& io);

}  // namespace tf
