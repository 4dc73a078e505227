// Code page 437, the PC character set: the glyph of every byte as UTF-8, a text of such bytes in
// UTF-8, and the way back from a Unicode character to a byte for the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// The Unicode code point of the glyph the PC shows for a byte. Byte 0 shows as a blank; 1 to 31 and
// 127 as their pictures (smileys, card suits, arrows, the house); 255 as a no-break space.
char32_t cp437CodePoint(std::uint8_t byte);

// The glyph of a byte as UTF-8 (one to three bytes).
std::string_view cp437Glyph(std::uint8_t byte);

// A text of such bytes with each byte as its glyph, in UTF-8: what the screen shows of a card's
// text, and how a command prints or exports it.
std::string cp437ToUtf8(std::string_view cardText);

// The byte 128 to 255 whose glyph is this character, if the PC character set has one.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

}  // namespace tf
