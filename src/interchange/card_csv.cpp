#include "interchange/card_csv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "interchange/card_fields.h"
#include "interchange/card_texts.h"
#include "interchange/csv.h"
#include "interchange/glyph_escapes.h"
#include "interchange/utf8_text.h"
#include "text/byte_lanes.h"
#include "text/text_ops.h"

namespace tf {

namespace {

// The parts of a name that other programs give in columns of their own, each under either of two
// names; joined, they make the contact when there is no Contact column.
constexpr const char* kNameParts[][2] = {
    {"First Name", "Given Name"}, {"Middle Name", "Additional Name"}, {"Last Name", "Family Name"}};

// The parts of an address that other programs give in columns of their own, in the order they fill
// the card's lines. A street may hold several lines; the main parts, street and town, on their own
// show that a header row names a contact's columns. A home address is read only when the work
// address (Outlook's business one) gives nothing.
struct AddressPart {
  const char* column;
  bool street;
  bool main;
  bool home = false;
  bool locality = false;  // a town or a region, after which a post code too long goes
};
constexpr AddressPart kAddressParts[] = {
    {"Address 1 - PO Box", false, false},
    {"Address 1 - Extended Address", false, false},
    {"Address 1 - Street", true, true},
    {"Business Street", true, true},
    {"Business Street 2", true, false},
    {"Business Street 3", true, false},
    {"Work Address", true, true},
    {"Work Address 2", true, false},
    {"Address 1 - City", false, true, false, true},
    {"Address 1 - Region", false, false, false, true},
    {"Address 1 - Country", false, false},
    {"Business City", false, true, false, true},
    {"Business State", false, false, false, true},
    {"Business Country/Region", false, false},
    {"Work City", false, true, false, true},
    {"Work State", false, false, false, true},
    {"Work Country", false, false},
    {"Home Street", true, false, true},
    {"Home Street 2", true, false, true},
    {"Home Street 3", true, false, true},
    {"Home Address", true, false, true},
    {"Home Address 2", true, false, true},
    {"Home City", false, false, true, true},
    {"Home State", false, false, true, true},
    {"Home Country/Region", false, false, true},
    {"Home Country", false, false, true},
};

// The post code of the home address, read with it.
constexpr const char* kHomePostCodes[] = {"Home Postal Code", "Home ZipCode"};

// The programs whose CSV layouts are read, each a bit: a column may be in several layouts.
enum : unsigned { kOwnLayout = 1, kGoogle = 2, kOutlook = 4, kThunderbird = 8 };
constexpr unsigned kEveryLayout = kOwnLayout | kGoogle | kOutlook | kThunderbird;

// The columns of each layout, those it shares with another too. A file's layout is the one that
// the most columns of its header are the own of (in that layout alone), and only the columns of
// that layout are read; a header whose columns are no layout's own is read by every layout's.
struct LayoutColumn {
  const char* name;
  unsigned layouts;
};
constexpr LayoutColumn kLayoutColumns[] = {
    {"Number", kOwnLayout},
    {"Company", kOwnLayout | kOutlook},
    {"Contact", kOwnLayout},
    {"Address 1", kOwnLayout},
    {"Address 2", kOwnLayout},
    {"Address 3", kOwnLayout},
    {"Address 4", kOwnLayout},
    {"Address 5", kOwnLayout},
    {"Post Code", kOwnLayout},
    {"Telephone", kOwnLayout},
    {"Fax", kOwnLayout},
    {"Last Phoned", kOwnLayout},
    {"Phone Back", kOwnLayout},
    {"Notes", kEveryLayout},
    {"First Name", kGoogle | kOutlook | kThunderbird},
    {"Middle Name", kGoogle | kOutlook},
    {"Last Name", kGoogle | kOutlook | kThunderbird},
    {"Name", kGoogle},
    {"Given Name", kGoogle},
    {"Additional Name", kGoogle},
    {"Family Name", kGoogle},
    {"Organization Name", kGoogle},
    {"Organization Title", kGoogle},
    {"Birthday", kGoogle | kOutlook},
    {"Title", kOutlook},
    {"Suffix", kOutlook},
    {"Department", kOutlook | kThunderbird},
    {"Job Title", kOutlook | kThunderbird},
    {"Business Street", kOutlook},
    {"Business Street 2", kOutlook},
    {"Business Street 3", kOutlook},
    {"Business City", kOutlook},
    {"Business State", kOutlook},
    {"Business Postal Code", kOutlook},
    {"Business Country/Region", kOutlook},
    {"Business Fax", kOutlook},
    {"Business Phone", kOutlook},
    {"Business Phone 2", kOutlook},
    {"Company Main Phone", kOutlook},
    {"Mobile Phone", kOutlook},
    {"Home Phone", kOutlook | kThunderbird},
    {"Home Phone 2", kOutlook},
    {"Other Phone", kOutlook},
    {"Home Street", kOutlook},
    {"Home Street 2", kOutlook},
    {"Home Street 3", kOutlook},
    {"Home City", kOutlook | kThunderbird},
    {"Home State", kOutlook | kThunderbird},
    {"Home Postal Code", kOutlook},
    {"Home Country/Region", kOutlook},
    {"E-mail Address", kOutlook},
    {"Display Name", kThunderbird},
    {"Nickname", kGoogle | kThunderbird},
    {"Primary Email", kThunderbird},
    {"Secondary Email", kThunderbird},
    {"Screen Name", kThunderbird},
    {"Work Phone", kThunderbird},
    {"Fax Number", kThunderbird},
    {"Pager Number", kThunderbird},
    {"Mobile Number", kThunderbird},
    {"Home Address", kThunderbird},
    {"Home Address 2", kThunderbird},
    {"Home ZipCode", kThunderbird},
    {"Home Country", kThunderbird},
    {"Work Address", kThunderbird},
    {"Work Address 2", kThunderbird},
    {"Work City", kThunderbird},
    {"Work State", kThunderbird},
    {"Work ZipCode", kThunderbird},
    {"Work Country", kThunderbird},
    {"Organization", kThunderbird},
    {"Web Page 1", kThunderbird},
    {"Web Page 2", kThunderbird},
    {"Birth Year", kThunderbird},
    {"Birth Month", kThunderbird},
    {"Birth Day", kThunderbird},
};

// The layouts a column (upper case) is in; Google numbers its phones, addresses, e-mails and
// organisations ("Phone 2 - Value"). None for a column no layout has.
unsigned layoutsOf(std::string_view upperName) {
  for (const LayoutColumn& column : kLayoutColumns)
    if (upperCase(column.name) == upperName) return column.layouts;
  for (const std::string_view numbered : {"PHONE ", "ADDRESS ", "E-MAIL ", "ORGANIZATION ", "WEBSITE "}) {
    if (!upperName.starts_with(numbered)) continue;
    const std::size_t dash = upperName.find(" - ", numbered.size());
    const std::string_view number = upperName.substr(numbered.size(), dash - numbered.size());
    if (dash != std::string_view::npos && !number.empty() &&
        number.find_first_not_of("0123456789") == std::string_view::npos)
      return kGoogle;
  }
  return 0;
}

// The layout of a header: the one that the most of its columns are the own of; every layout when
// no layout is ahead.
unsigned layoutOf(const std::vector<std::string>& upperNames) {
  std::array<std::size_t, 4> own{};
  for (const std::string& name : upperNames) {
    const unsigned layouts = layoutsOf(name);
    if (std::has_single_bit(layouts)) ++own[static_cast<std::size_t>(std::countr_zero(layouts))];
  }
  const auto most = std::max_element(own.begin(), own.end());
  if (*most == 0 || std::count(own.begin(), own.end(), *most) > 1) return kEveryLayout;
  return 1u << (most - own.begin());
}

// Google numbers its phones from 1; the first one's value column tells a header of Google's.
constexpr const char* kFirstGooglePhone = "Phone 1 - Value";

// Whether a column, letter case ignored, is one we read a card's text from.
bool isCardColumn(std::string_view upperName) {
  const auto named = [upperName](const char* column) { return upperCase(column) == upperName; };
  for (const CardField& field : kCardFields) {
    if (named(field.column)) return true;
    for (const char* alias : field.aliases)
      if (named(alias)) return true;
  }
  for (const auto& part : kNameParts)
    if (named(part[0]) || named(part[1])) return true;
  for (const AddressPart& part : kAddressParts)
    if (part.main && named(part.column)) return true;
  return named(kFirstGooglePhone);
}

// The most a card's line can take: the number, every stored byte and the two slashes of each
// date at their most, a comma and two quotes a field, the line end.
constexpr std::size_t kNumberDigits = 11;
constexpr std::size_t kMostCsvLine =
    kNumberDigits + mostGlyphBytes(kTextSize + 4) + std::size(kCardFields) * 3 + 2;

// A column of a card's line: the field, and whether it is a date, told once from the table.
struct CsvColumn {
  Field field;
  bool date;
};
const std::array<CsvColumn, std::size(kCardFields)> kCsvColumns = [] {
  std::array<CsvColumn, std::size(kCardFields)> columns{};
  for (std::size_t k = 0; k < columns.size(); ++k)
    columns[k] = {kCardFields[k].field, isDate(kCardFields[k])};
  return columns;
}();

// Google joins several values of one kind with " ::: "; a card takes the first.
std::string_view firstValue(std::string_view value) { return value.substr(0, value.find(" ::: ")); }

constexpr std::size_t kNoColumn = std::string::npos;

// The text in a record's column; empty for a column the header does not name or the record lacks.
std::string_view textAt(const CsvRecord& fields, std::size_t column) {
  return column < fields.size() ? fields.field(column) : std::string_view();
}

}  // namespace

std::string csvHeaderLine() {
  std::vector<std::string> columns{"Number"};
  for (const CardField& field : kCardFields) columns.emplace_back(field.column);
  return csvLine(columns);
}

std::string csvCardLine(const CardRecord& card, std::int32_t number) {
  TextBuffer out;
  appendCsvCardLine(out, encodeCard(card).data(), number);
  return out.str();
}

void appendCsvCardLine(TextBuffer& out, const std::uint8_t* record, std::int32_t number) {
  const PaddedRecord padded(record);
  char* at = out.room(kMostCsvLine);
  at = std::to_chars(at, at + kNumberDigits, number).ptr;
  for (const CsvColumn& column : kCsvColumns) {
    *at++ = ',';
    DateBytes date{};
    at = putCsvGlyphs(at, column.date ? exportedDateBytes(padded.data(), column.field, date.data())
                                      : exportedBytes(recordField(padded.data(), column.field)));
  }
  *at++ = '\r';
  *at++ = '\n';
  out.setEnd(at);
}

std::optional<CsvColumns> CsvColumns::fromHeader(const std::vector<std::string>& header) {
  CsvColumns columns;
  bool known = false;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < header.size(); ++k) {
    names.push_back(upperCase(trimTrailing(trimLeading(header[k]))));
    known = known || isCardColumn(names.back());
    columns.columns_.emplace(names.back(), k);  // the first of a name wins
  }
  if (!known) return std::nullopt;
  columns.layout_ = layoutOf(names);
  for (const std::string& name : header) columns.header_.push_back(trimTrailing(trimLeading(name)));
  columns.placeColumns();
  columns.findUnread(header);
  return columns;
}

