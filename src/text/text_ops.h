// Text operations on field contents, and the two text builders every screen uses.
#pragma once

#include <string>
#include <string_view>

namespace tf {

// Turns "a" to "z" into "A" to "Z"; every other character stays as it is.
std::string upperCase(std::string_view text);

// Removes the blanks (code 32) at the start; "_" and all other characters stay.
std::string trimLeading(std::string_view text);

// Removes the blanks (code 32) at the end.
std::string trimTrailing(std::string_view text);

// Left-aligns a text in a field of the given width: cut when longer, padded with blanks when shorter.
std::string storeFixed(std::string_view text, std::size_t width);

// The decimal number a text begins with once leading blanks are skipped, a point included; 0 when
// it does not begin with a number.
double numericValue(std::string_view text);

// The value of a hexadecimal digit, either letter case; -1 for any other character.
int hexDigitValue(char c);

// n blanks.
std::string blanks(std::size_t n);

// n copies of one character.
std::string repeated(char c, std::size_t n);

}  // namespace tf
