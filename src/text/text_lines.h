// The lines of a text, whichever line ends it uses: CRLF, LF and CR each end one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct TextLine {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n", "\r", or "" when the text holds no line end
};

// The first line of a text and the line end after it; the next line starts after both.
TextLine firstLine(std::string_view text);

// The lines of a text: n line ends make n + 1 lines, so "a\n" is "a" and "", and "" is one line.
std::vector<std::string> textLines(std::string_view text);

// A text on one line: each line end becomes one blank.
std::string oneLine(std::string_view text);

}  // namespace tf