std::size_t CsvColumns::knownColumns(const std::vector<std::string>& header) {
  std::size_t known = 0;
  for (const std::string& name : header)
    known += isCardColumn(upperCase(trimTrailing(trimLeading(name)))) ? 1 : 0;
  return known;
}

// The place of a column the header names; kNoColumn when it names none of that name.
std::size_t CsvColumns::place(const char* name) const {
  const std::string upper = upperCase(name);
  if (layout_ != kEveryLayout && (layoutsOf(upper) & layout_) == 0) return kNoColumn;
  const auto column = columns_.find(upper);
  return column == columns_.end() ? kNoColumn : column->second;
}

// Finds, once, the place of every column a record's texts are read from.
void CsvColumns::placeColumns() {
  for (const CardField& field : kCardFields) {
    std::vector<std::size_t>& places = fieldColumns_.emplace_back();
    if (const std::size_t own = place(field.column); own != kNoColumn) places.push_back(own);
    for (const char* alias : field.aliases)
      if (const std::size_t at = place(alias); at != kNoColumn) places.push_back(at);
    if (field.text == nullptr) ownAddress_ = ownAddress_ || place(field.column) != kNoColumn;
  }
  ownContact_ = place(cardFieldOf(Field::contact)->column) != kNoColumn;
  for (const Field field : {Field::telNo, Field::faxNo})
    telephoneColumns_ = std::max(
        telephoneColumns_, fieldColumns_[static_cast<std::size_t>(cardFieldOf(field) - kCardFields)].size());
  for (const auto& part : kNameParts) nameColumns_.push_back({place(part[0]), place(part[1])});
  for (const AddressPart& part : kAddressParts) addressColumns_.push_back(place(part.column));
  for (const char* name : kHomePostCodes)
    if (const std::size_t column = place(name); column != kNoColumn) homePostCodes_.push_back(column);
  for (int n = 1;; ++n) {
    const std::string prefix = "Phone " + std::to_string(n) + " - ";
    const std::size_t value = place((prefix + "Value").c_str());
    if (value == kNoColumn) break;
    googlePhones_.push_back({value, place((prefix + "Label").c_str()), place((prefix + "Type").c_str())});
  }
  const auto none = [](std::size_t column) { return column == kNoColumn; };
  const bool noNameParts = std::all_of(nameColumns_.begin(), nameColumns_.end(),
                                       [&](const auto& part) { return none(part[0]) && none(part[1]); });
  direct_ = googlePhones_.empty() && (ownContact_ || noNameParts) &&
            (ownAddress_ ||
             (std::all_of(addressColumns_.begin(), addressColumns_.end(), none) && homePostCodes_.empty()));
  for (const FieldLayout& layout : kFields) {
    if (layout.datePart == DatePart::month || layout.datePart == DatePart::year) continue;
    const CardField* field = cardFieldOf(layout.field);
    const auto entry = static_cast<std::size_t>(field - kCardFields);
    const std::vector<std::size_t>& columns = fieldColumns_[entry];
    directFields_.push_back(
        {entry, columns.size() == 1 ? columns.front() : kNoColumn, layout, isDate(*field)});
  }
}

