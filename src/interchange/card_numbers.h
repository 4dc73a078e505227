// The one rule that fits a telephone or fax number to its field, for every file a card is read
// from: vCards, CSV and the folder the sync keeps.
#pragma once

#include <string>
#include <string_view>

namespace tf {

// A number as the card's field holds it. One that fits is kept as written, a URI's extension after
// it as " x2" when that still fits. One too long is squeezed, its extension after it as " x2", when
// that makes it fit: "+44 (0)113 496 0000" is held as "+441134960000", "(0113) 496-0000 ext 2" as
// "01134960000 x2". Otherwise it is left whole, with its extension, to be refused: a letter is
// never run into the digits, nor an extension dropped.
std::string fittedNumber(std::string_view number, std::string_view uriExtension = {});

}  // namespace tf
