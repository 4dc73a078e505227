// The lower case of the letters the PC character set draws, as Unicode has them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tf {

// The character Unicode lower-cases a letter to, for every letter whose lower case is, or is the
// lower case of, a character of code page 437 (É to é, Γ to γ, the Kelvin sign to k, ẞ to ß);
// any other character as itself. Two such characters are one letter when their lower cases are
// the same character.
char32_t lowerCaseLetter(char32_t c);

}  // namespace tf
