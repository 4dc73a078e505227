// The lines of a text under each kind of line end.
#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tf {
namespace {

using Lines = std::vector<std::string>;

// A text has one line more than it has line ends, so "" is one empty line and "ends\n" has an
// empty last line. oneLine puts one blank for each end: "a\r\r\nb" holds CR and then CR LF, hence
// two blanks.
TEST(TextLines, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* text;
    Lines lines;
    const char* oneLine;
  };
  const Case cases[] = {
      {"", {""}, ""},
      {"plain", {"plain"}, "plain"},
      {"a\r\nb", {"a", "b"}, "a b"},
      {"a\nb\rc", {"a", "b", "c"}, "a b c"},
      {"ends\n", {"ends", ""}, "ends "},
      {"\n\rx", {"", "", "x"}, "  x"},  // LF then CR: two line ends
      {"a\r\r\nb", {"a", "", "b"}, "a  b"},
      {"\r\n\r\n", {"", "", ""}, "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textLines(c.text), c.lines);
    EXPECT_EQ(oneLine(c.text), c.oneLine);
  }
}

// In "a\n\r" the end is the LF alone, as only CR LF counts as a pair. An empty end means that the
// text ran out.
TEST(TextLines, GivesEachLineWithTheEndThatFollowsIt) {
  struct Case {
    const char* text;
    const char* line;
    const char* end;
  };
  const Case cases[] = {
      {"a\r\nb", "a", "\r\n"}, {"a\rb", "a", "\r"}, {"a\n\r", "a", "\n"},
      {"a\r", "a", "\r"},      {"abc", "abc", ""},  {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextLine line = firstLine(c.text);
    EXPECT_EQ(line.text, c.line);
    EXPECT_EQ(line.end, c.end);
  }
}

}  // namespace
}  // namespace tf
