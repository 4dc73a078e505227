#include "interchange/card_texts.h"

#include <string_view>

#include "text/cp437.h"

namespace tf {

namespace {

// The text without the trailing characters that are only fill.
std::string_view withoutFill(std::string_view text, std::string_view fill) {
  const std::size_t end = text.find_last_not_of(fill);
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

}  // namespace

std::string fieldText(const CardRecord& card, Field field) {
  return cp437ToUtf8(withoutFill(card.field(field), "_ "));
}

std::string dateText(const CardRecord& card, Field dayField) {
  const auto part = [&](int offset) {
    return cp437ToUtf8(card.field(static_cast<Field>(static_cast<int>(dayField) + offset)));
  };
  return part(0) + "/" + part(1) + "/" + part(2);
}

std::string exportedText(const CardRecord& card, Field field) {
  return cp437ToUtf8(withoutFill(card.field(field), "_"));
}

std::string exportedDate(const CardRecord& card, Field dayField) {
  const std::string shown = dateText(card, dayField);
  return shown == "__/__/__" ? std::string() : shown;
}

}  // namespace tf
