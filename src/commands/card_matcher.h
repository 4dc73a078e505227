// Whether cards hold a text, tested where the records lie in the card file's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "commands/same_number.h"

namespace tf {

// The cards whose telephone or fax dials a number: a number without a country code is in the
// home region of that calling code (0: none).
class NumberMatcher {
 public:
  NumberMatcher(DialledNumber number, int homeCode);

  // Whether the telephone or the fax of a record (294 bytes) dials the number.
  bool matches(const std::uint8_t* record) const;

 private:
  DialledNumber number_;
  int homeCode_ = 0;
  std::string lastDigits_;  // the last digits of every card's number that dials the same
};

// A text (UTF-8) looked for in the cards (code page 437): in any field, the letter case of every
// letter ignored as Unicode lower-cases it, the fill never matched; and, when the text is a
// telephone number (digits, blanks and points, at least one digit), in the digits of the
// telephone or fax whatever their blanks and points. A text that is not UTF-8, or that holds a
// character the code page lacks, is in no field. A text written as a telephone number also finds
// the telephone and fax numbers that dial the same, a number without a country code being in the
// home region of that calling code (0: none).
class CardMatcher {
 public:
  explicit CardMatcher(std::string_view text, int homeCode = 0);

  // The cards among whole records (294 bytes each, as the file stores them) that hold the text,
  // as their places from 0, in order.
  std::vector<std::size_t> matchingCards(std::span<const std::uint8_t> records) const;
  // Whether one card holds the text.
  bool matches(const CardRecord& card) const;

 private:
  // The bytes a character of the text matches: one, or a letter in both its cases.
  struct ByteClass {
    std::uint8_t first;
    std::uint8_t second;
  };

  void findText(std::span<const std::uint8_t> records, std::vector<std::size_t>& cards) const;
  bool textAt(std::span<const std::uint8_t> records, std::size_t at, std::size_t& next) const;
  bool holdsDigits(const std::uint8_t* record) const;

  // Each byte's letter: the lowest of the bytes Unicode lower-cases to the same character.
  std::array<std::uint8_t, 256> letterOf_{};
  std::vector<ByteClass> classes_;       // empty when no field can hold the text
  std::vector<std::uint8_t> letters_;    // letterOf_ of each character of the text
  std::string digits_;                   // empty when the text is not a telephone number
  std::optional<NumberMatcher> number_;  // when the text is written as a number
};

}  // namespace tf