// Finds, once, the columns of the header that no text of a card is read from, but for our number
// and the labels, types and formatted forms of other programs' parts, which repeat what is read.
void CsvColumns::findUnread(const std::vector<std::string>& header) {
  std::vector<bool> read(header.size(), false);
  const auto mark = [&](std::size_t column) {
    if (column < read.size()) read[column] = true;
  };
  for (const std::vector<std::size_t>& places : fieldColumns_)
    for (const std::size_t column : places) mark(column);
  for (const auto& part : nameColumns_) mark(part[0]), mark(part[1]);
  for (const std::size_t column : addressColumns_) mark(column);
  for (const std::size_t column : homePostCodes_) mark(column);
  for (const GooglePhone& phone : googlePhones_) mark(phone.value), mark(phone.label), mark(phone.type);
  mark(place("Number"));
  for (std::size_t k = 0; k < header.size(); ++k) {
    const std::string name = trimTrailing(trimLeading(header[k]));
    const std::string upper = upperCase(name);
    const bool repeats =
        upper.ends_with(" - LABEL") || upper.ends_with(" - TYPE") || upper.ends_with(" - FORMATTED");
    if (!read[k] && !repeats && !name.empty()) unread_.push_back({k, name});
  }
}

// The names of what a record holds that its card cannot keep: each unread column that holds
// anything, the numbers of the telephone's and the fax's columns not taken, and the values after
// the first where Google gives several.
void CsvColumns::leftOut(const CsvRecord& fields, const CardValues& values,
                         std::vector<std::string>& names) const {
  names.clear();
  for (const auto& [column, name] : unread_)
    if (!textAt(fields, column).empty()) names.push_back(name);
  for (const Field field : {Field::telNo, Field::faxNo}) {
    const auto entry = static_cast<std::size_t>(cardFieldOf(field) - kCardFields);
    bool taken = false;
    for (const std::size_t column : fieldColumns_[entry]) {
      const std::string_view number = textAt(fields, column);
      if (number.empty()) continue;
      if (taken || number != valueOf(values, kCardFields[entry])) names.push_back(header_[column]);
      taken = true;
    }
  }
  for (const GooglePhone& phone : googlePhones_) {
    const std::string_view value = textAt(fields, phone.value);
    if (value.empty()) continue;
    const std::string_view first = firstValue(value);
    if (first != values.telephone && first != values.fax) names.push_back(header_[phone.value]);
    for (std::size_t at = value.find(" ::: "); at != std::string_view::npos; at = value.find(" ::: ", at + 1))
      names.push_back(header_[phone.value]);
  }
}

