// UTF-8 written and read: every length at its edges, and the sequences that are no character.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tf {
namespace {

TEST(Utf8, WritesAndReadsEveryLengthAtItsEdges) {
  struct Case {
    char32_t codePoint;
    const char* utf8;
  };
  const Case cases[] = {
      {U'\0', ""},  // the empty C string stands for the one byte 0
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x1F600, "\xf0\x9f\x98\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    const std::string expected = c.codePoint == 0 ? std::string(1, '\0') : std::string(c.utf8);
    std::string written;
    appendUtf8(written, c.codePoint);
    EXPECT_EQ(written, expected);
    std::size_t at = 0;
    EXPECT_EQ(nextCodePoint(written, at), c.codePoint);
    EXPECT_EQ(at, written.size());
  }
}

TEST(Utf8, ReadsNoCharacterFromAMalformedSequence) {
  const char* malformed[] = {
      "\x80",              // a continuation byte alone
      "\xc3",              // cut short
      "\xc3(",             // a lead byte followed by no continuation
      "\xc0\xaf",          // overlong "/"
      "\xe0\x80\xaf",      // overlong in three bytes
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xf8\x88\x80\x80",  // a five-byte lead
  };
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    std::size_t at = 0;
    EXPECT_EQ(nextCodePoint(text, at), std::nullopt);
    EXPECT_EQ(at, 0u);
  }
}

}  // namespace
}  // namespace tf
