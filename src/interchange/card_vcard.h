// Cards as vCards: version 4.0 or 3.0 on the way out; on the way in what real programs write,
// versions 2.1 to 4.0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "interchange/card_fields.h"
#include "interchange/card_values.h"
#include "interchange/vcard.h"
#include "text/text_buffer.h"

namespace tf {

enum class VcardVersion { v3, v4 };

// One card as a vCard, BEGIN to END, CRLF line ends, folded lines.
std::string vcardOf(const CardRecord& card, VcardVersion version);

// Cards as vCards of one version, each appended to a buffer from its record as the file stores it
// (294 bytes): the writer of vcardOf, for an export of many cards.
class VcardWriter {
 public:
  explicit VcardWriter(VcardVersion version);
  // Appends one card's vCard, as vcardOf gives it.
  void write(TextBuffer& out, const std::uint8_t* record);

 private:
  // A property line of a field after the names and the address: its head, up to the colon.
  struct FieldLine {
    std::string head;
    Field field;
    bool date;
  };
  void textLine(TextBuffer& out, std::string_view head, std::string_view stored, std::string_view tail = {});
  void address(TextBuffer& out, const std::uint8_t* record);

  VcardVersion version_;
  std::vector<FieldLine> lines_;
  TextBuffer fold_;  // a long line while it is folded
};

// The texts a vCard gives a card.
CardValues valuesFromVcard(const Vcard& vcard);

}  // namespace tf
