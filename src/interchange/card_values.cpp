#include "interchange/card_values.h"

#include <algorithm>
#include <array>

#include "cards/card_date.h"
#include "interchange/card_fields.h"
#include "interchange/card_numbers.h"
#include "interchange/utf8_text.h"
#include "text/text_lines.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// Puts one text into its field, filled with "_"; false with a reason when it cannot be held.
bool storeText(CardRecord& card, const CardField& field, std::string_view utf8, std::string& reason) {
  // Nearly every text goes straight into its place; only one that does not is looked at again, to
  // be joined or told why it is refused.
  const FieldLayout& layout = layoutOf(field.field);
  char* const place = card.text.data() + (layout.offset - kSequenceSize);
  if (const std::size_t written = utf8IntoCp437(utf8, place, layout.width); written != kNotPut) {
    std::fill(place + written, place + layout.width, '_');
    return true;
  }
  // A number too long is squeezed to fit by the one rule every reader shares.
  if (field.field == Field::telNo || field.field == Field::faxNo) {
    if (const std::string fitted = fittedNumber(utf8); fitted != utf8) {
      if (const std::size_t written = utf8IntoCp437(fitted, place, layout.width); written != kNotPut) {
        std::fill(place + written, place + layout.width, '_');
        return true;
      }
    }
  }
  // A text of several lines is one line joined by blanks; the code page refuses a line end, so only
  // a text it refuses needs looking at for them.
  Cp437Text text = utf8ToCp437(utf8);
  if (!text.error.empty() && !firstLine(utf8).end.empty()) text = utf8ToCp437(oneLine(utf8));
  const std::size_t width = layout.width;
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
  const std::string_view name = field.refusalName;
  const int first = static_cast<int>(field.field);
  if (utf8.empty()) {
    for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), "__");
    return true;
  }
  constexpr std::size_t kDateSize = 8;
  char converted[kDateSize];
  const std::size_t size = utf8IntoCp437(utf8, converted, kDateSize);
  const std::string_view text(converted, size == kNotPut ? 0 : size);
  if (putDigitDate(card.text.data() + (layoutOf(field.field).offset - kSequenceSize), text)) return true;
  bool shaped = text.size() == kDateSize && text[2] == '/' && text[5] == '/';
  for (int k = 0; shaped && k < 3; ++k)
    shaped = text.substr(k * 3, 2).find_first_not_of("0123456789. _") == std::string::npos;
  if (!shaped) {
    reason.assign(name).append(" is not a date DD/MM/YY: ").append(utf8);
    return false;
  }
  std::array<std::string, 3> parts;
  constexpr std::array<DatePart, 3> kParts = {DatePart::day, DatePart::month, DatePart::year};
  for (int k = 0; k < 3; ++k) parts[k] = normalisedPart(text.substr(k * 3, 2), kParts[k]);
  if (const std::string refusal = dateRefusal(parts); !refusal.empty()) {
    reason.assign(name).append(" ").append(utf8).append(" ").append(refusal);
    return false;
  }
  for (int k = 0; k < 3; ++k) card.setField(static_cast<Field>(first + k), parts[k]);
  return true;
}

}  // namespace

// The three parts of a date lie side by side, two bytes each, from its day on.
constexpr bool datePartsSideBySide() {
  for (std::size_t k = 0; k < kFields.size(); ++k) {
    if (kFields[k].datePart != DatePart::day) continue;
    if (k + 2 >= kFields.size()) return false;
    for (std::size_t part = 0; part < 3; ++part)
      if (kFields[k + part].width != 2 || kFields[k + part].offset != kFields[k].offset + 2 * part)
        return false;
  }
  return true;
}
static_assert(datePartsSideBySide());

bool putDigitDate(char* parts, std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  std::array<int, 3> values{};
  for (int k = 0; k < 3; ++k) {
    const char high = text[k * 3], low = text[k * 3 + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return false;
    values[k] = (high - '0') * 10 + (low - '0');
  }
  if (values[0] > 31 || values[1] > 12 || noSuchDay(values[0], values[1])) return false;
  for (int k = 0; k < 3; ++k) {
    parts[2 * k] = values[k] == 0 ? '_' : text[k * 3];
    parts[2 * k + 1] = values[k] == 0 ? '_' : text[k * 3 + 1];
  }
  return true;
}

bool makeCard(const CardValues& values, CardRecord& card, std::string& reason) {
  card = blankCard();
  reason.clear();
  if (values.addressLines.size() > kCardAddressLines) {
    reason = "the address has " + std::to_string(values.addressLines.size()) + " lines; the card holds " +
             std::to_string(kCardAddressLines);
    return false;
  }
  for (const CardField& field : kCardFields) {
    const std::string_view text = valueOf(values, field);
    const bool stored =
        isDate(field) ? storeDate(card, field, text, reason) : storeText(card, field, text, reason);
    if (!stored) return false;
  }
  if (!values.leftOut.empty() && card == blankCard()) {
    reason = nothingKept(values.leftOut);
    return false;
  }
  return true;
}

std::string nothingKept(const std::vector<std::string>& leftOut) {
  std::vector<std::string> names;
  for (const std::string& name : leftOut)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  std::string reason = "holds nothing a card keeps: only ";
  for (std::size_t k = 0; k < names.size(); ++k)
    reason += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return reason;
}

CardOrReason cardFromValues(const CardValues& values) {
  CardOrReason result;
  makeCard(values, result.card, result.reason);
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

bool fitsField(Field field, std::string_view utf8) {
  const Cp437Text text = utf8ToCp437(utf8);
  return text.error.empty() && text.text.size() <= layoutOf(field).width;
}

std::string fittedContact(std::string whole, std::string_view given, std::string_view family) {
  if (fitsField(Field::contact, whole)) return whole;
  std::string names = joinNames({std::string(given), std::string(family)});
  return !names.empty() && fitsField(Field::contact, names) ? names : whole;
}

void fitPostCode(CardValues& values, std::size_t line) {
  if (line >= values.addressLines.size() || fitsField(Field::postCode, values.postCode)) return;
  std::string& text = values.addressLines[line];
  const std::string joined = text.empty() ? values.postCode : text + " " + values.postCode;
  if (!fitsField(Field::address1, joined)) return;
  text = joined;
  values.postCode.clear();
}

}  // namespace tf
