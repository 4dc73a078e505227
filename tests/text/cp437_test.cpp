#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tf {
namespace {

TEST(Cp437, ShowsEachByteAsThePcDoes) {
  struct Case {
    int byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0x00, " "},      {0x01, "\u263a"}, {0x03, "\u2665"}, {0x07, "\u2022"}, {0x0a, "\u25d9"},
      {0x0d, "\u266a"}, {0x1b, "\u2190"}, {0x1f, "\u25bc"}, {0x20, " "},      {0x41, "A"},
      {0x7e, "~"},      {0x7f, "\u2302"}, {0x80, "\u00c7"}, {0x82, "\u00e9"}, {0x9e, "\u20a7"},
      {0x9f, "\u0192"}, {0xa9, "\u2310"}, {0xb0, "\u2591"}, {0xb3, "\u2502"}, {0xc9, "\u2554"},
      {0xcd, "\u2550"}, {0xdb, "\u2588"}, {0xdf, "\u2580"}, {0xe0, "\u03b1"}, {0xe1, "\u00df"},
      {0xe6, "\u00b5"}, {0xf6, "\u00f7"}, {0xfb, "\u221a"}, {0xfe, "\u25a0"}, {0xff, "\u00a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(c.byte)), c.glyph);
  }
}

// Every byte above 127 has a glyph of its own, so a character typed on the keyboard finds the one
// byte that shows it; ASCII and the pictures of the control bytes are never given back for keys.
TEST(Cp437, FindsTheByteOfEveryUpperGlyph) {
  for (int byte = 0x80; byte <= 0xff; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437FromUnicode(cp437CodePoint(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(cp437FromUnicode(U'A'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u263a'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u20ac'), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(U'\u03b2'), 0xe1);
}

}  // namespace
}  // namespace tf
