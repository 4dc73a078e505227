// How each country dials: its calling code, the international prefix its callers dial before
// another country's code, the trunk prefix dialled before a national number, and the lengths a
// national number has there.
#pragma once

#include <cstdint>
#include <string_view>

namespace tf {

struct DiallingRule {
  int code;                                // the country calling code: 44
  std::string_view internationalPrefixes;  // "00"; several as "0011|0014"; "" for none
  std::string_view trunkPrefixes;          // "0"; several as "1831|1832|0"; "" where none is dropped
  std::uint32_t lengths;                   // bit n set: a national number may have n digits
};

// The rule of a country calling code; nullptr for a code no country has.
const DiallingRule* diallingRuleOf(int code);

}  // namespace tf
