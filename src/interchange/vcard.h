// vCard text: writing lines with their escapes and folding, and reading cards of versions 2.1, 3.0
// and 4.0 as real programs write them (folded lines, quoted-printable values, bare 2.1 types).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_buffer.h"

namespace tf {

// The escape of one character of a text value: a backslash before a backslash, a comma or a
// semicolon, and \n for a line break (CR or LF); empty for a character that stays as it is.
constexpr std::string_view vcardEscapeOf(char c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case ',':
      return "\\,";
    case ';':
      return "\\;";
    case '\r':
    case '\n':
      return "\\n";
    default:
      return {};
  }
}

// A text value with backslash, comma, semicolon and line breaks escaped; CRLF is one line break.
std::string vcardEscape(std::string_view value);

// One content line ended by CRLF, folded so no line is longer than 75 octets; a fold never falls
// inside a UTF-8 character.
std::string vcardLine(std::string_view content);
// The same line appended to a buffer.
void appendVcardLine(TextBuffer& out, std::string_view content);
// Ends the content line that a writer put into `out` from `start` on, as vcardLine would: folded
// (through `scratch`, which it overwrites) and its CRLF.
void endVcardLine(TextBuffer& out, std::size_t start, TextBuffer& scratch);

struct VcardParameter {
  std::string name;   // upper case; a bare 2.1 type ("WORK") is named TYPE
  std::string value;  // as written, quotes removed
};

struct VcardProperty {
  std::string name;  // upper case, any group prefix ("item1.") removed
  std::vector<VcardParameter> parameters;
  // UTF-8 with the escapes still in, quoted-printable and character set undone; a value of bytes
  // that are not UTF-8 with no CHARSET named makes the card's error.
  std::string value;

  // True when a TYPE parameter holds this type, letter case ignored ("work" in TYPE=WORK,voice).
  bool hasType(std::string_view type) const;
  // The first value of a parameter, letter case kept; empty when absent.
  std::string parameter(std::string_view parameterName) const;
};

struct Vcard {
  std::vector<VcardProperty> properties;
  std::string error;  // why the card cannot be read; empty when it can

  // The first property of a name; nullptr when there is none.
  const VcardProperty* find(std::string_view name) const;
};

// The cards between BEGIN:VCARD and END:VCARD, in order, past a UTF-8 byte-order mark at the start
// of the text. Lines outside a card are passed over. A
// BEGIN:VCARD inside a card (a 2.1 agent's card aside) starts the next card, and the card without
// its END:VCARD has an error; one card's END:VCARD run into the next one's BEGIN:VCARD on one line
// (files joined by cat) ends the one and begins the other.
std::vector<Vcard> parseVcards(std::string_view text);

// The same cards read from a text given a piece at a time, so that a file of any size is read in
// bounded memory: each card is ready to be taken once the line after its END:VCARD has begun (or
// the text has ended).
class VcardStream {
 public:
  VcardStream();
  ~VcardStream();
  VcardStream(VcardStream&&) noexcept;
  VcardStream& operator=(VcardStream&&) noexcept;
  // Reads a piece of the text.
  void feed(std::string_view text);
  // Ends the text: the last card, ended or not, is ready.
  void finish();
  // Takes the next card that is ready; false when none is.
  bool next(Vcard& card);
  // The bytes held for the card and the line under way, for a reader that bounds a record's size.
  std::size_t heldBytes() const;
  // The text is UTF-8 read from `charset` (as the import's --charset reads a file): a CHARSET
  // parameter is passed over, and the bytes of a quoted-printable value are in that set.
  void readAsConverted(std::string charset);

 private:
  struct Reader;
  void endPhysicalLine();
  void flushLogicalLine();

  std::string physical_;   // the physical line under way
  bool firstLine_ = true;  // the line under way is the text's first, which may begin with a byte-order mark
  bool afterCarriageReturn_ = false;
  std::string logical_;  // the logical line under way: folds and soft line breaks joined
  bool haveLogical_ = false;
  std::uint64_t physicalLines_ = 0;  // the physical lines ended, from 1 the line under way
  std::uint64_t logicalLine_ = 0;    // the line the logical line under way begins on
  std::unique_ptr<Reader> reader_;
};

// Where a content line's name and parameters end: the first colon outside double quotes; npos
// when there is none.
std::size_t valueColon(std::string_view line);

// Whether a quoted-printable line (2.1) ends in "=", and so goes on in the next physical line.
bool continuesQuotedPrintable(std::string_view line);

// A text value with its escapes undone: \\ \, \; \n \N (and \: as some writers put it).
std::string vcardUnescape(std::string_view value);

// The components of a structured value (N, ADR, ORG), split at unescaped semicolons, each unescaped.
std::vector<std::string> vcardComponents(std::string_view value);

}  // namespace tf
