#include "text/text_lines.h"

namespace tf {

TextLine firstLine(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return {text, {}};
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
