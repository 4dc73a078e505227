/*
 * Turns card fields stored in code page 437 with "_" fill into UTF-8 text, for printing or for
 * export. Both ways to an exported date share one joiner that works on the stored bytes, so
 * conversion comes last.
 */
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
  // Blanks and fill go in any mixture: "AB_ _" gives "AB", where exportedText keeps "AB_ ".
  return cp437ToUtf8(withoutFill(card.field(field), "_ "));
}

std::string dateText(const CardRecord& card, Field dayField) {
  const auto part = [&](int offset) {
    // Counts on month and year coming right after the day in Field.
    return cp437ToUtf8(card.field(static_cast<Field>(static_cast<int>(dayField) + offset)));
  };
  return part(0) + "/" + part(1) + "/" + part(2);
}

std::string_view exportedDateBytes(const std::array<std::string_view, 3>& parts, char* text) {
  std::size_t size = 0;
  bool filled = false;
  for (const std::string_view part : parts) {
    if (size > 0) text[size++] = '/';
    for (const char c : part.substr(0, 2)) {
      text[size++] = c;
      // One character other than "_", even a blank, keeps the whole date, as in "__/06/__".
      filled = filled || c != '_';
    }
  }
  // The view points into the caller's `text`, so it holds only as long as that buffer does.
  return filled ? std::string_view(text, size) : std::string_view();
}

std::string_view exportedDateBytes(const std::uint8_t* record, Field dayField, char* text) {
  const auto part = [&](int k) {
    return recordField(record, static_cast<Field>(static_cast<int>(dayField) + k));
  };
  return exportedDateBytes({part(0), part(1), part(2)}, text);
}

std::string exportedText(const CardRecord& card, Field field) {
  return cp437ToUtf8(exportedBytes(card.field(field)));
}

std::string exportedDate(const CardRecord& card, Field dayField) {
  const auto part = [&](int offset) {
    return card.field(static_cast<Field>(static_cast<int>(dayField) + offset));
  };
  char text[8];
  return cp437ToUtf8(exportedDateBytes({part(0), part(1), part(2)}, text));
}

}  // namespace tf
