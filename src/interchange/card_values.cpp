#include "interchange/card_values.h"

#include <array>

#include "cards/card_date.h"
#include "interchange/utf8_text.h"
#include "text/cp437.h"
#include "text/text_lines.h"
#include "text/text_ops.h"

namespace tf {

namespace {

std::string fieldName(Field field) {
  switch (field) {
    case Field::company:
      return "the company";
    case Field::postCode:
      return "the post code";
    case Field::contact:
      return "the contact";
    case Field::telNo:
      return "the telephone";
    case Field::faxNo:
      return "the fax";
    case Field::notes:
      return "the notes";
    default:
      return "address line " + std::to_string(static_cast<int>(field));
  }
}

// Puts one text into its field, filled with "_"; false with a reason when it cannot be held.
bool storeText(CardRecord& card, Field field, std::string_view utf8, std::string& reason) {
  const Cp437Text text = utf8ToCp437(oneLine(utf8));
  const std::size_t width = layoutOf(field).width;
  if (!text.error.empty()) {
    reason = fieldName(field) + " " + text.error;
  } else if (text.text.size() > width) {
    reason = fieldName(field) + " is " + std::to_string(text.text.size()) +
             " characters long; the field holds " + std::to_string(width);
  } else {
    card.setField(field, text.text + repeated('_', width - text.text.size()));
    return true;
  }
  return false;
}

// A date part put in the form card entry stores it in: leading blanks moved to the end, then as
// card entry leaves a part.
std::string normalisedPart(std::string_view part, DatePart which) {
  return StoredDatePart(storeFixed(trimLeading(part), 2), which);
}

// Why card entry would refuse the three parts of a date; empty when it would take them.
std::string dateRefusal(const std::array<std::string, 3>& parts) {
  const double day = numericValue(parts[0]);
  const double month = numericValue(parts[1]);
  if (day > 31) return "has day " + parts[0] + ", above 31";
  if (month > 12) return "has month " + parts[1] + ", above 12";
  if (NoSuchDay(day, month)) return "is a day that month does not have";
  return {};
}

// Puts a DD/MM/YY date into its three parts; false with a reason when card entry would refuse it.
bool storeDate(CardRecord& card, Field day, std::string_view utf8, const char* name, std::string& reason) {
  const std::string text = utf8ToCp437(utf8).text;
  const int first = static_cast<int>(day);
  if (utf8.empty()) {
    for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), "__");
    return true;
  }
  bool shaped = text.size() == 8 && text[2] == '/' && text[5] == '/';
  for (int k = 0; shaped && k < 3; ++k)
    shaped = text.substr(k * 3, 2).find_first_not_of("0123456789. _") == std::string::npos;
  if (!shaped) {
    reason = std::string(name) + " is not a date DD/MM/YY: " + std::string(utf8);
    return false;
  }
  std::array<std::string, 3> parts;
  constexpr std::array<DatePart, 3> kParts = {DatePart::day, DatePart::month, DatePart::year};
  for (int k = 0; k < 3; ++k) parts[k] = normalisedPart(std::string_view(text).substr(k * 3, 2), kParts[k]);
  if (const std::string refusal = dateRefusal(parts); !refusal.empty()) {
    reason = std::string(name) + " " + std::string(utf8) + " " + refusal;
    return false;
  }
  for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), parts[k]);
  return true;
}

}  // namespace

std::string exportedText(const CardRecord& card, Field field) {
  std::string_view text = card.field(field);
  while (!text.empty() && text.back() == '_') text.remove_suffix(1);
  return cp437ToUtf8(text);
}

std::string exportedDate(const CardRecord& card, Field day) {
  const int first = static_cast<int>(day);
  std::string shown;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) shown += '/';
    shown += card.field(static_cast<Field>(first + k));
  }
  return shown == "__/__/__" ? std::string() : cp437ToUtf8(shown);
}

CardOrReason cardFromValues(const CardValues& values) {
  CardOrReason result{blankCard(), {}};
  CardRecord& card = result.card;
  std::string& why = result.reason;
  const std::vector<std::string>& lines = values.addressLines;
  if (lines.size() > 5) {
    why = "the address has " + std::to_string(lines.size()) + " lines; the card holds 5";
    return result;
  }
  bool ok = storeText(card, Field::company, values.company, why) &&
            storeText(card, Field::contact, values.contact, why);
  for (std::size_t k = 0; ok && k < lines.size(); ++k)
    ok = storeText(card, static_cast<Field>(static_cast<int>(Field::address1) + static_cast<int>(k)),
                   lines[k], why);
  ok = ok && storeText(card, Field::postCode, values.postCode, why) &&
       storeText(card, Field::telNo, values.telephone, why) &&
       storeText(card, Field::faxNo, values.fax, why) &&
       storeDate(card, Field::lastPhonedDay, values.lastPhoned, "the last-phoned date", why) &&
       storeDate(card, Field::phoneBackDay, values.phoneBack, "the phone-back date", why) &&
       storeText(card, Field::notes, values.notes, why);
  return result;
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
