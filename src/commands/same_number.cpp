#include "commands/same_number.h"

#include <algorithm>
#include <bit>

#include "commands/dialling_rules.h"

namespace tf {

namespace {

// The most digits a national number has anywhere, and the fewest that make one.
constexpr std::size_t kMostNationalDigits = 17;
constexpr std::size_t kFewestNationalDigits = 2;
// The most digits an extension has.
constexpr std::size_t kMostExtensionDigits = 7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a number is written with between its digits.
bool isSeparator(char c) { return c == ' ' || c == '.' || c == '-' || c == '(' || c == ')' || c == '/'; }

// The letter in capitals, for the marks of an extension.
char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the text begins with the word, the letter case of the text ignored.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (capital(text[k]) != word[k]) return false;
  return true;
}

// The digits of the extension a number ends in (", ext. 2", " x2", " extension 2"); nothing when
// the rest of the text is not one.
std::optional<std::string> extensionOf(std::string_view rest) {
  std::size_t at = rest.find_first_not_of(" ,");
  if (at == std::string_view::npos) return std::string();
  rest.remove_prefix(at);
  std::size_t mark = 0;
  for (const std::string_view word : {"EXTENSION", "EXTN", "EXT", "X", "#"}) {
    if (startsWithWord(rest, word)) {
      mark = word.size();
      break;
    }
  }
  if (mark == 0) return std::nullopt;
  rest.remove_prefix(mark);
  at = rest.find_first_not_of(" .");
  rest.remove_prefix(std::min(at, rest.size()));
  std::string digits;
  while (!rest.empty() && isDigit(rest.front())) {
    digits += rest.front();
    rest.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > kMostExtensionDigits) return std::nullopt;
  if (rest.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
  return digits;
}

// A number's digits, whether a "+" leads them, and its extension.
struct WrittenNumber {
  std::string digits;
  bool plus = false;
  std::string extension;
};

// The parts of a written number; nothing for a text that is not one. A card's fill and the
// blanks about the text are passed over.
std::optional<WrittenNumber> writtenNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '_' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  WrittenNumber written;
  std::size_t at = 0;
  if (at < text.size() && text[at] == '+') {
    written.plus = true;
    ++at;
  }
  for (; at < text.size() && (isDigit(text[at]) || isSeparator(text[at])); ++at)
    if (isDigit(text[at])) written.digits += text[at];
  if (written.digits.empty()) return std::nullopt;
  if (at < text.size()) {
    std::optional<std::string> extension = extensionOf(text.substr(at));
    if (!extension) return std::nullopt;
    written.extension = std::move(*extension);
  }
  return written;
}

// Calls `take` with each of the prefixes of a list "0011|0014" in turn until it answers true.
template <typename Take>
bool eachPrefix(std::string_view list, Take take) {
  while (!list.empty()) {
    const std::size_t bar = std::min(list.find('|'), list.size());
    if (take(list.substr(0, bar))) return true;
    list.remove_prefix(std::min(bar + 1, list.size()));
  }
  return false;
}

// Whether a national number of that many digits is possible in the country.
bool possibleLength(const DiallingRule& rule, std::size_t digits) {
  return digits < 32 && ((rule.lengths >> digits) & 1U) != 0;
}

// Whether a national number of that many digits is longer than any in the country.
bool tooLong(const DiallingRule& rule, std::size_t digits) {
  return digits >= 32 || digits > static_cast<std::size_t>(std::bit_width(rule.lengths) - 1);
}

// The national number without the country's trunk prefix, as libphonenumber drops it: only when
// what is left has a possible length (or is too long for any).
std::string_view withoutTrunk(const DiallingRule& rule, std::string_view national) {
  std::string_view result = national;
  eachPrefix(rule.trunkPrefixes, [&](std::string_view prefix) {
    if (!national.starts_with(prefix)) return false;
    const std::size_t left = national.size() - prefix.size();
    if (possibleLength(rule, left) || tooLong(rule, left)) result = national.substr(prefix.size());
    return true;
  });
  return result;
}

// How many digits the home region's international prefix takes at the start; 0 when it is not
// there, or when a 0 follows it, which no country's code begins with.
std::size_t internationalPrefix(const DiallingRule& home, std::string_view digits) {
  std::size_t length = 0;
  eachPrefix(home.internationalPrefixes, [&](std::string_view prefix) {
    if (!digits.starts_with(prefix)) return false;
    if (digits.size() > prefix.size() && digits[prefix.size()] != '0') length = prefix.size();
    return true;
  });
  return length;
}

// The country whose code the digits begin with, and the code's length: no code is the start of
// another. Nothing when no country has such a code.
const DiallingRule* leadingCountry(std::string_view digits, std::size_t& length) {
  int code = 0;
  for (length = 1; length <= 3 && length <= digits.size(); ++length) {
    code = code * 10 + (digits[length - 1] - '0');
    if (code == 0) return nullptr;
    if (const DiallingRule* rule = diallingRuleOf(code)) return rule;
  }
  return nullptr;
}

// Whether a number with no "+" begins with its home country's own code ("44 113 496 0000" in the
// United Kingdom): when the number is not possible as it stands but is without the code, or is
// too long for the country, as libphonenumber reads it.
bool startsWithHomeCode(const DiallingRule& home, std::string_view digits) {
  const std::string code = std::to_string(home.code);
  if (!digits.starts_with(code)) return false;
  const std::string_view rest = withoutTrunk(home, digits.substr(code.size()));
  return (!possibleLength(home, digits.size()) && possibleLength(home, rest.size())) ||
         tooLong(home, digits.size());
}

}  // namespace

std::optional<DialledNumber> dialledNumber(std::string_view text, int homeCode) {
  std::optional<WrittenNumber> written = writtenNumber(text);
  if (!written) return std::nullopt;
  DialledNumber number;
  number.extension = std::move(written->extension);
  std::string_view digits = written->digits;
  const DiallingRule* home = homeCode != 0 ? diallingRuleOf(homeCode) : nullptr;
  bool international = written->plus;
  if (!international && home != nullptr) {
    const std::size_t prefix = internationalPrefix(*home, digits);
    digits.remove_prefix(prefix);
    international = prefix != 0;
  }
  const DiallingRule* country = nullptr;
  if (international) {
    std::size_t length = 0;
    country = leadingCountry(digits, length);
    if (country == nullptr) return std::nullopt;
    digits.remove_prefix(length);
  } else if (home != nullptr) {
    country = home;
    if (startsWithHomeCode(*home, digits)) digits.remove_prefix(std::to_string(home->code).size());
  }
  if (country != nullptr) {
    number.countryCode = country->code;
    digits = withoutTrunk(*country, digits);
  }
  if (digits.size() < kFewestNationalDigits || digits.size() > kMostNationalDigits) return std::nullopt;
  number.national = std::string(digits);
  return number;
}

}  // namespace tf