// The card of a record whose texts each go into their field as they stand: in the fields' order
// in the record, so that each field is put sixteen bytes at a time into room that only the fields
// after it take. False when a text does not go in as it stands (it is too long, holds a line end,
// a character the code page lacks, or a date not in six digits), which the values then tell.
bool CsvColumns::directCard(const CsvRecord& fields, CardRecord& card) const {
  static_assert(CsvRecord::kPadding >= kLanes);
  std::array<char, kRecordSize + kLanes> text;
  for (const DirectField& field : directFields_) {
    const std::string_view value =
        field.column != kNoColumn ? textAt(fields, field.column) : firstOf(fields, field.entry);
    char* const place = text.data() + field.layout.offset;
    if (field.date) {
      if (value.empty()) {
        std::fill(place, place + 6, '_');
      } else if (!putDigitDate(place, value)) {
        return false;
      }
    } else {
      const std::size_t written = utf8IntoCp437Padded(value, place, field.layout.width);
      if (written == kNotPut) return false;
      // The fill, sixteen at a time: past the field only into room the fields after it take.
      for (std::size_t at = written; at < field.layout.width; at += kLanes)
        storeLanes(place + at, everyLane('_'));
    }
  }
  card.sequence = 0;
  copyCardText(card.text.data(), text.data() + kSequenceSize);
  return true;
}

