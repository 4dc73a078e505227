// UTF-8: one character written, and one read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// One character in UTF-8: one to four bytes.
struct Utf8Char {
  std::array<char, 4> bytes{};
  std::size_t length = 0;

  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

// Encodes a code point up to U+10FFFF; usable at compile time, for the glyph tables.
constexpr Utf8Char encodeUtf8(char32_t c) {
  Utf8Char out;
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    out.bytes = {byte(c), 0, 0, 0};
    out.length = 1;
  } else if (c < 0x800) {
    out.bytes = {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F)), 0, 0};
    out.length = 2;
  } else if (c < 0x10000) {
    out.bytes = {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F)), 0};
    out.length = 3;
  } else {
    out.bytes = {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
                 byte(0x80 | (c & 0x3F))};
    out.length = 4;
  }
  return out;
}

// Appends one code point as UTF-8.
inline void appendUtf8(std::string& out, char32_t codePoint) { out += encodeUtf8(codePoint).view(); }

// Reads the UTF-8 character at `i`, moving past it; nothing (and `i` unchanged) at the end of the
// text, or for a malformed, cut short, overlong or surrogate sequence, or one beyond U+10FFFF.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i);

}  // namespace tf
