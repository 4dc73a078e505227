// Telephone numbers compared as they are dialled: "0113 496 0000" in the United Kingdom,
// "+44 (0)113 496-0000", "+441134960000" and "00441134960000" are one number, by each country's
// rules (its international prefix, its trunk prefix, Italy's kept 0).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tf {

// A number as it is dialled: its country calling code (0 when it has none and no home region
// gives one), its national number (the digits after the code, less the trunk prefix) and its
// extension's digits.
struct DialledNumber {
  int countryCode = 0;
  std::string national;
  std::string extension;

  bool operator==(const DialledNumber&) const = default;
};

// The number a text writes, read in the home region of that calling code (0: none, when only a
// number with a "+" has a country). A text of digits, blanks, points, dashes, brackets and
// slashes, a leading "+", then an extension ("x2", "ext. 2", "extension 2") or nothing; nothing
// for any other text, a "+" followed by no country's code, or fewer than two or more than
// seventeen national digits.
std::optional<DialledNumber> dialledNumber(std::string_view text, int homeCode);

}  // namespace tf
