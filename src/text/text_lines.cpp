/*
 * Cuts texts at their line ends; textLines and oneLine both repeat firstLine until it gives an
 * empty end, which marks the last line.
 */
#include "text/text_lines.h"

namespace tf {

TextLine firstLine(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
  if (at == text.size()) return {text, {}};
  // CR directly followed by LF is one line end, so "a\r\nb" makes two lines, not three.
  const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
  return {text.substr(0, at), text.substr(at, crlf ? 2 : 1)};
}

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const TextLine line = firstLine(text);
    lines.emplace_back(line.text);
    if (line.end.empty()) return lines;
    text.remove_prefix(line.text.size() + line.end.size());
  }
}

std::string oneLine(std::string_view text) {
  std::string joined;
  for (;;) {
    const TextLine line = firstLine(text);
    joined += line.text;
    if (line.end.empty()) return joined;
    joined += ' ';
    text.remove_prefix(line.text.size() + line.end.size());
  }
}

}  // namespace tf
