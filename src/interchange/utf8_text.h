// UTF-8 into card text (code page 437, one byte per character), and the few character sets that
// other programs name in their vCards; the way out is cp437ToUtf8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tf {

// A UTF-8 text in code page 437, or why it cannot be held in a card.
struct Cp437Text {
  std::string text;
  std::string error;  // empty when the text converted
};

// Converts UTF-8 to card text. Control characters are refused, and so is any character that has no
// byte of its own in code page 437.
Cp437Text utf8ToCp437(std::string_view utf8);

// The UTF-8 of a value given in a named character set (UTF-8, US-ASCII, ISO-8859-1, Windows-1252,
// IBM437); nothing for a set we do not know.
std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace tf
