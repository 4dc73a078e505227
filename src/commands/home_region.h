// The home region of the numbers on the cards: the country whose calling code a number written
// without one is in.
#pragma once

#include <optional>
#include <string>

namespace tf {

// The environment variable that names the home region's calling code.
inline constexpr const char* kRegionVariable = "TELEFILER_REGION";

// The home region's calling code, or why it cannot be known (then code is 0).
struct HomeRegion {
  int code = 0;         // 0: none, so only numbers with the same digits are one
  std::string problem;  // "--region '999' is not a country calling code (44, 1, 33, ...)"
};

// The calling code --region gives, else TELEFILER_REGION, else the locale's telephone country
// (LC_TELEPHONE's int_prefix), else none. A code given that no country has is a problem.
HomeRegion homeRegionOf(const std::optional<std::string>& option);

// The calling code a text names ("44", "+44"); 0 for a text that names no country's.
int callingCodeOf(std::string_view text);

}  // namespace tf
