#include "interchange/card_vcard.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "interchange/card_fields.h"
#include "interchange/card_numbers.h"
#include "interchange/card_texts.h"
#include "interchange/glyph_escapes.h"
#include "interchange/utf8_text.h"
#include "text/text_ops.h"

namespace tf {

namespace {

constexpr Field kAddressLines[] = {Field::address1, Field::address2, Field::address3, Field::address4,
                                   Field::address5};

// The parameters of a telephone: text as typed, which in 4.0 must be said, as its default is a URI;
// its TYPE; the preferred number marked as each version marks it.
std::string phoneParameters(const VcardPlace& place, VcardVersion version) {
  const bool v4 = version == VcardVersion::v4;
  std::string parameters = std::string(v4 ? ";VALUE=text" : "") + ";TYPE=" + place.type;
  if (place.preferred) parameters += v4 ? ";PREF=1" : ",pref";
  return parameters;
}

std::string textOf(const Vcard& vcard, const char* name) {
  const VcardProperty* property = vcard.find(name);
  return property ? vcardUnescape(property->value) : std::string();
}

std::string componentOf(const std::vector<std::string>& components, std::size_t k) {
  return k < components.size() ? components[k] : std::string();
}

// The contact from FN, except for an organisation's own card: KIND:org in 4.0, or in 3.0 and 2.1
// an empty N with FN the same as ORG. A card with no FN takes the names of N.
std::string contactOf(const Vcard& vcard, const std::string& company) {
  const bool v4 = isVersion4(vcard);
  const std::vector<std::string> n = vcardComponents(vcard.find("N") ? vcard.find("N")->value : "");
  std::string names;
  for (const std::string& part : n) names += part;
  const bool hasFn = vcard.find("FN") != nullptr;
  const std::string fn = textOf(vcard, "FN");
  if (v4 && upperCase(trimTrailing(textOf(vcard, "KIND"))) == "ORG") return {};
  if (!v4 && names.empty() && fn == company) return {};
  return fittedContact(hasFn ? fn : joinNames({componentOf(n, 1), componentOf(n, 2), componentOf(n, 0)}),
                       componentOf(n, 1), componentOf(n, 0));
}

// The address's lines, in the order addressLinesOf reads them from its components; a post code too
// long for its field after the last line of the locality or the region.
void addressOf(const VcardProperty& address, CardValues& values) {
  std::size_t locality = std::string::npos;  // the line of the locality or the region
  for (AddressLine& line : addressLinesOf(vcardComponents(address.value))) {
    if (line.component == kLocalityComponent || line.component == kRegionComponent)
      locality = values.addressLines.size();
    values.addressLines.push_back(std::move(line.text));
  }
  values.postCode = componentOf(vcardComponents(address.value), kPostCodeComponent);
  fitPostCode(values, locality);
}

// Whether a word of an address holds a digit, as a post code does.
bool holdsDigit(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where the post code that ends a line begins: its last word when that holds a digit and fits the
// field, or its two last words when both hold digits and together fit (a British code, "LS2 7AA");
// npos when it ends in none.
std::size_t postCodeStart(std::string_view line) {
  const std::size_t blank = line.find_last_of(' ');
  const std::size_t last = blank == std::string_view::npos ? 0 : blank + 1;
  if (!holdsDigit(line.substr(last)) || !fitsField(Field::postCode, line.substr(last)))
    return std::string_view::npos;
  if (last < 2) return last;
  const std::size_t before = line.find_last_of(' ', last - 2);
  const std::size_t first = before == std::string_view::npos ? 0 : before + 1;
  const bool pair =
      holdsDigit(line.substr(first, last - 1 - first)) && fitsField(Field::postCode, line.substr(first));
  return pair ? first : last;
}

// An address given only as a LABEL: its lines as an ADR's would be, and the post code that ends its
// last line, taken off that line ("Raleigh, NC 27613", "Hull HU1 1AA").
void labelAddressOf(const VcardProperty& label, CardValues& values) {
  std::vector<std::string> lines = streetLines(vcardUnescape(label.value));
  for (std::string& line : lines) line = trimTrailing(trimLeading(line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (!lines.empty()) {
    std::string& last = lines.back();
    if (const std::size_t start = postCodeStart(last); start != std::string::npos) {
      values.postCode = last.substr(start);
      last = trimTrailing(last.substr(0, start));
      if (!last.empty() && last.back() == ',') last.pop_back();
      if (last.empty()) lines.pop_back();
    }
  }
  values.addressLines = std::move(lines);
}

// The properties that say what the card is, or whose texts the card's fields are read from, rather
// than hold what a card cannot keep; a LABEL is the printed form of an address.
bool cardMatter(const std::string& name) {
  for (const char* matter : {"VERSION", "UID", "PRODID", "REV", "KIND", "N", "FN", "ORG", "NOTE", "LABEL",
                             "X-TELEFILER-LAST-PHONED", "X-TELEFILER-PHONE-BACK"})
    if (name == matter) return true;
  return false;
}

// Whether a property holds anything: a text that is not all blanks and separators, or a picture.
bool holdsValue(const VcardProperty& property) {
  const std::string encoding = upperCase(property.parameter("ENCODING"));
  return encoding == "B" || encoding == "BASE64" ||
         vcardUnescape(property.value).find_first_not_of(" \t\r\n;,") != std::string::npos;
}

// The LABEL an address is read from when there is no ADR: the work one, else the first.
const VcardProperty* labelOf(const Vcard& vcard) {
  const VcardProperty* first = nullptr;
  for (const VcardProperty& property : vcard.properties) {
    if (property.name != "LABEL" || !holdsValue(property)) continue;
    if (property.hasType("work")) return &property;
    if (first == nullptr) first = &property;
  }
  return first;
}

// What the card holds that a card cannot keep: every property that holds something but says what
// the card is or gives a field, and the addresses and numbers not chosen.
std::vector<std::string> leftOutOf(const Vcard& vcard, const VcardSources& sources) {
  std::vector<std::string> leftOut;
  for (std::size_t k = 0; k < vcard.properties.size(); ++k) {
    const VcardProperty& property = vcard.properties[k];
    if (cardMatter(property.name) || !holdsValue(property)) continue;
    if (k == sources.address() || k == sources.telephone() || k == sources.fax()) continue;
    leftOut.push_back(property.name);
  }
  return leftOut;
}

// The extension among a tel: URI's parameters ("ext=42"); empty when there is none.
std::string uriExtension(std::string_view parameters) {
  std::size_t start = 0;
  while (start < parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    const std::string_view parameter = parameters.substr(start, end - start);
    if (upperCase(parameter.substr(0, 4)) == "EXT=") return std::string(parameter.substr(4));
    start = end + 1;
  }
  return {};
}

// A number written as a URI ("tel:+44-113-496-0000;ext=42") is what follows its scheme up to its
// first parameter, and its extension. A TEL is a URI under VALUE=uri, or in 4.0 when no VALUE is
// given; otherwise it is text, and "tel:" or ";" in it was typed.
std::string numberOf(const VcardProperty& p, bool v4) {
  const std::string number = vcardUnescape(p.value);
  const std::string value = upperCase(p.parameter("VALUE"));
  const bool uri = value == "URI" || (v4 && value.empty());
  if (!uri || upperCase(number.substr(0, 4)) != "TEL:") return fittedNumber(number, {});
  const std::size_t semicolon = std::min(number.find(';'), number.size());
  return fittedNumber(number.substr(4, semicolon - 4),
                      uriExtension(std::string_view(number).substr(semicolon)));
}

bool isVoice(const VcardProperty& p) {
  if (p.hasType("voice")) return true;
  for (const char* other :
       {"fax", "cell", "pager", "video", "text", "textphone", "modem", "bbs", "isdn", "car"})
    if (p.hasType(other)) return false;
  return true;  // a number with no kind given is a voice number
}

}  // namespace

std::string vcardOf(const CardRecord& card, VcardVersion version) {
  TextBuffer out;
  VcardWriter(version).write(out, encodeCard(card).data());
  return out.str();
}

// The lines of the fields after the names and the address: the telephones, then the fields that
// are text properties of their own, the standard ones first and then our own X- ones.
VcardWriter::VcardWriter(VcardVersion version) : version_(version) {
  for (const CardField& field : kCardFields) {
    if (field.vcard.kind == VcardKind::telephone)
      lines_.push_back(
          {field.vcard.property + phoneParameters(field.vcard, version) + ":", field.field, false});
  }
  for (const bool own : {false, true}) {
    for (const CardField& field : kCardFields) {
      if (field.vcard.kind == VcardKind::text &&
          std::string_view(field.vcard.property).starts_with("X-") == own)
        lines_.push_back({field.vcard.property + std::string(":"), field.field, isDate(field)});
    }
  }
}

// FN from the contact, or the company when there is no contact (then KIND:org in 4.0); N, which
// 3.0 requires and programs that edit 4.0 cards want, with the contact whole as the family name,
// as we cannot tell its parts; the address; a property for each other field that holds anything.
void VcardWriter::write(TextBuffer& out, const std::uint8_t* stored) {
  const PaddedRecord padded(stored);
  const std::uint8_t* record = padded.data();
  const bool v4 = version_ == VcardVersion::v4;
  out.append(v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n");
  const std::string_view contact = exportedBytes(recordField(record, Field::contact));
  const std::string_view company = exportedBytes(recordField(record, Field::company));
  if (v4 && contact.empty()) out.append("KIND:org\r\n");
  textLine(out, "FN:", contact.empty() ? company : contact);
  textLine(out, "N:", contact, ";;;;");
  if (!company.empty()) textLine(out, "ORG:", company);
  address(out, record);
  for (const FieldLine& line : lines_) {
    DateBytes date{};
    const std::string_view text = line.date ? exportedDateBytes(record, line.field, date.data())
                                            : exportedBytes(recordField(record, line.field));
    if (!text.empty()) textLine(out, line.head, text);
  }
  out.append("END:VCARD\r\n");
}

// One content line: its head, the stored text with its escapes, its tail; folded.
void VcardWriter::textLine(TextBuffer& out, std::string_view head, std::string_view stored,
                           std::string_view tail) {
  const std::size_t start = out.size();
  char* at = out.room(head.size() + mostGlyphBytes(stored.size()) + tail.size());
  at = std::copy(head.begin(), head.end(), at);
  at = putVcardGlyphs(at, stored);
  at = std::copy(tail.begin(), tail.end(), at);
  out.setEnd(at);
  endVcardLine(out, start, fold_);
}

// The work address: the street, its lines joined by line breaks less the empty lines at the end
// (an empty line inside keeps its place, so the lines come back where they were), and the post
// code; no ADR when both are empty.
void VcardWriter::address(TextBuffer& out, const std::uint8_t* record) {
  std::array<std::string_view, std::size(kAddressLines)> lines;
  std::size_t count = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k] = exportedBytes(recordField(record, kAddressLines[k]));
    if (!lines[k].empty()) count = k + 1;
  }
  const std::string_view postCode = exportedBytes(recordField(record, Field::postCode));
  if (count == 0 && postCode.empty()) return;
  constexpr std::string_view head = "ADR;TYPE=work:;;";
  const std::size_t start = out.size();
  char* at =
      out.room(head.size() + std::size(kAddressLines) * mostGlyphBytes(layoutOf(Field::address1).width) +
               mostGlyphBytes(postCode.size()) + 16);
  at = std::copy(head.begin(), head.end(), at);
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) at = std::copy_n(vcardEscapeOf('\n').data(), 2, at);
    at = putVcardGlyphs(at, lines[k]);
  }
  at = std::copy_n(";;;", 3, at);
  at = putVcardGlyphs(at, postCode);
  *at++ = ';';
  out.setEnd(at);
  endVcardLine(out, start, fold_);
}

CardValues valuesFromVcard(const Vcard& vcard) {
  CardValues values;
  const VcardProperty* org = vcard.find("ORG");
  values.company = org ? vcardComponents(org->value).front() : std::string();
  values.contact = contactOf(vcard, values.company);
  VcardSources sources(isVersion4(vcard));
  for (std::size_t k = 0; k < vcard.properties.size(); ++k) sources.consider(vcard.properties[k], k);
  // An ADR with nothing in it gives way to a LABEL.
  const std::size_t adr = sources.address();
  if (adr != VcardSources::kNone && (holdsValue(vcard.properties[adr]) || labelOf(vcard) == nullptr)) {
    addressOf(vcard.properties[adr], values);
  } else if (const VcardProperty* label = labelOf(vcard)) {
    labelAddressOf(*label, values);
  }
  values.telephone = sources.telephoneNumber();
  values.fax = sources.faxNumber();
  for (const CardField& field : kCardFields)
    if (field.vcard.kind == VcardKind::text) valueSlot(values, field) = textOf(vcard, field.vcard.property);
  values.leftOut = leftOutOf(vcard, sources);
  return values;
}

// An empty line inside keeps its place, so the lines come back where they were.
std::string vcardStreet(const CardRecord& card) {
  std::array<std::string, std::size(kAddressLines)> lines;
  std::size_t count = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k] = exportedText(card, kAddressLines[k]);
    if (!lines[k].empty()) count = k + 1;
  }
  std::string street;
  for (std::size_t k = 0; k < count; ++k) street += (k > 0 ? "\n" : "") + lines[k];
  return street;
}

