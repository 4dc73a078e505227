#include "interchange/card_csv.h"

#include "interchange/csv.h"
#include "text/text_lines.h"
#include "text/text_ops.h"

namespace tf {

namespace {

constexpr const char* kHeader[] = {"Number",    "Company",     "Contact",    "Address 1", "Address 2",
                                   "Address 3", "Address 4",   "Address 5",  "Post Code", "Telephone",
                                   "Fax",       "Last Phoned", "Phone Back", "Notes"};

// Every column name we read, for telling a header row from a stray line.
constexpr const char* kKnownColumns[] = {"Company",
                                         "Contact",
                                         "Address 1",
                                         "Address 2",
                                         "Address 3",
                                         "Address 4",
                                         "Address 5",
                                         "Post Code",
                                         "Telephone",
                                         "Fax",
                                         "Last Phoned",
                                         "Phone Back",
                                         "Notes",
                                         "First Name",
                                         "Middle Name",
                                         "Last Name",
                                         "Given Name",
                                         "Additional Name",
                                         "Family Name",
                                         "Organization Name",
                                         "Organization 1 - Name",
                                         "Phone 1 - Value",
                                         "Address 1 - Street",
                                         "Address 1 - City",
                                         "Address 1 - Postal Code",
                                         "Business Street",
                                         "Business City",
                                         "Business Postal Code",
                                         "Business Phone",
                                         "Business Fax"};

// The lines of a street, less the empty ones at its end; an empty line inside keeps its place.
std::vector<std::string> streetLines(const std::string& street) {
  if (street.empty()) return {};
  std::vector<std::string> lines = textLines(street);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Google joins several values of one kind with " ::: "; a card takes the first.
std::string firstValue(const std::string& value) { return value.substr(0, value.find(" ::: ")); }

}  // namespace

std::string csvHeaderLine() { return csvLine({std::begin(kHeader), std::end(kHeader)}); }

std::string csvCardLine(const CardRecord& card, std::int32_t number) {
  std::vector<std::string> fields{std::to_string(number), exportedText(card, Field::company),
                                  exportedText(card, Field::contact)};
  for (Field line : {Field::address1, Field::address2, Field::address3, Field::address4, Field::address5})
    fields.push_back(exportedText(card, line));
  fields.push_back(exportedText(card, Field::postCode));
  fields.push_back(exportedText(card, Field::telNo));
  fields.push_back(exportedText(card, Field::faxNo));
  fields.push_back(exportedDate(card, Field::lastPhonedDay));
  fields.push_back(exportedDate(card, Field::phoneBackDay));
  fields.push_back(exportedText(card, Field::notes));
  return csvLine(fields);
}

std::optional<CsvColumns> CsvColumns::fromHeader(const std::vector<std::string>& header) {
  CsvColumns columns;
  for (std::size_t k = 0; k < header.size(); ++k)
    columns.columns_.emplace(upperCase(trimTrailing(trimLeading(header[k]))), k);  // the first of a name wins
  for (const char* name : kKnownColumns)
    if (columns.has(name)) return columns;
  return std::nullopt;
}

bool CsvColumns::has(const char* name) const { return columns_.count(upperCase(name)) > 0; }

std::string CsvColumns::get(const std::vector<std::string>& fields, const char* name) const {
  const auto column = columns_.find(upperCase(name));
  if (column == columns_.end() || column->second >= fields.size()) return {};
  return fields[column->second];
}

std::string CsvColumns::firstOf(const std::vector<std::string>& fields,
                                std::initializer_list<const char*> names) const {
  for (const char* name : names)
    if (std::string value = get(fields, name); !value.empty()) return value;
  return {};
}

// Our own five lines keep their places; otherwise street lines, then town, region and country fill
// the lines in order, an empty one taking no line.
std::vector<std::string> CsvColumns::addressLines(const std::vector<std::string>& fields) const {
  static constexpr const char* kOwn[] = {"Address 1", "Address 2", "Address 3", "Address 4", "Address 5"};
  std::vector<std::string> lines;
  bool own = false;
  for (const char* name : kOwn) {
    own = own || has(name);
    lines.push_back(get(fields, name));
  }
  if (own) return lines;
  lines.clear();
  const auto add = [&lines](const std::string& part) {
    if (!part.empty()) lines.push_back(part);
  };
  add(get(fields, "Address 1 - PO Box"));
  add(get(fields, "Address 1 - Extended Address"));
  for (const char* street :
       {"Address 1 - Street", "Business Street", "Business Street 2", "Business Street 3"})
    for (const std::string& line : streetLines(get(fields, street))) lines.push_back(line);
  for (const char* part : {"Address 1 - City", "Address 1 - Region", "Address 1 - Country", "Business City",
                           "Business State", "Business Country/Region"})
    add(get(fields, part));
  return lines;
}

// Google's numbered phones: a label holding "fax" is the fax, the first other one the telephone.
void CsvColumns::googlePhones(const std::vector<std::string>& fields, CardValues& values) const {
  for (int n = 1;; ++n) {
    const std::string prefix = "Phone " + std::to_string(n) + " - ";
    if (!has((prefix + "Value").c_str())) break;
    const std::string value = firstValue(get(fields, (prefix + "Value").c_str()));
    if (value.empty()) continue;
    std::string label = get(fields, (prefix + "Label").c_str());
    if (label.empty()) label = get(fields, (prefix + "Type").c_str());
    const bool fax = upperCase(label).find("FAX") != std::string::npos;
    std::string& slot = fax ? values.fax : values.telephone;
    if (slot.empty()) slot = value;
  }
}

CardValues CsvColumns::values(const std::vector<std::string>& fields) const {
  CardValues values;
  values.company = firstOf(fields, {"Company", "Organization Name", "Organization 1 - Name"});
  values.contact = has("Contact") ? get(fields, "Contact")
                                  : joinNames({firstOf(fields, {"First Name", "Given Name"}),
                                               firstOf(fields, {"Middle Name", "Additional Name"}),
                                               firstOf(fields, {"Last Name", "Family Name"})});
  values.addressLines = addressLines(fields);
  values.postCode = firstOf(fields, {"Post Code", "Address 1 - Postal Code", "Business Postal Code"});
  values.telephone = firstOf(fields, {"Telephone", "Business Phone"});
  values.fax = firstOf(fields, {"Fax", "Business Fax"});
  if (values.telephone.empty() || values.fax.empty()) {
    CardValues google;
    googlePhones(fields, google);
    if (values.telephone.empty()) values.telephone = google.telephone;
    if (values.fax.empty()) values.fax = google.fax;
  }
  values.lastPhoned = get(fields, "Last Phoned");
  values.phoneBack = get(fields, "Phone Back");
  values.notes = get(fields, "Notes");
  return values;
}

}  // namespace tf
