// UTF-8 into card text (code page 437, one byte per character), and the few character sets that
// other programs name in their vCards; the way out is cp437ToUtf8.
#pragma once

#include <cstddef>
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

// The same straight into `out`, which has room for `room` bytes: how many it wrote, or nothing
// when the text does not fit or holds a character utf8ToCp437 refuses (which then tells why). A
// card's field is made in place this way, with no string between.
std::optional<std::size_t> utf8IntoCp437(std::string_view utf8, char* out, std::size_t room);
// The same for a text that lies in a larger buffer, sixteen bytes at a time to its very end: up to
// sixteen bytes past the text's end may be read, and up to sixteen past `room` written.
std::optional<std::size_t> utf8IntoCp437Padded(std::string_view utf8, char* out, std::size_t room);

// The UTF-8 of a value given in a named character set (UTF-8, US-ASCII, ISO-8859-1, Windows-1252,
// IBM437); nothing for a set we do not know.
std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace tf
