// UTF-8 into card text (code page 437, one byte per character), and the few character sets that
// other programs name in their vCards; the way out is cp437ToUtf8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/byte_lanes.h"

namespace tf {

// A UTF-8 text in code page 437, or why it cannot be held in a card.
struct Cp437Text {
  std::string text;
  std::string error;  // empty when the text converted
};

// Converts UTF-8 to card text. Control characters are refused, and so is any character that has no
// byte of its own in code page 437.
Cp437Text utf8ToCp437(std::string_view utf8);

// The same straight into `out`, which has room for `room` bytes: how many it wrote, or kNotPut
// when the text does not fit or holds a character utf8ToCp437 refuses (which then tells why). A
// card's field is made in place this way, with no string between. (A plain number, not an
// optional: the one conversion a field of a million cards takes returns in a register.)
inline constexpr std::size_t kNotPut = static_cast<std::size_t>(-1);
std::size_t utf8IntoCp437(std::string_view utf8, char* out, std::size_t room);

namespace utf8_detail {

// The byte of each character of two bytes in UTF-8, by its lead byte's low five bits and its
// second byte's low six; 0 where the code page has none or the character is a control.
inline constexpr std::size_t kTwoByteEntries = 32 * 64;
extern const std::array<std::uint8_t, kTwoByteEntries> kTwoByteCharacters;

// Any other character but printable ASCII (a longer one, a control, a malformed sequence) at `at`:
// its byte put at `out`; gives how many bytes of the text it took, 0 when it is refused.
std::size_t putOtherCharacter(std::string_view utf8, std::size_t at, char* out);

// The character at `at`, not printable ASCII, put at `out`; gives how many bytes it took, 0 when
// it is refused. A character of two bytes goes through the table.
inline std::size_t putCharacter(std::string_view utf8, std::size_t at, char* out) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  if ((lead >> 5) == 0x6 && at + 1 < utf8.size()) {
    const auto second = static_cast<unsigned char>(utf8[at + 1]);
    // An overlong lead (C0, C1) gives a code point below 0x80, which the table leaves 0.
    const std::uint8_t byte = kTwoByteCharacters[(lead & 0x1Fu) << 6 | (second & 0x3Fu)];
    if ((second & 0xC0) != 0x80 || byte == 0) return 0;
    *out = static_cast<char>(byte);
    return 2;
  }
  return putOtherCharacter(utf8, at, out);
}

}  // namespace utf8_detail

// The same for a text that lies in a larger buffer, sixteen bytes at a time to its very end: up to
// sixteen bytes past the text's end may be read, and up to sixteen past `room` written. Inline,
// as it runs for each field of every card an import reads.
inline std::size_t utf8IntoCp437Padded(std::string_view utf8, char* out, std::size_t room) {
  if (utf8.empty()) return 0;  // an empty text may lie nowhere at all
  std::size_t at = 0, written = 0;
  while (true) {
    // Printable ASCII, the most of any text: sixteen bytes are put, and those up to the first other
    // byte, or the end of the text, count.
    const Lanes bytes = loadLanes(utf8.data() + at);
    storeLanes(out + written, bytes);
    const std::size_t plain = firstLane((bytes < everyLane(0x20)) | (bytes > everyLane(0x7E)));
    if (plain >= utf8.size() - at) {
      written += utf8.size() - at;
      return written <= room ? written : kNotPut;
    }
    written += plain;
    at += plain;
    if (written > room) return kNotPut;
    if (plain == kLanes) continue;
    const std::size_t taken = written < room ? utf8_detail::putCharacter(utf8, at, out + written) : 0;
    if (taken == 0) return kNotPut;
    ++written;
    at += taken;
    if (at == utf8.size()) return written;
  }
}

// The UTF-8 of a value given in a named character set: UTF-8, US-ASCII, ISO-8859-1, Windows-1252
// and IBM437 by our own tables, any other the C library's iconv knows through it (a byte that is
// no character of the set as U+FFFD); nothing for a set neither knows.
std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset);

// Where the first byte that does not begin a whole UTF-8 character lies; npos when every one does.
std::size_t firstNonUtf8(std::string_view text);

// A text in a character set the C library's iconv knows, into UTF-8 a piece at a time: a character
// split between two pieces is held until the second comes.
class CharsetDecoder {
 public:
  // Nothing when iconv does not know the set.
  static std::optional<CharsetDecoder> open(const std::string& charset);
  CharsetDecoder(CharsetDecoder&& other) noexcept;
  CharsetDecoder& operator=(CharsetDecoder&& other) noexcept;
  ~CharsetDecoder();

  // Appends the UTF-8 of a piece; false at a byte that is no character of the set, whose place from
  // the start of the first piece badByte() then gives.
  bool decode(std::string_view piece, std::string& out);
  // The end of the text: false when it ends inside a character.
  bool finish() const { return held_.empty(); }
  std::uint64_t badByte() const { return badByte_; }
  const std::string& name() const { return name_; }

 private:
  CharsetDecoder(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

  void* handle_;  // the iconv_t
  std::string name_;
  std::string held_;  // the bytes of a character not yet whole
  std::uint64_t taken_ = 0;
  std::uint64_t badByte_ = 0;
};

}  // namespace tf
