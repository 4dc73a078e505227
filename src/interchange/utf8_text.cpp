#include "interchange/utf8_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "text/byte_lanes.h"
#include "text/cp437.h"
#include "text/text_ops.h"
#include "text/utf8.h"

namespace tf {

namespace {

// U+0000 to U+001F, U+007F and the C1 controls U+0080 to U+009F.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The byte whose glyph is this character: ASCII as itself, the pictures of bytes 1 to 31 and 127
// as those bytes, the upper half through the code page's own table.
std::optional<std::uint8_t> cp437Byte(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<std::uint8_t>(c);
  if (const auto upper = cp437FromUnicode(c)) return upper;
  for (int byte = 1; byte < 0x20; ++byte) {
    if (cp437CodePoint(static_cast<std::uint8_t>(byte)) == c) return static_cast<std::uint8_t>(byte);
  }
  if (cp437CodePoint(0x7F) == c) return std::uint8_t{0x7F};
  return std::nullopt;
}

// "U+00E9" for a message.
std::string codePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where the set has no character.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

enum class Charset { utf8, latin1, windows1252, cp437, unknown };

// The character set a CHARSET parameter names; an empty name is UTF-8, our own.
Charset charsetNamed(std::string_view name) {
  const std::string upper = upperCase(name);
  if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII")
    return Charset::utf8;
  if (upper == "ISO-8859-1" || upper == "LATIN1" || upper == "ISO8859-1") return Charset::latin1;
  if (upper == "WINDOWS-1252" || upper == "CP1252") return Charset::windows1252;
  if (upper == "IBM437" || upper == "CP437") return Charset::cp437;
  return Charset::unknown;
}

// The UTF-8 of bytes in a set iconv knows, a byte that is no character of it as U+FFFD; nothing
// when iconv does not know the set.
std::optional<std::string> throughIconv(std::string_view bytes, const std::string& charset) {
  std::optional<CharsetDecoder> decoder = CharsetDecoder::open(charset);
  if (!decoder) return std::nullopt;
  std::string out;
  while (!decoder->decode(bytes, out)) {
    const auto bad = static_cast<std::size_t>(decoder->badByte());
    out += "\uFFFD";
    bytes.remove_prefix(bad + 1);
    decoder = CharsetDecoder::open(charset);
  }
  if (!decoder->finish()) out += "\uFFFD";
  return out;
}

}  // namespace

std::size_t firstNonUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    if (!nextCodePoint(text, at)) return start;
  }
  return std::string_view::npos;
}

std::optional<CharsetDecoder> CharsetDecoder::open(const std::string& charset) {
  const iconv_t handle = ::iconv_open("UTF-8", charset.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return CharsetDecoder(handle, charset);
}

CharsetDecoder::CharsetDecoder(CharsetDecoder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      name_(std::move(other.name_)),
      held_(std::move(other.held_)),
      taken_(other.taken_),
      badByte_(other.badByte_) {}

CharsetDecoder& CharsetDecoder::operator=(CharsetDecoder&& other) noexcept {
  std::swap(handle_, other.handle_);
  name_ = std::move(other.name_);
  held_ = std::move(other.held_);
  taken_ = other.taken_;
  badByte_ = other.badByte_;
  return *this;
}

CharsetDecoder::~CharsetDecoder() {
  if (handle_ != nullptr) ::iconv_close(static_cast<iconv_t>(handle_));
}

// The bytes held from the piece before go first; what stays of a character cut off at the end of
// this piece is held for the next. Out is grown as iconv fills it.
bool CharsetDecoder::decode(std::string_view piece, std::string& out) {
  std::string input = std::move(held_);
  held_.clear();
  input += piece;
  const std::uint64_t start = taken_ - (input.size() - piece.size());
  char* in = input.data();
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    const std::size_t before = out.size();
    out.resize(before + inLeft * 4 + 16);
    char* to = out.data() + before;
    std::size_t outLeft = out.size() - before;
    const std::size_t result = ::iconv(static_cast<iconv_t>(handle_), &in, &inLeft, &to, &outLeft);
    out.resize(static_cast<std::size_t>(to - out.data()));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {
      held_.assign(in, inLeft);
      break;
    }
    badByte_ = start + static_cast<std::uint64_t>(in - input.data());
    return false;
  }
  taken_ += piece.size();
  return true;
}

Cp437Text utf8ToCp437(std::string_view utf8) {
  Cp437Text result;
  result.text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // A run of printable ASCII is the same bytes in the code page.
    const std::size_t start = i;
    while (i < utf8.size() && utf8[i] >= 0x20 && utf8[i] <= 0x7E) ++i;
    result.text.append(utf8, start, i - start);
    if (i == utf8.size()) break;
    const auto c = nextCodePoint(utf8, i);
    if (!c) return {{}, "is not UTF-8 text"};
    if (isControl(*c)) return {{}, "holds the control character " + codePointName(*c)};
    const auto byte = cp437Byte(*c);
    if (!byte) return {{}, "holds " + codePointName(*c) + ", which code page 437 cannot hold"};
    result.text += static_cast<char>(*byte);
  }
  return result;
}

namespace utf8_detail {

// These are the accented letters and most of the code page's upper half, so that a text is mostly
// converted through this one table.
const std::array<std::uint8_t, kTwoByteEntries> kTwoByteCharacters = [] {
  std::array<std::uint8_t, kTwoByteEntries> table{};
  for (char32_t c = 0x80; c < 0x800; ++c)
    if (const auto byte = cp437Byte(c); byte && !isControl(c)) table[c] = *byte;
  return table;
}();

std::size_t putOtherCharacter(std::string_view utf8, std::size_t at, char* out) {
  std::size_t i = at;
  const auto c = nextCodePoint(utf8, i);
  if (!c || isControl(*c)) return 0;
  const auto byte = cp437Byte(*c);
  if (!byte) return 0;
  *out = static_cast<char>(*byte);
  return i - at;
}

}  // namespace utf8_detail

std::size_t utf8IntoCp437(std::string_view utf8, char* out, std::size_t room) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    if (written == room) return kNotPut;
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead >= 0x20 && lead <= 0x7E) {
      out[written++] = static_cast<char>(lead);
      ++at;
    } else if (const std::size_t taken = utf8_detail::putCharacter(utf8, at, out + written); taken > 0) {
      ++written;
      at += taken;
    } else {
      return kNotPut;
    }
  }
  return written;
}

std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset) {
  const Charset set = charsetNamed(charset);
  if (set == Charset::unknown) return throughIconv(bytes, std::string(charset));
  if (set == Charset::utf8) return std::string(bytes);
  std::string out;
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    char32_t c = b;
    if (set == Charset::cp437 && b >= 0x80) c = cp437CodePoint(b);
    if (set == Charset::windows1252 && b >= 0x80 && b <= 0x9F && kWindows1252[b - 0x80] != 0)
      c = kWindows1252[b - 0x80];
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace tf
