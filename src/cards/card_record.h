// The card: a 294-byte record, and the one table of its 17 fields that drives the codec, the blank
// card, the card form, the card display and the order of entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tf {

inline constexpr std::size_t kRecordSize = 294;
// Bytes 0 to 3 are the sequence number; the 17 text fields follow without a gap.
inline constexpr std::size_t kSequenceSize = 4;
inline constexpr std::size_t kTextSize = kRecordSize - kSequenceSize;

// The fields in storage order, which is also the order of entry and of display.
enum class Field : int {
  company,
  address1,
  address2,
  address3,
  address4,
  address5,
  postCode,
  contact,
  telNo,
  faxNo,
  lastPhonedDay,
  lastPhonedMonth,
  lastPhonedYear,
  phoneBackDay,
  phoneBackMonth,
  phoneBackYear,
  notes,
};
inline constexpr int kFieldCount = 17;

enum class FieldEditor { text, digit };
enum class DatePart { none, day, month, year };

struct FieldLayout {
  Field field;
  std::size_t offset;  // from the start of the record
  std::size_t width;
  int row;  // place on the card form
  int column;
  FieldEditor editor;
  DatePart datePart;
  // What a report of a card's changes calls the field; the lines of the address share one, and
  // so do the parts of a date.
  const char* name;
};

// The 17 fields, indexed by Field.
namespace field_table {
constexpr FieldEditor T = FieldEditor::text;
constexpr FieldEditor D = FieldEditor::digit;
}  // namespace field_table

// Offsets count from the start of the record; the sequence takes bytes 0 to 3.
inline constexpr std::array<FieldLayout, kFieldCount> kFields = {{
    {Field::company, 4, 30, 10, 15, field_table::T, DatePart::none, "company"},
    {Field::address1, 34, 25, 12, 15, field_table::T, DatePart::none, "address"},
    {Field::address2, 59, 25, 13, 15, field_table::T, DatePart::none, "address"},
    {Field::address3, 84, 25, 14, 15, field_table::T, DatePart::none, "address"},
    {Field::address4, 109, 25, 15, 15, field_table::T, DatePart::none, "address"},
    {Field::address5, 134, 25, 16, 15, field_table::T, DatePart::none, "address"},
    {Field::postCode, 159, 9, 17, 15, field_table::T, DatePart::none, "post code"},
    {Field::contact, 168, 21, 10, 57, field_table::T, DatePart::none, "contact"},
    {Field::telNo, 189, 15, 12, 57, field_table::D, DatePart::none, "telephone"},
    {Field::faxNo, 204, 15, 13, 57, field_table::D, DatePart::none, "fax"},
    {Field::lastPhonedDay, 219, 2, 15, 61, field_table::D, DatePart::day, "last phoned"},
    {Field::lastPhonedMonth, 221, 2, 15, 64, field_table::D, DatePart::month, "last phoned"},
    {Field::lastPhonedYear, 223, 2, 15, 67, field_table::D, DatePart::year, "last phoned"},
    {Field::phoneBackDay, 225, 2, 17, 61, field_table::D, DatePart::day, "phone back"},
    {Field::phoneBackMonth, 227, 2, 17, 64, field_table::D, DatePart::month, "phone back"},
    {Field::phoneBackYear, 229, 2, 17, 67, field_table::D, DatePart::year, "phone back"},
    {Field::notes, 231, 63, 20, 15, field_table::T, DatePart::none, "notes"},
}};

inline const FieldLayout& layoutOf(Field field) { return kFields[static_cast<int>(field)]; }

struct CardRecord {
  std::int32_t sequence = 0;
  // The text of all 17 fields, one byte per character, each at its full width.
  std::array<char, kTextSize> text{};

  // The stored text of one field, at its full width.
  std::string_view field(Field which) const;
  // Puts a text into one field with storeFixed: cut or padded with blanks to the field's width.
  void setField(Field which, std::string_view value);
  // Moves the text of a field left over its leading blanks and fills the end with blanks, as
  // storing its trimLeading would, without building a string.
  void stripLeadingBlanks(Field which);

  bool operator==(const CardRecord&) const = default;
};

// The stored text of one field of a record as the file holds it (its 294 bytes), at its full width.
inline std::string_view recordField(const std::uint8_t* record, Field which) {
  const FieldLayout& layout = layoutOf(which);
  return {reinterpret_cast<const char*>(record) + layout.offset, layout.width};
}

// The blank card: sequence 0, every field "_" across its width.
CardRecord blankCard();

// The 294 bytes of a card: the sequence little-endian, then the fields.
std::array<std::uint8_t, kRecordSize> encodeCard(const CardRecord& card);
CardRecord decodeCard(const std::uint8_t* bytes);
// Copies the 290 bytes of a card's text in 16-byte pieces. A plain memcpy of this fixed size is
// compiled to `rep movs`, which costs several times as much on processors without fast short
// string moves, and the scans and the import copy a million cards.
void copyCardText(void* to, const void* from);
// The same, in place: the scans and the compaction code a million cards without temporaries.
void encodeCardInto(const CardRecord& card, std::uint8_t* bytes);
void decodeCardInto(const std::uint8_t* bytes, CardRecord& card);

static_assert(kTextSize == 290);

}  // namespace tf
