#include "interchange/glyph_escapes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "interchange/csv.h"
#include "interchange/vcard.h"
#include "text/cp437.h"

namespace tf {

namespace {

static_assert(std::endian::native == std::endian::little, "the first lane is the lowest byte of a word");

// One byte's glyph in UTF-8 with its escape applied, padded to eight bytes so that it is copied in
// one move; `quoted` says that a CSV field holding it is quoted.
struct EscapedGlyph {
  char bytes[kMostPerCardByte];
  std::uint8_t size;
  bool quoted;
};
static_assert(sizeof(EscapedGlyph) <= kGlyphLanes);

using Lanes = std::uint8_t __attribute__((vector_size(kGlyphLanes)));

// The escaped glyph of every byte, and the printable ASCII characters that do not stand for
// themselves in the format, which end a run of bytes copied as they are, each in every lane (a
// format with fewer than three repeats its last).
struct GlyphTable {
  std::array<EscapedGlyph, 256> glyphs{};
  std::array<Lanes, 3> specials{};
};

// The table of every byte's glyph with `escape` applied to each of its bytes; `escape` gives the
// text a character becomes, or nothing when it stays as it is.
template <typename Escape>
GlyphTable makeTable(Escape escape, std::string_view specials) {
  GlyphTable table;
  for (std::size_t byte = 0; byte < table.glyphs.size(); ++byte) {
    EscapedGlyph& entry = table.glyphs[byte];
    for (const char c : cp437Glyph(static_cast<std::uint8_t>(byte))) {
      const std::string_view escaped = escape(c);
      const std::string_view text = escaped.empty() ? std::string_view(&c, 1) : escaped;
      std::memcpy(entry.bytes + entry.size, text.data(), text.size());
      entry.size = static_cast<std::uint8_t>(entry.size + text.size());
      entry.quoted = entry.quoted || csvQuoted(c);
    }
  }
  for (std::size_t k = 0; k < table.specials.size(); ++k)
    table.specials[k] = Lanes{} + static_cast<std::uint8_t>(specials[std::min(k, specials.size() - 1)]);
  return table;
}

// A quote is doubled and, with a comma, makes the field quoted; line breaks have no glyph.
const GlyphTable kCsvGlyphs =
    makeTable([](char c) { return c == '"' ? std::string_view("\"\"") : ""; }, "\",");
// A backslash, a comma and a semicolon get a backslash.
const GlyphTable kVcardGlyphs = makeTable(vcardEscapeOf, "\\,;");

// A bit for each of the sixteen bytes at `at` that does not stand for itself: other than printable
// ASCII (32 to 126), or one of the format's specials.
unsigned otherLanes(const char* at, const GlyphTable& table) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  const auto other = ((lanes - static_cast<std::uint8_t>(' ')) > static_cast<std::uint8_t>('~' - ' ')) |
                     (lanes == table.specials[0]) | (lanes == table.specials[1]) |
                     (lanes == table.specials[2]);
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(other)));
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &other, sizeof halves);
  unsigned bits = 0;
  for (unsigned k = 0; k < kGlyphLanes; ++k) bits |= ((halves[k / 8] >> (k % 8 * 8)) & 1) << k;
  return bits;
#endif
}

// Copies the runs of plain bytes sixteen at a time and each other byte's entry of the table;
// whether any of them makes a CSV field quoted.
bool putGlyphs(char*& out, std::string_view stored, const GlyphTable& table) {
  bool quoted = false;
  char* at = out;
  const char* from = stored.data();
  const char* const end = from + stored.size();
  while (from < end) {
    unsigned other = otherLanes(from, table);
    // The lanes past the text end the run too.
    if (const auto left = static_cast<std::size_t>(end - from); left < kGlyphLanes) other |= ~0u << left;
    std::memcpy(at, from, kGlyphLanes);
    if (other == 0) {
      at += kGlyphLanes;
      from += kGlyphLanes;
      continue;
    }
    const auto run = static_cast<std::size_t>(std::countr_zero(other));
    at += run;
    from += run;
    if (from == end) break;
    const EscapedGlyph& glyph = table.glyphs[static_cast<unsigned char>(*from++)];
    std::memcpy(at, &glyph, sizeof glyph);
    at += glyph.size;
    quoted |= glyph.quoted;
  }
  out = at;
  return quoted;
}

}  // namespace

char* putCsvGlyphs(char* out, std::string_view stored) {
  char* const start = out;
  if (!putGlyphs(out, stored, kCsvGlyphs)) return out;
  // Rare: the field is quoted after all, so what was written moves one byte on for the quote.
  std::memmove(start + 1, start, static_cast<std::size_t>(out - start));
  *start = '"';
  out[1] = '"';
  return out + 2;
}

char* putVcardGlyphs(char* out, std::string_view stored) {
  putGlyphs(out, stored, kVcardGlyphs);
  return out;
}

}  // namespace tf
