#include "text/unicode.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tf {

namespace {

struct CasePair {
  char32_t letter;
  char32_t lower;
};

// Unicode's simple lower-case mapping (Unicode 14) of every character whose lower case is a
// character of code page 437 or the lower case of one; in order of the letter.
constexpr CasePair kLowerCases[] = {
    {0x0041, 0x0061},
    {0x0042, 0x0062},
    {0x0043, 0x0063},
    {0x0044, 0x0064},
    {0x0045, 0x0065},
    {0x0046, 0x0066},
    {0x0047, 0x0067},
    {0x0048, 0x0068},
    {0x0049, 0x0069},
    {0x004A, 0x006A},
    {0x004B, 0x006B},
    {0x004C, 0x006C},
    {0x004D, 0x006D},
    {0x004E, 0x006E},
    {0x004F, 0x006F},
    {0x0050, 0x0070},
    {0x0051, 0x0071},
    {0x0052, 0x0072},
    {0x0053, 0x0073},
    {0x0054, 0x0074},
    {0x0055, 0x0075},
    {0x0056, 0x0076},
    {0x0057, 0x0077},
    {0x0058, 0x0078},
    {0x0059, 0x0079},
    {0x005A, 0x007A},
    // Latin-1: À Á Â Ä Å Æ Ç È É Ê Ë Ì Í Î Ï Ñ Ò Ó Ô Ö Ù Ú Û Ü; the page lacks some capitals
    // (À) and some small letters.
    {0x00C0, 0x00E0},
    {0x00C1, 0x00E1},
    {0x00C2, 0x00E2},
    {0x00C4, 0x00E4},
    {0x00C5, 0x00E5},
    {0x00C6, 0x00E6},
    {0x00C7, 0x00E7},
    {0x00C8, 0x00E8},
    {0x00C9, 0x00E9},
    {0x00CA, 0x00EA},
    {0x00CB, 0x00EB},
    {0x00CC, 0x00EC},
    {0x00CD, 0x00ED},
    {0x00CE, 0x00EE},
    {0x00CF, 0x00EF},
    {0x00D1, 0x00F1},
    {0x00D2, 0x00F2},
    {0x00D3, 0x00F3},
    {0x00D4, 0x00F4},
    {0x00D6, 0x00F6},
    {0x00D9, 0x00F9},
    {0x00DA, 0x00FA},
    {0x00DB, 0x00FB},
    {0x00DC, 0x00FC},
    // İ (dotted capital I) to i, Ÿ to ÿ, Ƒ to ƒ.
    {0x0130, 0x0069},
    {0x0178, 0x00FF},
    {0x0191, 0x0192},
    // Greek: Α Γ Δ Ε Θ Π Σ Τ Φ Ω, and the capital theta symbol.
    {0x0391, 0x03B1},
    {0x0393, 0x03B3},
    {0x0394, 0x03B4},
    {0x0395, 0x03B5},
    {0x0398, 0x03B8},
    {0x03A0, 0x03C0},
    {0x03A3, 0x03C3},
    {0x03A4, 0x03C4},
    {0x03A6, 0x03C6},
    {0x03A9, 0x03C9},
    {0x03F4, 0x03B8},
    // Capital sharp s, the ohm, Kelvin and angstrom signs.
    {0x1E9E, 0x00DF},
    {0x2126, 0x03C9},
    {0x212A, 0x006B},
    {0x212B, 0x00E5},
};

static_assert(std::is_sorted(std::begin(kLowerCases), std::end(kLowerCases),
                             [](const CasePair& a, const CasePair& b) { return a.letter < b.letter; }));

}  // namespace

char32_t lowerCaseLetter(char32_t c) {
  const auto found =
      std::lower_bound(std::begin(kLowerCases), std::end(kLowerCases), c,
                       [](const CasePair& pair, char32_t letter) { return pair.letter < letter; });
  return found != std::end(kLowerCases) && found->letter == c ? found->lower : c;
}

}  // namespace tf
