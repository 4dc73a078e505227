// Characters read from UTF-8, and the lower case of the letters code page 437 draws.

#include "text/unicode.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "text/cp437.h"
#include "text/utf8.h"

namespace tf {
namespace {

TEST(Utf8, ReadsOneCharacterAndMovesPastIt) {
  struct {
    std::string_view text;
    std::size_t at;
    std::optional<char32_t> expected;
    std::size_t after;  // where `at` stands afterwards
  } cases[] = {
      {"A", 0, U'A', 1},
      {"x\u00e9", 1, U'\u00e9', 3},
      {"\u20ac!", 0, U'\u20ac', 3},
      {"\U0001F600", 0, U'\U0001F600', 4},
      {"", 0, std::nullopt, 0},
      {"\xc3", 0, std::nullopt, 0},              // cut short
      {"\xc3(", 0, std::nullopt, 0},             // not a continuation
      {"\xe9", 0, std::nullopt, 0},              // Latin-1 é
      {"\xc0\xaf", 0, std::nullopt, 0},          // overlong "/"
      {"\xe0\x80\xaf", 0, std::nullopt, 0},      // overlong again
      {"\xed\xa0\x80", 0, std::nullopt, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, std::nullopt, 0},  // above U+10FFFF
      {"\x80", 0, std::nullopt, 0},              // a continuation alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    std::size_t at = c.at;
    EXPECT_EQ(nextCodePoint(c.text, at), c.expected);
    EXPECT_EQ(at, c.after);
  }
}

TEST(LetterCase, LowerCasesAsUnicodeDoes) {
  struct {
    char32_t letter;
    char32_t lower;
  } cases[] = {
      {U'A', U'a'},           {U'a', U'a'},           {U'\u00c9', U'\u00e9'}, {U'\u00c0', U'\u00e0'},
      {U'\u00dc', U'\u00fc'}, {U'\u00d1', U'\u00f1'}, {U'\u0393', U'\u03b3'}, {U'\u03a3', U'\u03c3'},
      {U'\u03c2', U'\u03c2'},  // final sigma is a small letter of its own
      {U'\u0130', U'i'},      {U'\u212a', U'k'},      {U'\u212b', U'\u00e5'}, {U'\u1e9e', U'\u00df'},
      {U'\u2126', U'\u03c9'}, {U'\u0178', U'\u00ff'}, {U'1', U'1'},           {U'\u20ac', U'\u20ac'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.letter));
    EXPECT_EQ(lowerCaseLetter(c.letter), c.lower);
  }
}

// The find command tests two bytes for each character of its text: no letter of the code page
// may have more than two bytes, and each pair is a capital with its small letter.
TEST(LetterCase, EveryLetterOfTheCodePageHasAtMostTwoBytes) {
  std::map<char32_t, std::vector<int>> bytesOf;
  for (int byte = 0; byte < 256; ++byte)
    bytesOf[lowerCaseLetter(cp437CodePoint(static_cast<std::uint8_t>(byte)))].push_back(byte);
  std::map<char32_t, std::vector<int>> pairs;
  for (const auto& [lower, bytes] : bytesOf) {
    EXPECT_LE(bytes.size(), 2u) << static_cast<unsigned>(lower);
    if (bytes.size() == 2) pairs[lower] = bytes;
  }
  // The 26 ASCII letters, Ç ü é ä å Æ ö Ñ Ü Ä Å É æ Ö ñ in their pairs, Σ σ, Φ φ; and byte 0,
  // which shows as a blank.
  EXPECT_EQ(pairs.size(), 26u + 8u + 2u + 1u);
  EXPECT_EQ(pairs[U'\u00e9'], (std::vector<int>{0x82, 0x90}));
  EXPECT_EQ(pairs[U'\u03c3'], (std::vector<int>{0xe4, 0xe5}));
  EXPECT_EQ(pairs[U'\u03c6'], (std::vector<int>{0xe8, 0xed}));
  EXPECT_EQ(pairs[U' '], (std::vector<int>{0x00, 0x20}));
}

}  // namespace
}  // namespace tf
