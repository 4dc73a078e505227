#include "commands/card_matcher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "cards/card_record.h"
#include "text/byte_lanes.h"
#include "text/cp437.h"
#include "text/unicode.h"
#include "text/utf8.h"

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

// How many of a number's last digits are tested before its field is read by the country's rules.
constexpr std::size_t kLastDigits = 4;

// Whether the digits of a field, its other characters passed over, end in these.
bool endsInDigits(std::string_view field, std::string_view digits) {
  std::size_t left = digits.size();
  for (std::size_t at = field.size(); at > 0 && left > 0; --at) {
    const char c = field[at - 1];
    if (!isDigit(c)) continue;
    if (c != digits[--left]) return false;
  }
  return left == 0;
}

// The fill that follows a field's text: card entry leaves "_", a typed blank may end it too.
bool isFill(std::uint8_t byte) { return byte == '_' || byte == ' '; }

// The field each byte of a record belongs to; -1 for the sequence number.
constexpr std::array<std::int8_t, kRecordSize> makeFieldAt() {
  std::array<std::int8_t, kRecordSize> fieldAt{};
  for (std::size_t at = 0; at < kSequenceSize; ++at) fieldAt[at] = -1;
  for (int field = 0; field < kFieldCount; ++field) {
    const FieldLayout& layout = kFields[static_cast<std::size_t>(field)];
    for (std::size_t at = layout.offset; at < layout.offset + layout.width; ++at)
      fieldAt[at] = static_cast<std::int8_t>(field);
  }
  return fieldAt;
}
constexpr std::array<std::int8_t, kRecordSize> kFieldAt = makeFieldAt();

// The character Unicode lower-cases each byte's glyph to.
std::array<char32_t, 256> lowerCaseOfBytes() {
  std::array<char32_t, 256> lower{};
  for (int byte = 0; byte < 256; ++byte)
    lower[byte] = lowerCaseLetter(cp437CodePoint(static_cast<std::uint8_t>(byte)));
  return lower;
}

}  // namespace

CardMatcher::CardMatcher(std::string_view text, int homeCode) : digits_(telephoneDigits(text)) {
  if (std::optional<DialledNumber> number = dialledNumber(text, homeCode))
    number_.emplace(std::move(*number), homeCode);
  const std::array<char32_t, 256> lower = lowerCaseOfBytes();
  for (int byte = 0; byte < 256; ++byte)
    letterOf_[byte] =
        static_cast<std::uint8_t>(std::find(lower.begin(), lower.end(), lower[byte]) - lower.begin());
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = nextCodePoint(text, at);
    std::vector<std::uint8_t> bytes;
    for (int byte = 0; c && byte < 256; ++byte) {
      if (lower[byte] == lowerCaseLetter(*c)) bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    if (bytes.empty()) {  // not UTF-8, or a character no byte shows
      classes_.clear();
      letters_.clear();
      return;
    }
    // The code page has no letter in more than two cases.
    if (bytes.size() > 2) throw std::logic_error("a letter of code page 437 in more than two bytes");
    classes_.push_back({bytes.front(), bytes.back()});
    letters_.push_back(letterOf_[bytes.front()]);
  }
}

std::vector<std::size_t> CardMatcher::matchingCards(std::span<const std::uint8_t> records) const {
  std::vector<std::size_t> cards;
  if (!classes_.empty()) findText(records, cards);
  if (digits_.empty() && !number_) return cards;
  std::vector<std::size_t> either;
  std::size_t next = 0;
  for (std::size_t card = 0; card < records.size() / kRecordSize; ++card) {
    const bool text = next < cards.size() && cards[next] == card;
    if (text) ++next;
    const std::uint8_t* record = records.data() + card * kRecordSize;
    if (text || holdsDigits(record) || (number_ && number_->matches(record))) either.push_back(card);
  }
  return either;
}

