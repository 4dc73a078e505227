// A card's stored text written straight into a buffer as UTF-8 with the escapes of CSV or vCard
// already applied, with no string between the card file and the output: a run of bytes that stand
// for themselves (printable ASCII that needs no escape) is copied sixteen bytes at a time, and
// every other byte through a table of its glyph as escaped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cards/card_record.h"

namespace tf {

// The writers read and write sixteen bytes at a time: a text they read must have this many
// readable bytes after it (a PaddedRecord's fields have), and they may write this far past the end
// of what they write.
inline constexpr std::size_t kGlyphLanes = 16;
// The most bytes one stored byte can become: a glyph of up to three bytes, each escaped into at
// most two.
inline constexpr std::size_t kMostPerCardByte = 6;

// The room a writer makes for `count` stored bytes written as one field: each byte at its most, a
// CSV field's two quotes and what the writers may write past the end.
constexpr std::size_t mostGlyphBytes(std::size_t count) { return count * kMostPerCardByte + 2 + kGlyphLanes; }

// A card's record (294 bytes, as the file stores it) copied with readable bytes after it, so that
// the glyph writers may read past the end of any of its fields.
class PaddedRecord {
 public:
  explicit PaddedRecord(const std::uint8_t* record) {
    std::memcpy(bytes_.data(), record, kRecordSize);
    std::memset(bytes_.data() + kRecordSize, 0, kGlyphLanes);
  }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  alignas(kGlyphLanes) std::array<std::uint8_t, kRecordSize + kGlyphLanes> bytes_;
};

// Room for a date's text (DD/MM/YY) that the glyph writers may read past.
using DateBytes = std::array<char, 8 + kGlyphLanes>;

// Writes the glyphs of `stored` at `out` as one CSV field, as csvField writes the text in UTF-8:
// quoted when it holds a comma or a quote, each quote doubled. Gives the end of what it wrote.
char* putCsvGlyphs(char* out, std::string_view stored);

// Writes the glyphs of `stored` at `out` with vCard's text escapes, as vcardEscape writes the
// text in UTF-8. Gives the end of what it wrote.
char* putVcardGlyphs(char* out, std::string_view stored);

}  // namespace tf
