#include "interchange/card_values.h"

#include <array>

#include "cards/card_date.h"
#include "interchange/card_fields.h"
#include "interchange/utf8_text.h"
#include "text/text_lines.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// Puts one text into its field, filled with "_"; false with a reason when it cannot be held.
bool storeText(CardRecord& card, const CardField& field, std::string_view utf8, std::string& reason) {
  // A text of several lines is one line joined by blanks; the code page refuses a line end, so only
  // a text it refuses needs looking at for them.
  Cp437Text text = utf8ToCp437(utf8);
  if (!text.error.empty() && !firstLine(utf8).end.empty()) text = utf8ToCp437(oneLine(utf8));
  const std::size_t width = layoutOf(field.field).width;
  if (!text.error.empty()) {
    reason = std::string(field.refusalName) + " " + text.error;
  } else if (text.text.size() > width) {
    reason = std::string(field.refusalName) + " is " + std::to_string(text.text.size()) +
             " characters long; the field holds " + std::to_string(width);
  } else {
    text.text.resize(width, '_');
    card.setField(field.field, text.text);
    return true;
  }
  return false;
}

// A date part put in the form card entry stores it in: leading blanks moved to the end, then as
// card entry leaves a part.
std::string normalisedPart(std::string_view part, DatePart which) {
  return storedDatePart(storeFixed(trimLeading(part), 2), which);
}

// Why card entry would refuse the three parts of a date; empty when it would take them.
std::string dateRefusal(const std::array<std::string, 3>& parts) {
  if (datePartOutOfRange(parts[0], DatePart::day)) return "has day " + parts[0] + ", above 31";
  if (datePartOutOfRange(parts[1], DatePart::month)) return "has month " + parts[1] + ", above 12";
  if (noSuchDay(numericValue(parts[0]), numericValue(parts[1]))) return "is a day that month does not have";
  return {};
}

// Puts a DD/MM/YY date into its three parts; false with a reason when card entry would refuse it.
bool storeDate(CardRecord& card, const CardField& field, std::string_view utf8, std::string& reason) {
  const std::string text = utf8ToCp437(utf8).text;
  const std::string name = field.refusalName;
  const int first = static_cast<int>(field.field);
  if (utf8.empty()) {
    for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), "__");
    return true;
  }
  bool shaped = text.size() == 8 && text[2] == '/' && text[5] == '/';
  for (int k = 0; shaped && k < 3; ++k)
    shaped = text.substr(k * 3, 2).find_first_not_of("0123456789. _") == std::string::npos;
  if (!shaped) {
    reason = name + " is not a date DD/MM/YY: " + std::string(utf8);
    return false;
  }
  std::array<std::string, 3> parts;
  constexpr std::array<DatePart, 3> kParts = {DatePart::day, DatePart::month, DatePart::year};
  for (int k = 0; k < 3; ++k) parts[k] = normalisedPart(std::string_view(text).substr(k * 3, 2), kParts[k]);
  if (const std::string refusal = dateRefusal(parts); !refusal.empty()) {
    reason = name + " " + std::string(utf8) + " " + refusal;
    return false;
  }
  for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), parts[k]);
  return true;
}

}  // namespace

CardOrReason cardFromValues(const CardValues& values) {
  CardOrReason result{blankCard(), {}};
  if (values.addressLines.size() > 5) {
    result.reason =
        "the address has " + std::to_string(values.addressLines.size()) + " lines; the card holds 5";
    return result;
  }
  for (const CardField& field : kCardFields) {
    const std::string_view text = valueOf(values, field);
    const bool stored = isDate(field) ? storeDate(result.card, field, text, result.reason)
                                      : storeText(result.card, field, text, result.reason);
    if (!stored) break;
  }
  return result;
}

std::vector<std::string> streetLines(std::string_view street) {
  if (street.empty()) return {};
  std::vector<std::string> lines = textLines(street);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += name;
  }
  return joined;
}

}  // namespace tf