// Walks the records sixteen places at a time, testing each place for the first and the last
// character of the text; only where both are found is the whole text tested. After a match the
// walk goes on at the next card.
void CardMatcher::findText(std::span<const std::uint8_t> records, std::vector<std::size_t>& cards) const {
  const std::size_t last = classes_.size() - 1;
  if (records.size() <= last) return;
  const std::size_t end = records.size() - last;  // the places a match can start at
  const std::uint8_t* bytes = records.data();
  const Lanes firstA = everyLane(classes_.front().first), firstB = everyLane(classes_.front().second);
  const Lanes lastA = everyLane(classes_.back().first), lastB = everyLane(classes_.back().second);
  std::size_t at = 0;
  while (at < end) {
    if (at + kLanes <= end) {
      const Lanes head = loadLanes(bytes + at);
      const Lanes tail = loadLanes(bytes + at + last);
      if (!anyLane(((head == firstA) | (head == firstB)) & ((tail == lastA) | (tail == lastB)))) {
        at += kLanes;
        continue;
      }
    }
    const std::size_t stop = std::min(at + kLanes, end);
    std::size_t next = at;
    while (at < stop && !textAt(records, at, next)) at = next;
    if (at < stop) {
      cards.push_back(at / kRecordSize);
      at = (at / kRecordSize + 1) * kRecordSize;
    }
  }
}

// Whether the text starts at this place of the records, inside one field and before its fill.
// When it does not, `next` is the first later place where it might: past the field when the text
// cannot fit in it or runs into its fill, for then no later place in the field can do better.
bool CardMatcher::textAt(std::span<const std::uint8_t> records, std::size_t at, std::size_t& next) const {
  const std::size_t length = letters_.size();
  next = at + 1;
  for (std::size_t k = 0; k < length; ++k) {
    if (letterOf_[records[at + k]] != letters_[k]) return false;
  }
  const std::size_t offset = at % kRecordSize;
  const int field = kFieldAt[offset];
  if (field < 0) return false;
  const FieldLayout& layout = kFields[static_cast<std::size_t>(field)];
  std::size_t end = layout.offset + layout.width;
  const std::size_t fieldEnd = at - offset + end;
  if (offset + length > end) {
    next = fieldEnd;
    return false;
  }
  const std::uint8_t* record = records.data() + (at - offset);
  while (end > offset + length && isFill(record[end - 1])) --end;
  if (end > offset + length || !isFill(record[offset + length - 1])) return true;
  next = fieldEnd;
  return false;
}

// Whether the digits of the telephone or the fax, without their blanks and points, hold the
// digits of the text.
bool CardMatcher::holdsDigits(const std::uint8_t* record) const {
  if (digits_.empty()) return false;
  for (const Field field : {Field::telNo, Field::faxNo}) {
    const FieldLayout& layout = layoutOf(field);
    std::array<char, 32> digits{};
    std::size_t count = 0;
    for (std::size_t at = layout.offset; at < layout.offset + layout.width; ++at) {
      const char c = static_cast<char>(record[at]);
      if (isDigit(c)) digits[count++] = c;
    }
    if (std::string_view(digits.data(), count).find(digits_) != std::string_view::npos) return true;
  }
  return false;
}

NumberMatcher::NumberMatcher(DialledNumber number, int homeCode)
    : number_(std::move(number)), homeCode_(homeCode) {
  const std::string dialled = number_.national + number_.extension;
  lastDigits_ = dialled.substr(dialled.size() - std::min(dialled.size(), kLastDigits));
}

// Only a field whose digits end in the number's last digits is read by the country's rules.
bool NumberMatcher::matches(const std::uint8_t* record) const {
  for (const Field field : {Field::telNo, Field::faxNo}) {
    const std::string_view text = recordField(record, field);
    if (!endsInDigits(text, lastDigits_)) continue;
    if (dialledNumber(text, homeCode_) == number_) return true;
  }
  return false;
}

bool CardMatcher::matches(const CardRecord& card) const {
  const std::array<std::uint8_t, kRecordSize> record = encodeCard(card);
  return !matchingCards(record).empty();
}

}  // namespace tf
