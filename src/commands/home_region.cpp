/*
 * Finds the home region's calling code from the option, the environment or the locale, in that
 * order, and the first source present decides. Each goes through callingCodeOf, but only a code
 * the user gave can become a problem; a locale without one just leaves 0.
 */
#include "commands/home_region.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <cstdlib>

#include "commands/dialling_rules.h"

namespace tf {

namespace {

// The calling code of the telephone country of the user's locale; 0 when it gives none.
int localeCallingCode() {
  const char* current = std::setlocale(LC_TELEPHONE, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string before = current != nullptr ? current : "C";
  if (std::setlocale(LC_TELEPHONE, "") == nullptr) return 0;
  const char* prefix = nl_langinfo(_NL_TELEPHONE_INT_PREFIX);
  const int code = prefix != nullptr ? callingCodeOf(prefix) : 0;
  std::setlocale(LC_TELEPHONE, before.c_str());
  return code;
}

}  // namespace

int callingCodeOf(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // At most three characters after the plus, so \"+44\" gives 44 and \"0044\" gives 0.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  int code = 0;
  std::from_chars(text.data(), text.data() + text.size(), code);
  return diallingRuleOf(code) != nullptr ? code : 0;
}

HomeRegion homeRegionOf(const std::optional<std::string>& option) {
  HomeRegion region;
  const char* variable = std::getenv(kRegionVariable);
  std::string given;
  if (option) {
    given = "--region '" + *option + "'";
    // An empty --region is a problem, while an empty variable counts as unset.
    region.code = callingCodeOf(*option);
  } else if (variable != nullptr && *variable != '\0') {
    given = std::string(kRegionVariable) + " '" + variable + "'";
    region.code = callingCodeOf(variable);
  } else {
    region.code = localeCallingCode();
    return region;
  }
  if (region.code == 0) region.problem = given + " is not a country calling code (as 44, 1 or 33)";
  return region;
}

}  // namespace tf
