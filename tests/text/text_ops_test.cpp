// Text operations on field contents: case, trimming, fixed-width storing and the text builders.
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace tf {
namespace {

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  const TextCase cases[] = {
      {"y", "Y"},
      {"Y", "Y"},
      {"_", "_"},
      {"", ""},
      {"abcxyz", "ABCXYZ"},
      // The neighbours of "a" and "z" in the character set stay as they are.
      {"`{@[", "`{@["},
      {"a1 b.c-z", "A1 B.C-Z"},
      // Bytes above 126 (code page 437 letters such as e acute) are not letters here.
      {"\x82\xe9", "\x82\xe9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    EXPECT_EQ(upperCase(c.input), c.expected);
  }
}

TEST(Trim, RemovesOnlyBlanksAtOneEnd) {
  struct {
    std::string input;
    std::string leading;
    std::string trailing;
  } cases[] = {
      {"  a b ", "a b ", "  a b"},
      {"__", "__", "__"},
      {"_ ", "_ ", "_"},
      {" _", "_", " _"},
      {"", "", ""},
      {"   ", "", ""},
      {"5", "5", "5"},
      // Only code 32 counts as a blank: a tab or a zero byte stays.
      {"\ta\t", "\ta\t", "\ta\t"},
      {std::string("\0a\0", 3), std::string("\0a\0", 3), std::string("\0a\0", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    EXPECT_EQ(trimLeading(c.input), c.leading);
    EXPECT_EQ(trimTrailing(c.input), c.trailing);
  }
}

TEST(StoreFixed, LeftAlignsCutsAndPadsWithBlanks) {
  struct {
    std::string input;
    std::size_t width;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc  "}, {"abcdef", 5, "abcde"}, {"abcde", 5, "abcde"}, {"", 2, "  "},  {"5", 2, "5 "},
      {"__", 2, "__"},     {" 5", 2, " 5"},        {"y", 1, "y"},         {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.input + "\" into " + std::to_string(c.width));
    EXPECT_EQ(storeFixed(c.input, c.width), c.expected);
  }
}

TEST(TextBuilders, MakeRunsOfOneCharacter) {
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(80).size(), 80u);
  EXPECT_EQ(blanks(80).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(repeated('_', 30), std::string(30, '_'));
  EXPECT_EQ(repeated('=', 0), "");
}

// The characters either side of each run of digits and letters are no digits.
TEST(HexDigitValue, ReadsBothLetterCasesAndNothingBesideThem) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},   {'/', -1},
               {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\xC3', -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(hexDigitValue(c.c), c.value);
  }
}

TEST(NumericValue, TakesTheNumberATextBeginsWith) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"07", 7}, {"7_", 7}, {"7 ", 7}, {".5", 0.5}, {"_7", 0},    {"__", 0},
      {"0", 0},  {".", 0},  {"", 0},   {" 12", 12}, {"1.5", 1.5}, {"31", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(numericValue(c.text), c.value);
  }
}

}  // namespace
}  // namespace tf
