#include "cards/card_record.h"

#include <cstring>

#include "console/text_ops.h"

namespace tf {

namespace {
// The fields must tile the record from byte 4 to byte 293 in table order.
constexpr bool fieldsTileTheRecord() {
  std::size_t next = kSequenceSize;
  for (const FieldSpec& spec : kFields) {
    if (spec.offset != next) return false;
    next += spec.width;
  }
  return next == kRecordSize;
}
static_assert(fieldsTileTheRecord());
}  // namespace

std::string_view CardRecord::field(Field which) const {
  const FieldSpec& spec = specOf(which);
  return std::string_view(text.data() + (spec.offset - kSequenceSize), spec.width);
}

void CardRecord::setField(Field which, std::string_view value) {
  const FieldSpec& spec = specOf(which);
  const std::string fixed = storeFixed(value, spec.width);
  std::memcpy(text.data() + (spec.offset - kSequenceSize), fixed.data(), spec.width);
}

CardRecord blankCard() {
  CardRecord card;
  card.text.fill('_');
  return card;
}

std::array<std::uint8_t, kRecordSize> encodeCard(const CardRecord& card) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  const auto value = static_cast<std::uint32_t>(card.sequence);
  for (std::size_t i = 0; i < kSequenceSize; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  std::memcpy(bytes.data() + kSequenceSize, card.text.data(), kTextSize);
  return bytes;
}

CardRecord decodeCard(const std::uint8_t* bytes) {
  CardRecord card;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kSequenceSize; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  card.sequence = static_cast<std::int32_t>(value);
  std::memcpy(card.text.data(), bytes + kSequenceSize, kTextSize);
  return card;
}

}  // namespace tf
