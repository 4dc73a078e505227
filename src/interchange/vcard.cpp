#include "interchange/vcard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "interchange/utf8_text.h"
#include "text/text_ops.h"

namespace tf {

namespace {

constexpr std::size_t kLineOctets = 75;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t valueColon(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

bool continuesQuotedPrintable(std::string_view line) {
  const std::size_t colon = valueColon(line);
  if (colon == std::string_view::npos || line.empty() || line.back() != '=') return false;
  return upperCase(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

namespace {

// "=C3=A9" to its bytes; a "=" not followed by two hex digits is kept as it is.
std::string decodeQuotedPrintable(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size()) {
      const int high = hexDigitValue(value[i + 1]);
      const int low = hexDigitValue(value[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// The parameters after the property name: NAME=value, NAME="value", or a bare 2.1 word.
std::vector<VcardParameter> parseParameters(std::string_view text) {
  std::vector<VcardParameter> parameters;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    bool quoted = false;
    while (end < text.size() && (quoted || text[end] != ';')) {
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    const std::string_view item = text.substr(i, end - i);
    const std::size_t equals = item.find('=');
    VcardParameter parameter;
    if (equals == std::string_view::npos) {
      const std::string word = upperCase(item);
      parameter.name = word == "QUOTED-PRINTABLE" || word == "BASE64" || word == "8BIT" ? "ENCODING" : "TYPE";
      parameter.value = std::string(item);
    } else {
      parameter.name = upperCase(item.substr(0, equals));
      for (const char c : item.substr(equals + 1))
        if (c != '"') parameter.value += c;
    }
    if (!item.empty()) parameters.push_back(std::move(parameter));
    i = end + 1;
  }
  return parameters;
}

// Undoes the transfer encoding and the character set of a value; false when the set is unknown.
// A text already read from the set `given` (the import's --charset) is UTF-8 but for the bytes
// quoted-printable gives, which are in that set whatever CHARSET says.
bool decodeValue(VcardProperty& property, const std::string& given) {
  const std::string encoding = upperCase(property.parameter("ENCODING"));
  if (encoding == "B" || encoding == "BASE64") {
    property.value.clear();  // pictures and keys: nothing a card holds
    return true;
  }
  const bool quotedPrintable = encoding == "QUOTED-PRINTABLE";
  if (quotedPrintable) property.value = decodeQuotedPrintable(property.value);
  if (!given.empty() && !quotedPrintable) return true;
  const auto utf8 = charsetToUtf8(property.value, given.empty() ? property.parameter("CHARSET") : given);
  if (!utf8) return false;
  property.value = *utf8;
  return true;
}

// "0xF1" for a message.
std::string byteName(char byte) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return name;
}

// One content line, line `number` of the text: [group.]NAME[;parameters]:value. A value of 8-bit
// bytes that are not UTF-8 and whose CHARSET is not named is refused: guessing its set would
// garble it, as one byte is a different letter in each.
bool parseProperty(std::string_view line, std::uint64_t number, const std::string& given,
                   VcardProperty& property, std::string& error) {
  const std::size_t colon = valueColon(line);
  if (colon == std::string_view::npos) {
    error = "a line has no \":\": " + std::string(line.substr(0, 40));
    return false;
  }
  std::string_view head = line.substr(0, colon);
  const std::size_t semicolon = head.find(';');
  std::string_view name = head.substr(0, semicolon);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  property.name = upperCase(name);
  if (semicolon != std::string_view::npos) property.parameters = parseParameters(head.substr(semicolon + 1));
  property.value = std::string(line.substr(colon + 1));
  if (!decodeValue(property, given)) {
    error = "the character set " + property.parameter("CHARSET") + " is not known";
    return false;
  }
  if (!given.empty() || !property.parameter("CHARSET").empty()) return true;
  if (const std::size_t bad = firstNonUtf8(property.value); bad != std::string::npos) {
    error = "byte " + byteName(property.value[bad]) + " on line " + std::to_string(number) +
            " is not UTF-8 and no CHARSET names its character set (import --charset NAME reads the file in "
            "NAME)";
    return false;
  }
  return true;
}

// True for BEGIN:VCARD or END:VCARD, letter case ignored.
bool isMarker(std::string_view line, std::string_view marker) {
  return upperCase(trimTrailing(line)) == marker;
}

// Files joined by `cat` where one does not end in a line break run one card's END:VCARD straight
// into the next one's BEGIN:VCARD (after the next file's byte-order mark, if it has one): the
// BEGIN:VCARD that follows; empty for any other line.
std::string_view joinedBegin(std::string_view line) {
  if (upperCase(line.substr(0, 9)) != "END:VCARD") return {};
  std::string_view rest = line.substr(9);
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  return isMarker(rest, "BEGIN:VCARD") ? rest : std::string_view();
}

// Whether the line is a 2.1 AGENT whose value is the whole card that follows it.
bool opensAgent(std::string_view line) {
  const std::size_t colon = valueColon(line);
  if (colon == std::string_view::npos || !trimTrailing(line.substr(colon + 1)).empty()) return false;
  std::string_view name = line.substr(0, std::min(colon, line.find(';')));
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  return upperCase(name) == "AGENT";
}

// The cards of a text, read one logical line at a time. A BEGIN:VCARD inside a card starts the next
// card, the one left without its END:VCARD being refused, unless it opens an agent's card, whose
// lines are passed over.
class VcardReader {
 public:
  // Values read are in this set already, but for what quoted-printable gives.
  std::string given;

  void line(std::string_view text, std::uint64_t number) {
    if (const std::string_view begin = joinedBegin(text); !begin.empty()) {
      line("END:VCARD", number);
      text = begin;
    }
    if (isMarker(text, "BEGIN:VCARD")) {
      if (depth_ == 1 && !agent_) unended("the card has no END:VCARD before the next BEGIN:VCARD");
      if (depth_++ == 0) {
        cards_.emplace_back();
        held_ = 0;
      }
    } else if (isMarker(text, "END:VCARD")) {
      if (depth_ > 0) --depth_;
    } else if (depth_ == 1 && cards_.back().error.empty()) {
      VcardProperty property;
      held_ += text.size();
      if (parseProperty(text, number, given, property, cards_.back().error))
        cards_.back().properties.push_back(std::move(property));
    }
    agent_ = depth_ == 1 && opensAgent(text);
  }

  void end() {
    if (depth_ > 0) unended("the card has no END:VCARD");
  }

  // Takes the first card that has ended; false when none has.
  bool next(Vcard& card) {
    if (cards_.empty() || (cards_.size() == 1 && depth_ > 0)) return false;
    card = std::move(cards_.front());
    cards_.pop_front();
    return true;
  }

  // The bytes of the properties of the card under way.
  std::size_t held() const { return depth_ > 0 ? held_ : 0; }

 private:
  // The current card ends without its END:VCARD: it is refused for that.
  void unended(const char* reason) {
    if (cards_.back().error.empty()) cards_.back().error = reason;
    depth_ = 0;
  }

  std::deque<Vcard> cards_;
  int depth_ = 0;         // 1 inside a card, 2 and more inside an agent's card in it
  bool agent_ = false;    // the line before opened an agent's card
  std::size_t held_ = 0;  // the bytes of the card under way
};

}  // namespace

std::string vcardEscape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const std::string_view escaped = vcardEscapeOf(c);
    if (escaped.empty()) {
      out += c;
    } else {
      out += escaped;
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
    }
  }
  return out;
}

void appendVcardLine(TextBuffer& out, std::string_view content) {
  std::size_t limit = kLineOctets;  // the first line; later ones lose one octet to the blank
  while (content.size() > limit) {
    std::size_t cut = limit;
    while (cut > 0 && isContinuation(content[cut])) --cut;
    out.append(content.substr(0, cut));
    out.append("\r\n ");
    content.remove_prefix(cut);
    limit = kLineOctets - 1;
  }
  out.append(content);
  out.append("\r\n");
}

void endVcardLine(TextBuffer& out, std::size_t start, TextBuffer& scratch) {
  if (out.size() - start <= kLineOctets) return out.append("\r\n");
  scratch.clear();
  scratch.append(out.text().substr(start));
  out.truncate(start);
  appendVcardLine(out, scratch.text());
}

std::string vcardLine(std::string_view content) {
  TextBuffer out;
  appendVcardLine(out, content);
  return out.str();
}

bool VcardProperty::hasType(std::string_view type) const {
  const std::string wanted = upperCase(type);
  for (const VcardParameter& p : parameters) {
    if (p.name != "TYPE") continue;
    std::size_t start = 0;
    const std::string values = upperCase(p.value);
    while (start <= values.size()) {
      std::size_t comma = values.find(',', start);
      if (comma == std::string::npos) comma = values.size();
      if (values.substr(start, comma - start) == wanted) return true;
      start = comma + 1;
    }
  }
  return false;
}

std::string VcardProperty::parameter(std::string_view parameterName) const {
  for (const VcardParameter& p : parameters)
    if (p.name == parameterName) return p.value;
  return {};
}

const VcardProperty* Vcard::find(std::string_view name) const {
  for (const VcardProperty& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<Vcard> parseVcards(std::string_view text) {
  VcardStream stream;
  stream.feed(text);
  stream.finish();
  std::vector<Vcard> cards;
  for (Vcard card; stream.next(card);) cards.push_back(std::move(card));
  return cards;
}

struct VcardStream::Reader : VcardReader {};

VcardStream::VcardStream() : reader_(std::make_unique<Reader>()) {}
VcardStream::~VcardStream() = default;
VcardStream::VcardStream(VcardStream&&) noexcept = default;
VcardStream& VcardStream::operator=(VcardStream&&) noexcept = default;

// Physical lines end at CRLF, LF or CR.
void VcardStream::feed(std::string_view text) {
  for (const char c : text) {
    if (afterCarriageReturn_ && c == '\n') {
      afterCarriageReturn_ = false;
      continue;
    }
    afterCarriageReturn_ = c == '\r';
    if (c == '\r' || c == '\n') {
      endPhysicalLine();
    } else {
      physical_ += c;
    }
  }
}

// Joins quoted-printable soft line breaks (the next line whole, even one of a blank) and folded
// lines (a line that starts with a blank or a tab goes on the one before, less that character). Folds are
// joined as bytes, so a UTF-8 character split by a fold comes back whole. The first line loses the byte-order
// mark that Windows programs put first, however the text was given in pieces.
void VcardStream::endPhysicalLine() {
  if (firstLine_ && physical_.starts_with(kByteOrderMark)) physical_.erase(0, kByteOrderMark.size());
  firstLine_ = false;
  ++physicalLines_;
  const std::string_view line = physical_;
  if (haveLogical_ && continuesQuotedPrintable(logical_)) {
    logical_.pop_back();  // a soft line break: the next line goes on whatever it holds
    logical_ += line;
  } else if (haveLogical_ && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    logical_ += line.substr(1);
  } else if (!line.empty()) {
    flushLogicalLine();
    logical_ = line;
    logicalLine_ = physicalLines_;
    haveLogical_ = true;
  }
  physical_.clear();
}

void VcardStream::flushLogicalLine() {
  if (haveLogical_) reader_->line(logical_, logicalLine_);
  logical_.clear();
  haveLogical_ = false;
}

void VcardStream::finish() {
  if (!physical_.empty()) endPhysicalLine();
  flushLogicalLine();
  reader_->end();
}

bool VcardStream::next(Vcard& card) { return reader_->next(card); }

void VcardStream::readAsConverted(std::string charset) { reader_->given = std::move(charset); }

std::size_t VcardStream::heldBytes() const { return reader_->held() + logical_.size() + physical_.size(); }

std::string vcardUnescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 'n' || next == 'N') {
      out += '\n';
    } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
      out += next;
    } else {
      out += '\\';  // not an escape: both characters are text
      out += next;
    }
  }
  return out;
}

std::vector<std::string> vcardComponents(std::string_view value) {
  std::vector<std::string> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i + 1 < value.size() && value[i] == '\\') {
      ++i;
      continue;
    }
    if (i == value.size() || value[i] == ';') {
      components.push_back(vcardUnescape(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  return components;
}

}  // namespace tf