bool CsvColumns::card(const CsvRecord& fields, CardValues& values, CardRecord& card,
                      std::string& reason) const {
  if (direct_ && directCard(fields, card)) {
    reason.clear();
    values.leftOut.clear();
    if (unread_.empty()) return true;
    leftOut(fields, values, values.leftOut);
    if (values.leftOut.empty() || card != blankCard()) return true;
    reason = nothingKept(values.leftOut);
    return false;
  }
  this->values(fields, values);
  return makeCard(values, card, reason);
}

std::string_view CsvColumns::firstOf(const CsvRecord& fields, std::size_t field) const {
  for (const std::size_t column : fieldColumns_[field])
    if (const std::string_view value = textAt(fields, column); !value.empty()) return value;
  return {};
}

// One part of a name (0 given, 1 middle, 2 family): the first of its two columns that holds anything.
std::string_view CsvColumns::partOf(const CsvRecord& fields, std::size_t part) const {
  const std::string_view name = textAt(fields, nameColumns_[part][0]);
  return name.empty() ? textAt(fields, nameColumns_[part][1]) : name;
}

// The contact from the parts of a name.
std::string CsvColumns::contactFromParts(const CsvRecord& fields) const {
  std::vector<std::string> names;
  for (std::size_t part = 0; part < nameColumns_.size(); ++part) names.emplace_back(partOf(fields, part));
  return joinNames(names);
}

