/*
 * Converts cards between the 294-byte records of the file and CardRecord, and edits single fields
 * in place. The layout table counts offsets from the start of the record, while the text array
 * begins after the sequence, so field access subtracts kSequenceSize. Both directions share
 * copyCardText for the text, and the by-value forms wrap the in-place ones. A field has no
 * terminator or stored length: short values are padded with blanks.
 */
#include "cards/card_record.h"

#include <algorithm>
#include <cstring>

namespace tf {

namespace {
// The fields must tile the record from byte 4 to byte 293 in table order.
constexpr bool fieldsTileTheRecord() {
  std::size_t next = kSequenceSize;
  for (const FieldLayout& layout : kFields) {
    if (layout.offset != next) return false;
    next += layout.width;
  }
  // The last field, notes, ends at 231 + 63 = 294. A width changed without moving the later
  // offsets stops the build.
  return next == kRecordSize;
}
static_assert(fieldsTileTheRecord());

}  // namespace

void copyCardText(void* to, const void* from) {
  static_assert(kTextSize == 18 * 16 + 2);
  auto* out = static_cast<std::uint8_t*>(to);
  const auto* in = static_cast<const std::uint8_t*>(from);
  for (std::size_t i = 0; i < 18 * 16; i += 16) {
    std::uint64_t piece[2];
    std::memcpy(piece, in + i, 16);
    std::memcpy(out + i, piece, 16);
  }
  // The 18 pieces cover 288 bytes, which leaves 2 of the 290.
  std::memcpy(out + 18 * 16, in + 18 * 16, 2);
}

std::string_view CardRecord::field(Field which) const {
  const FieldLayout& layout = layoutOf(which);
  return std::string_view(text.data() + (layout.offset - kSequenceSize), layout.width);
}

void CardRecord::setField(Field which, std::string_view value) {
  const FieldLayout& layout = layoutOf(which);
  char* start = text.data() + (layout.offset - kSequenceSize);
  const std::size_t kept = std::min(value.size(), layout.width);
  // memmove: the value may be a view of this very field.
  std::memmove(start, value.data(), kept);
  // Padding follows the move, since blanks written first could erase a value that views this
  // field. A 4-character postCode gets 5 blanks.
  std::memset(start + kept, ' ', layout.width - kept);
}

void CardRecord::stripLeadingBlanks(Field which) {
  const FieldLayout& layout = layoutOf(which);
  char* start = text.data() + (layout.offset - kSequenceSize);
  std::size_t leading = 0;
  while (leading < layout.width && start[leading] == ' ') ++leading;
  // A field with no leading blank, or nothing but blanks, would come out unchanged.
  if (leading == 0 || leading == layout.width) return;
  std::memmove(start, start + leading, layout.width - leading);
  std::memset(start + layout.width - leading, ' ', leading);
}

CardRecord blankCard() {
  static const CardRecord blank = [] {
    CardRecord card;
    card.text.fill('_');
    return card;
  }();
  return blank;
}

void encodeCardInto(const CardRecord& card, std::uint8_t* bytes) {
  const auto value = static_cast<std::uint32_t>(card.sequence);
  // Shifts give the same bytes on any host: 258 is stored as 2, 1, 0, 0.
  for (std::size_t i = 0; i < kSequenceSize; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  copyCardText(bytes + kSequenceSize, card.text.data());
}

void decodeCardInto(const std::uint8_t* bytes, CardRecord& card) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kSequenceSize; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  card.sequence = static_cast<std::int32_t>(value);
  copyCardText(card.text.data(), bytes + kSequenceSize);
}

std::array<std::uint8_t, kRecordSize> encodeCard(const CardRecord& card) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  encodeCardInto(card, bytes.data());
  return bytes;
}

CardRecord decodeCard(const std::uint8_t* bytes) {
  CardRecord card;
  decodeCardInto(bytes, card);
  return card;
}

}  // namespace tf
