#include "commands/find_command.h"

#include <ostream>

#include "commands/card_output.h"
#include "interchange/card_texts.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// The ten digits, the only characters that count in a telephone number.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a text that is a telephone number; empty for any other text.
std::string telephoneDigits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (isDigit(c)) {
      digits += c;
    } else if (c != ' ' && c != '.') {
      return "";
    }
  }
  return digits;
}

// The words joined by one blank: `find J SMITH` looks for "J SMITH".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
  return text;
}

}  // namespace

CardMatcher::CardMatcher(std::string_view text)
    : upperText_(upperCase(text)), digits_(telephoneDigits(text)) {}

bool CardMatcher::matches(const CardRecord& card) const {
  for (const FieldLayout& layout : kFields) {
    if (upperCase(fieldText(card, layout.field)).find(upperText_) != std::string::npos) return true;
  }
  if (digits_.empty()) return false;
  for (const Field field : {Field::telNo, Field::faxNo}) {
    std::string digits;
    for (const char c : card.field(field)) {
      if (isDigit(c)) digits += c;
    }
    if (digits.find(digits_) != std::string::npos) return true;
  }
  return false;
}

int RunFind(const FindOptions& options, const Operands& operands, CommandIo& io) {
  const std::string text = joined(operands);
  if (text.empty()) return reportUsageError(io, "find", "the text to find is empty");
  const CardMatcher matcher(text);
  std::optional<CardReader> reader = openCardFileForReading(io);
  if (!reader) return kExitFailed;
  bool found = false;
  CardRecord card;
  while (reader->next(card)) {
    if (!matcher.matches(card)) continue;
    if (options.full) {
      if (found) io.out << '\n';
      printFullCard(io.out, reader->cardNumber(), card);
    } else {
      printCardLine(io.out, std::to_string(reader->cardNumber()), card);
    }
    found = true;
  }
  return found ? kExitDone : kExitFailed;
}

}  // namespace tf
