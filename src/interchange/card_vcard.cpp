#include "interchange/card_vcard.h"

#include <string_view>
#include <vector>

#include "interchange/card_fields.h"
#include "interchange/card_texts.h"
#include "interchange/utf8_text.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// The address lines joined by line breaks, less the empty lines at the end; an empty line inside
// keeps its place, so the lines come back where they were.
std::string streetOf(const CardRecord& card) {
  std::vector<std::string> lines;
  for (Field line : {Field::address1, Field::address2, Field::address3, Field::address4, Field::address5})
    lines.push_back(exportedText(card, line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string street;
  for (std::size_t k = 0; k < lines.size(); ++k) street += (k > 0 ? "\n" : "") + lines[k];
  return street;
}

// A property whose value is a text, written only when the text is not empty.
void addText(std::string& out, const char* name, const std::string& text) {
  if (!text.empty()) out += vcardLine(std::string(name) + ":" + vcardEscape(text));
}

// The names and kind: FN from the contact, or the company when there is no contact.
void addNames(std::string& out, const CardRecord& card, VcardVersion version) {
  const std::string contact = exportedText(card, Field::contact);
  const std::string company = exportedText(card, Field::company);
  if (version == VcardVersion::v4 && contact.empty()) out += vcardLine("KIND:org");
  out += vcardLine("FN:" + vcardEscape(contact.empty() ? company : contact));
  // 3.0 requires N, and programs that edit 4.0 cards want one; the contact goes in whole as the
  // family name, as we cannot tell its parts.
  out += vcardLine("N:" + vcardEscape(contact) + ";;;;");
  addText(out, "ORG", company);
}

void addAddress(std::string& out, const CardRecord& card) {
  const std::string street = streetOf(card);
  const std::string postCode = exportedText(card, Field::postCode);
  if (street.empty() && postCode.empty()) return;
  out += vcardLine("ADR;TYPE=work:;;" + vcardEscape(street) + ";;;" + vcardEscape(postCode) + ";");
}

// The parameters of a telephone: text as typed, which in 4.0 must be said, as its default is a URI;
// its TYPE; the preferred number marked as each version marks it.
std::string phoneParameters(const VcardPlace& place, VcardVersion version) {
  const bool v4 = version == VcardVersion::v4;
  std::string parameters = std::string(v4 ? ";VALUE=text" : "") + ";TYPE=" + place.type;
  if (place.preferred) parameters += v4 ? ";PREF=1" : ",pref";
  return parameters;
}

void addPhones(std::string& out, const CardRecord& card, VcardVersion version) {
  for (const CardField& field : kCardFields) {
    if (field.vcard.kind != VcardKind::telephone) continue;
    addText(out, (field.vcard.property + phoneParameters(field.vcard, version)).c_str(),
            exportedText(card, field.field));
  }
}

// The fields that are text properties of their own: the standard ones, then our own X- ones.
void addTextProperties(std::string& out, const CardRecord& card) {
  for (const bool own : {false, true}) {
    for (const CardField& field : kCardFields) {
      if (field.vcard.kind != VcardKind::text ||
          std::string_view(field.vcard.property).starts_with("X-") != own)
        continue;
      addText(out, field.vcard.property,
              isDate(field) ? exportedDate(card, field.field) : exportedText(card, field.field));
    }
  }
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
  if (hasFn) return fn;
  return joinNames({componentOf(n, 1), componentOf(n, 2), componentOf(n, 0)});
}

// The address's parts fill the lines in order, an empty one taking none.
void addressOf(const VcardProperty& address, CardValues& values) {
  const std::vector<std::string> parts = vcardComponents(address.value);
  const auto add = [&values](const std::string& part) {
    if (!part.empty()) values.addressLines.push_back(part);
  };
  add(componentOf(parts, 0));  // the post-office box, which old programs still fill
  add(componentOf(parts, 1));
  for (std::string& line : streetLines(componentOf(parts, 2))) values.addressLines.push_back(std::move(line));
  add(componentOf(parts, 3));
  add(componentOf(parts, 4));
  add(componentOf(parts, 6));
  values.postCode = componentOf(parts, 5);
}

// A number too long for the card's field loses its blanks, points, dashes and brackets when it
// then fits: "+44 113 496 0000" is held as "+441134960000". One that does not fit either way is
// left whole, to be refused.
std::string squeezedNumber(std::string number) {
  if (utf8ToCp437(number).text.size() <= layoutOf(Field::telNo).width) return number;
  std::string squeezed;
  for (const char c : number)
    if (c != ' ' && c != '.' && c != '-' && c != '(' && c != ')') squeezed += c;
  return utf8ToCp437(squeezed).text.size() <= layoutOf(Field::telNo).width ? squeezed : number;
}

// A number written as a URI ("tel:+44-113-496-0000;ext=42") is what follows its scheme up to its
// first parameter. A TEL is a URI under VALUE=uri, or in 4.0 when no VALUE is given; otherwise it
// is text, and "tel:" or ";" in it was typed.
std::string numberOf(const VcardProperty& p, bool v4) {
  std::string number = vcardUnescape(p.value);
  const std::string value = upperCase(p.parameter("VALUE"));
  const bool uri = value == "URI" || (v4 && value.empty());
  if (uri && upperCase(number.substr(0, 4)) == "TEL:") number = number.substr(4, number.find(';') - 4);
  return squeezedNumber(number);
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
  std::string out = vcardLine("BEGIN:VCARD");
  out += vcardLine(version == VcardVersion::v4 ? "VERSION:4.0" : "VERSION:3.0");
  addNames(out, card, version);
  addAddress(out, card);
  addPhones(out, card, version);
  addTextProperties(out, card);
  out += vcardLine("END:VCARD");
  return out;
}

CardValues valuesFromVcard(const Vcard& vcard) {
  CardValues values;
  const VcardProperty* org = vcard.find("ORG");
  values.company = org ? vcardComponents(org->value).front() : std::string();
  values.contact = contactOf(vcard, values.company);
  VcardSources sources(isVersion4(vcard));
  for (std::size_t k = 0; k < vcard.properties.size(); ++k) sources.consider(vcard.properties[k], k);
  if (sources.address() != VcardSources::kNone) addressOf(vcard.properties[sources.address()], values);
  values.telephone = sources.telephoneNumber();
  values.fax = sources.faxNumber();
  for (const CardField& field : kCardFields)
    if (field.vcard.kind == VcardKind::text) valueSlot(values, field) = textOf(vcard, field.vcard.property);
  return values;
}

std::string vcardStreet(const CardRecord& card) { return streetOf(card); }

bool isVersion4(const Vcard& vcard) { return trimTrailing(trimLeading(textOf(vcard, "VERSION"))) == "4.0"; }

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