// The address from other programs' parts: each street's lines, then the other parts, in order, an
// empty one taking no line; the home address, with its post code, when the work address gives
// neither lines nor a post code.
void CsvColumns::addressFromParts(const CsvRecord& fields, CardValues& values) const {
  // The lines' strings are filled again, not remade, from one record to the next.
  std::vector<std::string>& lines = values.addressLines;
  std::size_t count = 0;
  const auto addLine = [&](std::string_view line) {
    if (count == lines.size()) lines.emplace_back();
    lines[count++] = line;
  };
  std::size_t locality = kNoColumn;  // the line of the town or the region
  for (const bool home : {false, true}) {
    if (home && (count > 0 || !values.postCode.empty())) break;
    for (std::size_t k = 0; k < addressColumns_.size(); ++k) {
      if (kAddressParts[k].home != home) continue;
      const std::string_view text = textAt(fields, addressColumns_[k]);
      if (kAddressParts[k].street) {
        for (const std::string& line : streetLines(text)) addLine(line);
      } else if (!text.empty()) {
        if (kAddressParts[k].locality) locality = count;
        addLine(text);
      }
    }
    for (const std::size_t column : homePostCodes_)
      if (home && values.postCode.empty()) values.postCode = textAt(fields, column);
  }
  lines.resize(count);
  fitPostCode(values, locality);
}

// Google's numbered phones: a label holding "fax" is the fax; the telephone is the first whose label
// holds "work", else the first other one. Only empty slots are filled.
void CsvColumns::googlePhones(const CsvRecord& fields, CardValues& values) const {
  std::string other;
  for (const GooglePhone& phone : googlePhones_) {
    const std::string_view value = firstValue(textAt(fields, phone.value));
    if (value.empty()) continue;
    std::string_view label = textAt(fields, phone.label);
    if (label.empty()) label = textAt(fields, phone.type);
    const std::string upperLabel = upperCase(label);
    const bool fax = upperLabel.find("FAX") != std::string::npos;
    const bool work = upperLabel.find("WORK") != std::string::npos;
    std::string& slot = fax ? values.fax : work ? values.telephone : other;
    if (slot.empty()) slot = value;
  }
  if (values.telephone.empty()) values.telephone = other;
}

// Each text from our own column or its aliases; then what other programs split or number: the
// contact from the parts of a name when no whole name is given, the address from its parts (unless our own
// address lines are there, which keep their places) and the phones Google numbers.
void CsvColumns::values(const CsvRecord& fields, CardValues& values) const {
  // Our own columns give every line of the address, each in its place; the strings of the lines
  // are filled again, not remade.
  values.addressLines.resize(kCardAddressLines);
  for (std::size_t k = 0; k < std::size(kCardFields); ++k)
    valueSlot(values, kCardFields[k]) = firstOf(fields, k);
  if (!ownContact_ && values.contact.empty()) values.contact = contactFromParts(fields);
  if (!ownContact_ && !fitsField(Field::contact, values.contact))
    values.contact = fittedContact(values.contact, partOf(fields, 0), partOf(fields, 2));
  if (!ownAddress_) addressFromParts(fields, values);
  if (values.telephone.empty() || values.fax.empty()) googlePhones(fields, values);
  if (unread_.empty() && googlePhones_.empty() && telephoneColumns_ <= 1) {
    values.leftOut.clear();
  } else {
    leftOut(fields, values, values.leftOut);
  }
}

}  // namespace tf
