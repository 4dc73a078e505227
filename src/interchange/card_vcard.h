// Cards as vCards: version 4.0 or 3.0 on the way out; on the way in what real programs write,
// versions 2.1 to 4.0.
#pragma once

#include <cstddef>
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

// The address lines as a vCard's street holds them: joined by line breaks, less the empty lines at
// the end.
std::string vcardStreet(const CardRecord& card);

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

// The texts a vCard gives a card: the contact fitted as fittedContact fits it, the address from
// the chosen ADR (a post code too long after its locality or region) or else a LABEL, and what the
// card cannot keep, named in leftOut.
CardValues valuesFromVcard(const Vcard& vcard);

// The components of an ADR that a card's address lines are read from, in the order of the lines:
// the post-office box (which old programs still fill), the extended address, the street, the
// locality, the region and the country. The post code, between region and country, has its field.
inline constexpr std::size_t kAddressLineComponents[] = {0, 1, 2, 3, 4, 6};
inline constexpr std::size_t kStreetComponent = 2;
inline constexpr std::size_t kLocalityComponent = 3;
inline constexpr std::size_t kRegionComponent = 4;
inline constexpr std::size_t kPostCodeComponent = 5;

// One of a card's address lines as read from an ADR: its text and the component it comes from.
struct AddressLine {
  std::size_t component;
  std::string text;
};

// The address lines an ADR's components give, in order: one for each component that is not empty,
// the street giving one for each of its lines (less the empty ones at its end; an empty line inside
// keeps its place).
std::vector<AddressLine> addressLinesOf(const std::vector<std::string>& components);

// Whether the card says it is of version 4.0, whose defaults differ from 3.0 and 2.1.
bool isVersion4(const Vcard& vcard);

// Whether the vCard is a group of contacts rather than a contact: KIND:group (4.0), or
// X-ADDRESSBOOKSERVER-KIND:group as Apple's programs and the servers they use write a 3.0 group;
// letter case and blanks around the value ignored.
bool isGroupVcard(const Vcard& vcard);

// The properties a card's address, telephone and fax are read from, chosen as a card's
// properties are given in order: the work address, else the first; the first voice number typed
// work, else the first other number that is not a fax; the first fax. A number that reads as empty
// is passed over. The reader and the rewriting of a kept file both choose by this one rule.
class VcardSources {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  explicit VcardSources(bool version4) : version4_(version4) {}
  // Takes the property at `index` of the card into account.
  void consider(const VcardProperty& property, std::size_t index);

  // The index of each property chosen; kNone when there is none.
  std::size_t address() const { return address_; }
  std::size_t telephone() const { return workVoice_ != kNone ? workVoice_ : otherVoice_; }
  std::size_t fax() const { return fax_; }
  // The numbers as the card holds them; empty when none is chosen.
  const std::string& telephoneNumber() const { return workVoice_ != kNone ? workNumber_ : otherNumber_; }
  const std::string& faxNumber() const { return faxNumber_; }

 private:
  void considerNumber(const VcardProperty& property, std::size_t index);

  bool version4_;
  std::size_t address_ = kNone;
  bool workAddress_ = false;
  std::size_t workVoice_ = kNone;
  std::size_t otherVoice_ = kNone;
  std::size_t fax_ = kNone;
  std::string workNumber_;
  std::string otherNumber_;
  std::string faxNumber_;
};

}  // namespace tf
