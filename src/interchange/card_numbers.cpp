#include "interchange/card_numbers.h"

#include <algorithm>
#include <iterator>

#include "cards/card_record.h"
#include "interchange/utf8_text.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// The telephone and the fax fields are as wide, so one rule fits a number to either.
static_assert(kFields[static_cast<int>(Field::telNo)].width == kFields[static_cast<int>(Field::faxNo)].width);

// Whether a number, in the card's code page, fits the telephone or the fax field.
bool fitsNumberField(std::string_view number) {
  return utf8ToCp437(number).text.size() <= layoutOf(Field::telNo).width;
}

// One of the ten digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a text holds a letter A to Z, of either case.
bool holdsLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

// A number as written and the digits of the extension after it; no extension when there is none.
struct WrittenNumber {
  std::string number;
  std::string extension;
};

// The extension a typed number ends in: "ext 2", "ext. 2", "extn 2", "extension 2", "x2", "x 2", in
// any letter case, after a digit, a bracket, a blank or a comma.
WrittenNumber splitExtension(std::string_view text) {
  const std::string_view typed = text.substr(0, text.find_last_not_of(' ') + 1);
  std::size_t digits = typed.size();
  while (digits > 0 && isDigit(typed[digits - 1])) --digits;
  if (digits == typed.size()) return {std::string(text), {}};
  std::size_t mark = digits;
  while (mark > 0 && typed[mark - 1] == ' ') --mark;
  if (mark > 0 && typed[mark - 1] == '.') --mark;
  const std::string upper = upperCase(typed.substr(0, mark));
  for (const std::string_view word : {"EXTENSION", "EXTN", "EXT", "X"}) {
    if (!std::string_view(upper).ends_with(word) || mark == word.size()) continue;
    const std::size_t before = mark - word.size();
    if (const char c = typed[before - 1]; !isDigit(c) && c != ')' && c != ' ' && c != ',') continue;
    const std::size_t last = typed.find_last_not_of(" ,", before - 1);
    if (last == std::string_view::npos || (!isDigit(typed[last]) && typed[last] != ')')) continue;
    return {std::string(typed.substr(0, last + 1)), std::string(typed.substr(digits))};
  }
  return {std::string(text), {}};
}

// The country codes after which a number goes on with its 0 (Italy and the Vatican, San Marino,
// Cote d'Ivoire, Gabon, the Congo): there "(0)" is dialled.
constexpr std::string_view kZeroDialled[] = {"+39", "+378", "+225", "+241", "+242"};

// A number's "+" and digits: its blanks, points, dashes and brackets dropped, and with them the
// trunk prefix "(0)" that follows a country code ("+44 (0)113"), as it is never dialled after one.
std::string squeezed(std::string_view number) {
  if (const std::size_t zero = number.find("(0)"); zero != std::string_view::npos) {
    const std::string country = trimTrailing(trimLeading(number.substr(0, zero)));
    const bool code =
        country.size() >= 2 && country.size() <= 4 && country[0] == '+' &&
        std::all_of(country.begin() + 1, country.end(), isDigit) &&
        std::find(std::begin(kZeroDialled), std::end(kZeroDialled), country) == std::end(kZeroDialled);
    if (code) return squeezed(std::string(number.substr(0, zero)) + std::string(number.substr(zero + 3)));
  }
  std::string out;
  for (const char c : number)
    if (c != ' ' && c != '.' && c != '-' && c != '(' && c != ')') out += c;
  return out;
}

}  // namespace

std::string fittedNumber(std::string_view number, std::string_view uriExtension) {
  const std::string whole =
      uriExtension.empty() ? std::string(number) : std::string(number) + " x" + std::string(uriExtension);
  if (fitsNumberField(whole)) return whole;
  const WrittenNumber written = uriExtension.empty()
                                    ? splitExtension(number)
                                    : WrittenNumber{std::string(number), std::string(uriExtension)};
  const std::string fitted =
      squeezed(written.number) + (written.extension.empty() ? "" : " x" + written.extension);
  return !holdsLetter(squeezed(written.number)) && fitsNumberField(fitted) ? fitted : whole;
}

}  // namespace tf
