// The card's fields in the files other programs exchange. One table gives each field its column in
// our CSV and the columns of other programs that hold the same text, its place in a vCard, its
// label in the full listing and the name a refusal calls it by; the CSV and vCard mappings, the
// listing and the making of a card from values all read it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "interchange/card_values.h"

namespace tf {

// How a vCard holds a field: among the names (FN, N, ORG), in the work address (ADR), as a
// telephone (TEL) of a type, or as a text property of its own.
enum class VcardKind { names, address, telephone, text };

struct VcardPlace {
  VcardKind kind;
  const char* property;
  const char* type = "";  // the TYPE a telephone is written with
  // The number marked preferred, which address books then show first: the voice number, not the fax.
  bool preferred = false;
};

struct CardField {
  Field field;         // where the text is on the card; a date by its day part
  const char* column;  // in our CSV, in this order after "Number"
  // Other programs' columns that hold the same text, in order of preference: the first that holds
  // anything is taken when our own column holds nothing.
  std::initializer_list<const char*> aliases;
  VcardPlace vcard;
  const char* label;              // in the full listing; the address lines after the first have none
  const char* refusalName;        // "the post code is 10 characters long; ..."
  std::string CardValues::*text;  // where values hold it; nullptr for an address line
};

inline constexpr CardField kCardFields[] = {
    {Field::company,
     "Company",
     {"Organization Name", "Organization 1 - Name", "Organization"},
     {VcardKind::names, "ORG"},
     "Company",
     "the company",
     &CardValues::company},
    {Field::contact,
     "Contact",
     {"Name", "Display Name"},
     {VcardKind::names, "FN"},
     "Contact",
     "the contact",
     &CardValues::contact},
    {Field::address1, "Address 1", {}, {VcardKind::address, "ADR"}, "Address", "address line 1", nullptr},
    {Field::address2, "Address 2", {}, {VcardKind::address, "ADR"}, "", "address line 2", nullptr},
    {Field::address3, "Address 3", {}, {VcardKind::address, "ADR"}, "", "address line 3", nullptr},
    {Field::address4, "Address 4", {}, {VcardKind::address, "ADR"}, "", "address line 4", nullptr},
    {Field::address5, "Address 5", {}, {VcardKind::address, "ADR"}, "", "address line 5", nullptr},
    {Field::postCode,
     "Post Code",
     {"Address 1 - Postal Code", "Business Postal Code", "Work ZipCode"},
     {VcardKind::address, "ADR"},
     "Post Code",
     "the post code",
     &CardValues::postCode},
    {Field::telNo,
     "Telephone",
     // Outlook's and Thunderbird's work numbers, then their others: the first work number, else any
     // but a fax.
     {"Business Phone", "Business Phone 2", "Company Main Phone", "Work Phone", "Mobile Phone",
      "Mobile Number", "Home Phone", "Home Phone 2", "Other Phone"},
     {VcardKind::telephone, "TEL", "work,voice", true},
     "Tel No",
     "the telephone",
     &CardValues::telephone},
    {Field::faxNo,
     "Fax",
     {"Business Fax", "Fax Number"},
     {VcardKind::telephone, "TEL", "work,fax"},
     "Fax No",
     "the fax",
     &CardValues::fax},
    {Field::lastPhonedDay,
     "Last Phoned",
     {},
     {VcardKind::text, "X-TELEFILER-LAST-PHONED"},
     "Last Phoned",
     "the last-phoned date",
     &CardValues::lastPhoned},
    {Field::phoneBackDay,
     "Phone Back",
     {},
     {VcardKind::text, "X-TELEFILER-PHONE-BACK"},
     "Phone Back",
     "the phone-back date",
     &CardValues::phoneBack},
    {Field::notes, "Notes", {}, {VcardKind::text, "NOTE"}, "Notes", "the notes", &CardValues::notes},
};

// The entry of a field; nullptr for the month and year of a date, which go with its day.
const CardField* cardFieldOf(Field field);

// Whether the field is a date, exchanged as DD/MM/YY.
bool isDate(const CardField& field);

// The text the values hold for a field; "" for an address line beyond the lines they hold.
std::string_view valueOf(const CardValues& values, const CardField& field);

// Where the values hold a field's text; the address gets lines up to this one when it has fewer.
std::string& valueSlot(CardValues& values, const CardField& field);

}  // namespace tf
