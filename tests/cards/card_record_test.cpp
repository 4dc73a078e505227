// The card record codec: the 294 bytes of a card, field by field, and the little-endian sequence.
#include "cards/card_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scenario.h"
#include "text/text_ops.h"

namespace tf {
namespace {

using testing::TypedCard;

// Checks the card codec in both directions by turning a card into bytes with encodeCard and
// comparing them with an expected layout, or by feeding the bytes to decodeCard and comparing
// records or bytes. The later tests leave the codec aside and work on the record's own text
// fields, where storing, padding and stripping happen. Cards start from blankCard or TypedCard,
// whose unset text holds underscores, not blanks.
std::vector<std::uint8_t> Bytes(const CardRecord& card) {
  const auto bytes = encodeCard(card);
  return {bytes.begin(), bytes.end()};
}

TEST(CardCodec, AcmeWithEveryOtherFieldUntouched) {
  // Sequence 3 takes the first four bytes, low byte first. ACME and the 26 underscores after it
  // fill the 30 bytes of company, so typed text keeps the underscores behind it, where setField
  // would pad with blanks.
  std::vector<std::uint8_t> expected = {3, 0, 0, 0, 'A', 'C', 'M', 'E'};
  expected.insert(expected.end(), 26, '_');  // the rest of company
  for (int line = 0; line < 5; ++line) expected.insert(expected.end(), 25, '_');
  expected.insert(expected.end(), 9, '_');   // postCode
  expected.insert(expected.end(), 21, '_');  // contact
  expected.insert(expected.end(), 15, '_');  // telNo
  expected.insert(expected.end(), 15, '_');  // faxNo
  expected.insert(expected.end(), 12, '_');  // six date parts of "__"
  expected.insert(expected.end(), 63, '_');  // notes
  // Guards the hand-built expectation itself: 4 + 30 + 125 + 9 + 21 + 15 + 15 + 12 + 63 = 294.
  ASSERT_EQ(expected.size(), kRecordSize);
  EXPECT_EQ(Bytes(TypedCard(3, {{Field::company, "ACME"}})), expected);
}

TEST(CardCodec, SequenceIsLittleEndianAndSigned) {
  // 300 is 1 * 256 + 44, so it is stored as 2c 01 00 00; the negative cases pin two's complement.
  struct Case {
    std::int32_t sequence;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}},
      {300, {0x2c, 0x01, 0, 0}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {-1, {0xff, 0xff, 0xff, 0xff}},
      {-2, {0xfe, 0xff, 0xff, 0xff}},
      {INT32_MAX, {0xff, 0xff, 0xff, 0x7f}},
      {INT32_MIN, {0, 0, 0, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    CardRecord card = blankCard();
    card.sequence = c.sequence;
    const std::vector<std::uint8_t> bytes = Bytes(card);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), c.bytes);
    EXPECT_EQ(decodeCard(bytes.data()).sequence, c.sequence);
  }
}

// Each field lands at its own offset: a distinct letter per field shows any overlap or shift.
TEST(CardCodec, EveryFieldAtItsOffsetAndBack) {
  CardRecord card = blankCard();
  card.sequence = 7;
  for (const FieldLayout& layout : kFields) {
    // Filling the full width leaves no padding, so each byte of the field must carry its letter.
    card.setField(layout.field,
                  std::string(layout.width, static_cast<char>('a' + static_cast<int>(layout.field))));
  }
  const std::vector<std::uint8_t> bytes = Bytes(card);
  for (const FieldLayout& layout : kFields) {
    SCOPED_TRACE(static_cast<int>(layout.field));
    const char letter = static_cast<char>('a' + static_cast<int>(layout.field));
    EXPECT_EQ(std::string(bytes.begin() + layout.offset, bytes.begin() + layout.offset + layout.width),
              std::string(layout.width, letter));
  }
  EXPECT_EQ(decodeCard(bytes.data()), card);
}

// Any 294 bytes, those the editors never produce included, survive decode and encode unchanged.
TEST(CardCodec, ForeignBytesRoundTrip) {
  std::vector<std::uint8_t> bytes(kRecordSize);
  // 37 is odd, so the first 256 steps give each byte value exactly once, and 294 bytes therefore
  // cover them all.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  EXPECT_EQ(Bytes(decodeCard(bytes.data())), bytes);
}

TEST(CardRecordFields, StoringPadsWithBlanksAndCuts) {
  CardRecord card = blankCard();
  card.setField(Field::postCode, "AB1");
  // 19 characters go into a field of 15, so the last four are dropped.
  card.setField(Field::telNo, "0123456789012345678");
  EXPECT_EQ(card.field(Field::postCode), "AB1      ");
  EXPECT_EQ(card.field(Field::telNo), "012345678901234");
  EXPECT_EQ(card.field(Field::faxNo), std::string(15, '_'));
  EXPECT_EQ(card.field(Field::contact), std::string(21, '_'));
}

// Stripping in place gives what storing the trimmed text gives, and touches no other field.
TEST(CardRecord, StrippingLeadingBlanksMatchesStoringTheTrimmedText) {
  // Each text is exactly 30 characters, so storing it neither pads nor cuts before the stripping
  // starts.
  const std::string cases[] = {
      "   Acme" + std::string(23, '_'), "Acme" + std::string(26, '_'),    std::string(30, ' '),
      " " + std::string(29, 'x'),       "_  Acme" + std::string(23, ' '), std::string(29, ' ') + "z",
  };
  for (const std::string& company : cases) {
    SCOPED_TRACE(company);
    CardRecord stripped = TypedCard(7, {{Field::contact, "Jo"}});
    stripped.setField(Field::company, company);
    // Copied before the stripping, so the sequence and contact are equal on both sides and the
    // whole-record comparison shows a change to either.
    CardRecord expected = stripped;
    expected.setField(Field::company, trimLeading(company));
    stripped.stripLeadingBlanks(Field::company);
    EXPECT_EQ(stripped, expected);
  }
}

}  // namespace
}  // namespace tf