std::vector<AddressLine> addressLinesOf(const std::vector<std::string>& components) {
  std::vector<AddressLine> lines;
  for (const std::size_t k : kAddressLineComponents) {
    if (k == kStreetComponent) {
      for (std::string& line : streetLines(componentOf(components, k))) lines.push_back({k, std::move(line)});
    } else if (!componentOf(components, k).empty()) {
      lines.push_back({k, componentOf(components, k)});
    }
  }
  return lines;
}

bool isVersion4(const Vcard& vcard) { return trimTrailing(trimLeading(textOf(vcard, "VERSION"))) == "4.0"; }

bool isGroupVcard(const Vcard& vcard) {
  for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
    if (upperCase(trimTrailing(trimLeading(textOf(vcard, name)))) == "GROUP") return true;
  return false;
}

void VcardSources::consider(const VcardProperty& property, std::size_t index) {
  if (property.name == "TEL") return considerNumber(property, index);
  if (property.name != "ADR") return;
  const bool work = property.hasType("work");
  if (address_ == kNone || (work && !workAddress_)) {
    address_ = index;
    workAddress_ = work;
  }
}

void VcardSources::considerNumber(const VcardProperty& property, std::size_t index) {
  std::string number = numberOf(property, version4_);
  if (number.empty()) return;
  const auto take = [&](std::size_t& chosen, std::string& held) {
    if (chosen != kNone) return;
    chosen = index;
    held = std::move(number);
  };
  if (property.hasType("fax")) {
    take(fax_, faxNumber_);
  } else if (property.hasType("work") && isVoice(property)) {
    take(workVoice_, workNumber_);
  } else {
    take(otherVoice_, otherNumber_);
  }
}

}  // namespace tf
