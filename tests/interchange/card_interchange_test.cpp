#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/card_csv.h"
#include "interchange/card_import.h"
#include "interchange/card_texts.h"
#include "interchange/card_values.h"
#include "interchange/card_vcard.h"
#include "interchange/csv.h"
#include "interchange/vcard.h"

namespace tf {
namespace {

// A card as typed: each given text followed by "_" fill, unless it is already at full width.
CardRecord Card(std::initializer_list<std::pair<Field, std::string>> texts) {
  CardRecord card = blankCard();
  for (const auto& [field, text] : texts) {
    const std::size_t width = layoutOf(field).width;
    card.setField(field, text + std::string(width > text.size() ? width - text.size() : 0, '_'));
  }
  return card;
}

// Cards the screen can make, and a few that other means make, that an export must bring back.
std::vector<CardRecord> HardCards() {
  return {
      Card({}),  // never typed into
      Card({{Field::company, "ACME"},
            {Field::contact, "Jo Smith"},
            {Field::telNo, "0113 496 0000"},
            {Field::lastPhonedDay, "01"},
            {Field::lastPhonedMonth, "06"},
            {Field::lastPhonedYear, "7_"}}),
      // Leading blanks stripped by a letter scan and the card then altered: fill, then blanks.
      Card({{Field::company, "ACME" + std::string(20, '_') + std::string(6, ' ')}}),
      Card({{Field::company, "  typed blanks  "}, {Field::notes, std::string(63, ' ')}}),
      Card({{Field::company, "Quote \" comma , semi ; back \\"}, {Field::notes, "a\\nb \\, \"q\" ;"}}),
      Card({{Field::address2, "2nd line"},
            {Field::address4, "4th, with comma"},
            {Field::postCode, "LS1 1AA"}}),
      Card({{Field::address5, "only the last"}}),
      Card({{Field::company, "Same"}, {Field::contact, "Same"}}),  // contact equal to company
      Card({{Field::contact, "No company"}}),
      Card({{Field::company, "Caf\x82 \x9c"}, {Field::contact, "Zo\x89"}}),  // é £ ë
      Card({{Field::phoneBackDay, "__"}, {Field::phoneBackMonth, "12"}, {Field::phoneBackYear, "7 "}}),
      Card({{Field::faxNo, "1.2 3"},
            {Field::lastPhonedYear, "_7"},
            {Field::phoneBackDay, "31"},
            {Field::phoneBackMonth, "__"},
            {Field::phoneBackYear, "99"}}),
      Card({{Field::company, std::string(30, 'W')}, {Field::notes, "ends in typed underscores__"}}),
      Card({{Field::telNo, "tel:0113 496"}, {Field::faxNo, "TEL:1;ext=2"}}),  // a scheme typed as text
  };
}

// Values with one text set.
template <class Set>
CardValues V(Set set) {
  CardValues values;
  set(values);
  return values;
}

std::string Texts(const CardRecord& card) { return std::string(card.text.begin(), card.text.end()); }

// What an import of the text makes of it, card by card.
std::vector<CardRecord> Imported(const std::string& text) {
  const ImportFile file = readImportFile(text);
  EXPECT_EQ(file.error, "");
  std::vector<CardRecord> cards;
  for (const ImportRecord& record : file.records) {
    EXPECT_EQ(record.reason, "");
    cards.push_back(record.card);
  }
  return cards;
}

TEST(CardInterchange, EveryFormatBringsBackEveryField) {
  const std::vector<CardRecord> cards = HardCards();
  std::string csv = "\xEF\xBB\xBF" + csvHeaderLine();
  std::string v4;
  std::string v3;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    csv += csvCardLine(cards[k], static_cast<std::int32_t>(k + 1));
    v4 += vcardOf(cards[k], VcardVersion::v4);
    v3 += vcardOf(cards[k], VcardVersion::v3);
  }
  for (const std::string* text : {&csv, &v4, &v3}) {
    const std::vector<CardRecord> back = Imported(*text);
    ASSERT_EQ(back.size(), cards.size()) << *text;
    for (std::size_t k = 0; k < cards.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(Texts(back[k]), Texts(cards[k])) << *text;
    }
  }
}

TEST(CardInterchange, ExportsTextsWithoutFillAndDatesAsShown) {
  const CardRecord card = HardCards()[1];
  EXPECT_EQ(csvCardLine(card, 7), "7,ACME,Jo Smith,,,,,,,0113 496 0000,,01/06/7_,,\r\n");
  EXPECT_EQ(exportedText(HardCards()[2], Field::company), "ACME" + std::string(20, '_') + "      ");
  EXPECT_EQ(exportedText(HardCards()[9], Field::company), "Caf\u00e9 \u00a3");
  EXPECT_EQ(
      csvHeaderLine(),
      "Number,Company,Contact,Address 1,Address 2,Address 3,Address 4,Address 5,Post Code,Telephone,Fax,"
      "Last Phoned,Phone Back,Notes\r\n");
  EXPECT_EQ(vcardOf(HardCards()[5], VcardVersion::v4),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:\r\nN:;;;;\r\n"
            "ADR;TYPE=work:;;\\n2nd line\\n\\n4th\\, with comma;;;LS1 1AA;\r\nEND:VCARD\r\n");
  EXPECT_EQ(vcardOf(HardCards()[8], VcardVersion::v3),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No company\r\nN:No company;;;;\r\nEND:VCARD\r\n");
}

// Cards whose fields hold every byte, 0 to 255, at every kind of place: each field a text of its
// own length with the byte at a place of its own (first, inside, at the sixteenth and seventeenth
// byte, last before the fill), then fields filled to their width, up to the record's end, with the
// characters that grow most when escaped.
std::vector<CardRecord> EveryByteCards() {
  std::vector<CardRecord> cards;
  for (int byte = 0; byte < 256; ++byte) {
    CardRecord card = blankCard();
    for (const FieldLayout& layout : kFields) {
      const std::size_t length = 1 + (static_cast<std::size_t>(byte) * 7 + layout.offset) % layout.width;
      std::string text(length, static_cast<char>('a' + layout.offset % 26));
      text[(static_cast<std::size_t>(byte) + layout.offset) % length] = static_cast<char>(byte);
      card.setField(layout.field, text + std::string(layout.width - length, '_'));
    }
    cards.push_back(card);
  }
  for (const char full : {'"', ',', ';', '\\', '\xDB', '\x00', '\x7F'}) {
    CardRecord card = blankCard();
    for (const FieldLayout& layout : kFields) card.setField(layout.field, std::string(layout.width, full));
    cards.push_back(card);
  }
  return cards;
}

// A card's vCard as the string helpers write it: each text in UTF-8, escaped by vcardEscape, each
// content line folded by vcardLine.
std::string VcardOfStrings(const CardRecord& card, VcardVersion version) {
  const bool v4 = version == VcardVersion::v4;
  const auto text = [&](Field field) { return exportedText(card, field); };
  const auto line = [&](const std::string& head, const std::string& value) {
    return value.empty() ? std::string() : vcardLine(head + ":" + vcardEscape(value));
  };
  std::string out = vcardLine("BEGIN:VCARD") + vcardLine(v4 ? "VERSION:4.0" : "VERSION:3.0");
  if (v4 && text(Field::contact).empty()) out += vcardLine("KIND:org");
  out += vcardLine("FN:" +
                   vcardEscape(text(Field::contact).empty() ? text(Field::company) : text(Field::contact)));
  out += vcardLine("N:" + vcardEscape(text(Field::contact)) + ";;;;");
  out += line("ORG", text(Field::company));
  std::vector<std::string> street;
  for (Field f : {Field::address1, Field::address2, Field::address3, Field::address4, Field::address5})
    street.push_back(text(f));
  while (!street.empty() && street.back().empty()) street.pop_back();
  std::string joined;
  for (std::size_t k = 0; k < street.size(); ++k) joined += (k > 0 ? "\n" : "") + street[k];
  if (!joined.empty() || !text(Field::postCode).empty())
    out += vcardLine("ADR;TYPE=work:;;" + vcardEscape(joined) + ";;;" + vcardEscape(text(Field::postCode)) +
                     ";");
  out += line(v4 ? "TEL;VALUE=text;TYPE=work,voice;PREF=1" : "TEL;TYPE=work,voice,pref", text(Field::telNo));
  out += line(v4 ? "TEL;VALUE=text;TYPE=work,fax" : "TEL;TYPE=work,fax", text(Field::faxNo));
  out += line("NOTE", text(Field::notes));
  out += line("X-TELEFILER-LAST-PHONED", exportedDate(card, Field::lastPhonedDay));
  out += line("X-TELEFILER-PHONE-BACK", exportedDate(card, Field::phoneBackDay));
  return out + vcardLine("END:VCARD");
}

TEST(CardInterchange, WritesEveryByteAsTheStringHelpersWriteItsGlyph) {
  const std::vector<CardRecord> cards = EveryByteCards();
  for (std::size_t k = 0; k < cards.size(); ++k) {
    SCOPED_TRACE(k);
    const CardRecord& card = cards[k];
    std::vector<std::string> fields{std::to_string(k + 1)};
    for (const CardField& field : kCardFields)
      fields.push_back(isDate(field) ? exportedDate(card, field.field) : exportedText(card, field.field));
    EXPECT_EQ(csvCardLine(card, static_cast<std::int32_t>(k + 1)), csvLine(fields));
    for (const VcardVersion version : {VcardVersion::v4, VcardVersion::v3})
      EXPECT_EQ(vcardOf(card, version), VcardOfStrings(card, version));
  }
}

TEST(CardInterchange, RefusesWhatCardEntryWouldRefuse) {
  struct Case {
    CardValues values;
    const char* reasonHolds;
  };
  const Case cases[] = {
      {V([](CardValues& v) { v.company = std::string(31, 'x'); }), "31 characters long"},
      {V([](CardValues& v) { v.postCode = "1234567890"; }), "the post code"},
      {V([](CardValues& v) { v.telephone = "+44 1234 567 890 123"; }), "the telephone is 20"},
      {V([](CardValues& v) { v.notes = "tab\there"; }), "control character U+0009"},
      {V([](CardValues& v) { v.contact = "\u20ac uro"; }), "code page 437 cannot hold"},
      {V([](CardValues& v) { v.addressLines = {"1", "2", "3", "4", "5", "6"}; }), "6 lines"},
      {V([](CardValues& v) { v.lastPhoned = "32/01/92"; }), "above 31"},
      {V([](CardValues& v) { v.lastPhoned = "01/13/92"; }), "above 12"},
      {V([](CardValues& v) { v.phoneBack = "31/04/92"; }), "does not have"},
      {V([](CardValues& v) { v.phoneBack = "30/02/92"; }), "does not have"},
      {V([](CardValues& v) { v.phoneBack = "1/2/1992"; }), "not a date"},
      {V([](CardValues& v) { v.phoneBack = "ab/02/92"; }), "not a date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonHolds);
    EXPECT_NE(cardFromValues(c.values).reason.find(c.reasonHolds), std::string::npos)
        << cardFromValues(c.values).reason;
  }
}

TEST(CardInterchange, StoresDatesAndLinesAsCardEntryWould) {
  struct Case {
    const char* date;
    const char* stored;
  };
  const Case cases[] = {
      {"29/02/93", "290293"}, {"7 /6 /92", "070692"}, {"00/00/00", "______"},
      {"31/__/05", "31__05"}, {"__/04/ 7", "__047 "}, {"", "______"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const CardOrReason made = cardFromValues(V([&](CardValues& v) { v.lastPhoned = c.date; }));
    ASSERT_EQ(made.reason, "");
    EXPECT_EQ(std::string(made.card.field(Field::lastPhonedDay)) +
                  std::string(made.card.field(Field::lastPhonedMonth)) +
                  std::string(made.card.field(Field::lastPhonedYear)),
              c.stored);
  }
  const CardOrReason notes = cardFromValues(V([&](CardValues& v) { v.notes = "one\r\ntwo\nthree"; }));
  EXPECT_EQ(notes.card.field(Field::notes).substr(0, 14), "one two three_");
}

// What the import makes of each record of the text: its card, or why it makes none.
std::vector<ImportRecord> MadeOf(const std::string& text) {
  const ImportFile file = readImportFile(text);
  EXPECT_EQ(file.error, "");
  return file.records;
}

// Checks every field of the card a record made against the card the values wanted make, so that a
// text read into the wrong field shows too; a refusal must be the one the values meet.
void ExpectMade(const ImportRecord& got, const CardValues& want) {
  const CardOrReason wanted = cardFromValues(want);
  EXPECT_EQ(got.reason, wanted.reason);
  for (const FieldLayout& layout : kFields)
    EXPECT_EQ(got.card.field(layout.field), wanted.card.field(layout.field))
        << "field " << static_cast<int>(layout.field);
}

// The header row of Thunderbird's CSV export.
constexpr const char* kThunderbirdHeader =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
    "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
    "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
    "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
    "Custom 2,Custom 3,Custom 4,Notes\r\n";

// Files as Google Contacts, Outlook, Thunderbird and abook write them, each record read into every field.
TEST(CardInterchange, ReadsTheFilesOfOtherPrograms) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<CardValues> records;
  };
  const Case cases[] = {
      {"Google Contacts CSV",
       "First Name,Middle Name,Last Name,Organization Name,Notes,Phone 1 - Label,Phone 1 - Value,"
       "Phone 2 - Label,Phone 2 - Value,Phone 3 - Label,Phone 3 - Value,Address 1 - Label,"
       "Address 1 - Street,Address 1 - City,Address 1 - Region,Address 1 - Postal Code,Address 1 - "
       "Country\r\n"
       "Ann,,Lee,Lee & Co,\"likes tea,\nnot coffee\",Work Fax,0113 1,* Mobile,07700 900 ::: 07700 901,"
       "Work,0113 2,Work,\"1 Mill Rd\nUnit 4\",Leeds,,LS2 7AA,UK\r\n",
       {{.company = "Lee & Co",
         .contact = "Ann Lee",
         .addressLines = {"1 Mill Rd", "Unit 4", "Leeds", "UK"},
         .postCode = "LS2 7AA",
         .telephone = "0113 2",
         .fax = "0113 1",
         .notes = "likes tea,\nnot coffee"}}},
      {"Outlook CSV",
       "\xEF\xBB\xBF\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Company\",\"Business Street\","
       "\"Business Street 2\",\"Business Street 3\",\"Business City\",\"Business State\","
       "\"Business Postal Code\",\"Business Country/Region\",\"Business Fax\",\"Business Phone\","
       "\"Mobile Phone\",\"Notes\"\r\n"
       "\"Dr\",\"Ian\",\"M\",\"Hart\",\"Hart Ltd\",\"5 Quay St\",\"\",\"Floor 2\",\"York\",\"N Yorks\","
       "\"YO1 7HH\",\"\",\"01904 2\",\"01904 1\",\"07700 1\",\"\"\r\n",
       {{.company = "Hart Ltd",
         .contact = "Ian M Hart",
         .addressLines = {"5 Quay St", "Floor 2", "York", "N Yorks"},
         .postCode = "YO1 7HH",
         .telephone = "01904 1",
         .fax = "01904 2"}}},
      // abook writes no VERSION line and LF line ends; Outlook writes 2.1 with quoted-printable.
      {"vCards of abook, Outlook and a 4.0 writer",
       "BEGIN:VCARD\nFN:Bob Ray\nN:Ray;Bob\nEMAIL;INTERNET:bob@example.org\n"
       "ADR:;;12 Elm St;Hull;;HU1 1AA;\nTEL;HOME:01482 1\nTEL;WORK:01482 2\nTEL;FAX:01482 3\n"
       "NOTE:a note\nEND:VCARD\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nFN:Tay Foods\r\nORG:Tay Foods;Sales\r\n"
       "TEL;WORK;VOICE:01382 1\r\nTEL;WORK;FAX:01382 2\r\n"
       "ADR;WORK;PREF;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:;;Unit 3=0D=0ADock St, East;Dundee;;DD1 "
       "1AA;Scotl=\r\n"
       "and\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9=0D=0Aopen\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:Org Only\r\nORG:Org Only\r\n"
       "TEL;VALUE=uri;TYPE=cell:tel:07700 2\r\nEND:VCARD\r\n",
       {{.contact = "Bob Ray",
         .addressLines = {"12 Elm St", "Hull"},
         .postCode = "HU1 1AA",
         .telephone = "01482 2",
         .fax = "01482 3",
         .notes = "a note"},
        {.company = "Tay Foods",
         .addressLines = {"Unit 3", "Dock St, East", "Dundee", "Scotland"},
         .postCode = "DD1 1AA",
         .telephone = "01382 1",
         .fax = "01382 2",
         .notes = "Caf\u00e9\r\nopen"},
        {.company = "Org Only", .telephone = "07700 2"}}},
      // Google's older layout names the whole name and types its phones; a work number is the
      // telephone, wherever it comes.
      {"Google's older CSV",
       "Name,Given Name,Family Name,Organization 1 - Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
       "Phone 2 - Value\r\n"
       "Dr Ann Lee,Ann,Lee,Lee & Co,Mobile,07700 1,Work,0113 2\r\n"
       ",Bo,Ray,,Home Fax,0113 3,Home,0113 4\r\n",
       {{.company = "Lee & Co", .contact = "Dr Ann Lee", .telephone = "0113 2"},
        {.contact = "Bo Ray", .telephone = "0113 4", .fax = "0113 3"}}},
      // Outlook's work numbers first, then its others in order: mobile, home, other.
      {"Outlook CSV without a business phone",
       "First Name,Last Name,Company,Home Phone,Mobile Phone,Company Main Phone,Other Phone,Business Fax\r\n"
       "Ian,Hart,Hart Ltd,01904 3,07700 4,,01904 5,\r\n"
       "Al,Bee,,01904 6,07700 6,01904 7,,01904 8\r\n"
       "Cy,Dee,,,,,01904 9,\r\n",
       {{.company = "Hart Ltd", .contact = "Ian Hart", .telephone = "07700 4"},
        {.contact = "Al Bee", .telephone = "01904 7", .fax = "01904 8"},
        {.contact = "Cy Dee", .telephone = "01904 9"}}},
      // Thunderbird shares First Name, Last Name, Home Phone and Notes with Outlook, but its own
      // columns tell it: a company with a work phone and fax, and a person at home whose whole
      // name is the Display Name and whose mobile comes before the home number.
      {"Thunderbird CSV",
       std::string(kThunderbirdHeader) +
           ",,,,info@acme.example,,,0113 496 0001,,0113 496 0002,,,,,,,,,1 Mill Rd,Unit 4,Leeds,W Yorks,"
           "LS2 7AA,UK,,,Acme Ltd,,,,,,,,,,Open 9 to 5\r\n"
           "Jo,Smith,Jo Smith (home),,,,,,01904 1,,,07700 2,5 Quay St,,York,,YO1 "
           "7HH,,,,,,,,,,,,,1970,4,1,,,,,\r\n",
       {{.company = "Acme Ltd",
         .addressLines = {"1 Mill Rd", "Unit 4", "Leeds", "W Yorks", "UK"},
         .postCode = "LS2 7AA",
         .telephone = "0113 496 0001",
         .fax = "0113 496 0002",
         .notes = "Open 9 to 5"},
        {.contact = "Jo Smith (home)",
         .addressLines = {"5 Quay St", "York"},
         .postCode = "YO1 7HH",
         .telephone = "07700 2"}}},
      // A header is told by its own columns, whatever it shares: Thunderbird's work phone, Outlook's
      // business phone each before the home number.
      {"a header told by its own columns",
       "First Name,Home Phone,Work Phone\r\nAl,01 1,01 2\r\n",
       {{.contact = "Al", .telephone = "01 2"}}},
      {"Outlook's own columns",
       "First Name,Home Phone,Business Phone\r\nAl,01 1,01 3\r\n",
       {{.contact = "Al", .telephone = "01 3"}}},
      // Outlook's CSV in the Windows code page; é, ü and the euro sign each one byte.
      {"Outlook CSV in Windows-1252",
       "\"First Name\",\"Last Name\",\"Company\",\"Notes\"\r\n\"Jos\xe9\",\"M\xfcller\",\"Caf\xe9\",\"\x80 "
       "5\"\r\n",
       {{.company = "Caf\u00e9", .contact = "Jos\u00e9 M\u00fcller", .notes = "\u20ac 5"}}},
      // The first byte above 127 begins a UTF-8 character, so the file is UTF-8 throughout.
      {"CSV in UTF-8",
       "Company,Notes\r\nCaf\xc3\xa9,x\r\nB\xe9,y\r\n",
       {{.company = "Caf\u00e9", .notes = "x"}, {.company = "B\xe9", .notes = "y"}}},
      // The separator is the one that splits the header row into known columns.
      {"CSV with semicolons",
       "Company;Contact;Telephone\r\nAcme;Jo, Smith;0113 1\r\n\"Bolt; Co\";;\r\n",
       {{.company = "Acme", .contact = "Jo, Smith", .telephone = "0113 1"}, {.company = "Bolt; Co"}}},
      {"CSV with tabs", "Company\tNotes\nAcme\ta;b, c\n", {{.company = "Acme", .notes = "a;b, c"}}},
      {"CSV with commas and semicolons in its fields",
       "Company,Notes\r\nA;B,c;d\r\n",
       {{.company = "A;B", .notes = "c;d"}}},
      // A street of nothing but line ends gives no line.
      {"a vCard street of line ends only",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Al\r\nADR:;;\\n\\n;Leeds;;LS1;\r\nEND:VCARD\r\n",
       {{.contact = "Al", .addressLines = {"Leeds"}, .postCode = "LS1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ImportRecord> got = MadeOf(c.text);
    ASSERT_EQ(got.size(), c.records.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE("record " + std::to_string(k + 1));
      ExpectMade(got[k], c.records[k]);
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readImportFile(c.text).charset,
              std::string(c.name).find("1252") != std::string::npos ? std::string("Windows-1252") : "");
  }
  // The line break in Google's note becomes one blank on the card.
  EXPECT_EQ(MadeOf(cases[0].text)[0].card.field(Field::notes).substr(0, 21), "likes tea, not coffee");
}

// "tel:" is a URI's scheme only where the value is a URI: under VALUE=uri, or in a 4.0 TEL with no
// VALUE. Anywhere else it is part of the number as typed.
TEST(CardInterchange, TakesTelOffOnlyAUri) {
  struct Case {
    const char* version;  // the VERSION line, or none
    const char* tel;
    const char* telephone;
  };
  const Case cases[] = {
      {"VERSION:4.0\r\n", "TEL:tel:0113 1", "0113 1"},
      {"VERSION:4.0\r\n", "TEL;VALUE=uri;TYPE=work:TEL:0113 1", "0113 1"},
      {"VERSION:4.0\r\n", "TEL;VALUE=text:tel:0113 1", "tel:0113 1"},
      {"VERSION:4.0\r\n", "TEL;VALUE=uri;TYPE=\"voice,work\":tel:0113-496;ext=42", "0113-496 x42"},
      {"VERSION:4.0\r\n", "TEL:tel:0113;phone-context=example.com", "0113"},
      {"VERSION:4.0\r\n", "TEL;VALUE=text:tel:0113\\;1", "tel:0113;1"},
      {"VERSION:3.0\r\n", "TEL;TYPE=work:tel:0113\\;1", "tel:0113;1"},
      {"VERSION:3.0\r\n", "TEL;TYPE=work,voice:tel:0113 1", "tel:0113 1"},
      {"VERSION:3.0\r\n", "TEL;value=URI:tel:0113 1", "0113 1"},
      {"VERSION:2.1\r\n", "TEL;WORK:tel:0113 1", "tel:0113 1"},
      {"", "TEL:tel:0113 1", "tel:0113 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tel);
    SCOPED_TRACE(c.version);
    const std::vector<ImportRecord> got =
        MadeOf(std::string("BEGIN:VCARD\r\n") + c.version + "FN:x\r\n" + c.tel + "\r\nEND:VCARD\r\n");
    ASSERT_EQ(got.size(), 1u);
    ExpectMade(got[0], {.contact = "x", .telephone = c.telephone});
  }
}

// A header row is a card file's when it names a column a card's text is read from: ours, another
// program's whole text, a part of a name, a street or town, or Google's first phone. The number
// alone, or an address's region alone, names no card.
TEST(CardInterchange, TellsAHeaderRowByTheColumnsItNames) {
  struct Case {
    const char* header;
    bool read;
  };
  const Case cases[] = {
      {"Title,Phone Back", true},    {"x, post code ", true},         {"Organization 1 - Name", true},
      {"Business Fax", true},        {"Additional Name", true},       {"Address 1 - City", true},
      {"Business Street", true},     {"Phone 1 - Value", true},       {"Number", false},
      {"Business State", false},     {"Business Street 2", false},    {"Phone 2 - Value", false},
      {"Address 1 - PO Box", false}, {"Companies,Telephones", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const ImportFile file = readImportFile(std::string(c.header) + "\r\nsome,value\r\n");
    EXPECT_EQ(file.error.empty(), c.read) << file.error;
    EXPECT_EQ(file.records.size(), c.read ? 1u : 0u);
  }
}

// Lines before the header row, as LinkedIn's export begins with a paragraph of notes, are passed
// over and counted, empty ones too: the header is the first line naming a known column, or the first
// of the first ten naming two.
TEST(CardInterchange, PassesOverTheLinesBeforeTheHeaderRow) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t linesBefore;
    std::vector<CardValues> records;
  };
  const Case cases[] = {
      {"LinkedIn's Connections.csv",
       "Notes:\r\n\"When exporting your connection data, you may notice that some of the email addresses "
       "are missing. You will only see email addresses for connections who have allowed it, "
       "https://www.linkedin.com/psettings/privacy/email.\"\r\n\r\n"
       "First Name,Last Name,URL,Email Address,Company,Position,Connected On\r\n"
       "John,Doe,https://www.linkedin.com/in/johndoe,,Acme Corp,Engineer,01 Jan 2023\r\n",
       3,
       {{.company = "Acme Corp", .contact = "John Doe"}}},
      {"a line naming one column, then the header",
       "Exported by a program\nCompany\nCompany,Contact\nAcme,Jo\n",
       2,
       {{.company = "Acme", .contact = "Jo"}}},
      {"a quoted note over two lines, then semicolons",
       "\"Line one, \"\"quoted\"\"\rline two\"\r\rCompany;Contact\rA;B\r",
       3,
       {{.company = "A", .contact = "B"}}},
      {"nine lines before",
       std::string(9, '\n') + "Company,Notes\nA,n\n",
       9,
       {{.company = "A", .notes = "n"}}},
      {"the first line with one column", "Company\nA\n", 0, {{.company = "A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportFile file = readImportFile(c.text);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.linesBeforeHeader, c.linesBefore);
    ASSERT_EQ(file.records.size(), c.records.size());
    for (std::size_t k = 0; k < c.records.size(); ++k) ExpectMade(file.records[k], c.records[k]);
  }
  // Ten lines before it are too many: the header must be among the first ten.
  EXPECT_NE(readImportFile(std::string(10, '\n') + "Company,Notes\nA,n\n").error, "");
  EXPECT_NE(readImportFile("Notes:\nx\n\nColour,Size\nred,9\n").error, "");
}

// A number that fits is kept as written. One too long loses its blanks, points, dashes and
// brackets, and the "(0)" after a country code, and keeps its extension as " x2", when that makes
// it fit; otherwise it is left whole to be refused, never with letters run into its digits nor
// its extension dropped. A URI's extension is kept as " x2" too.
TEST(CardInterchange, FitsANumberToItsFieldWithoutMakingItUndiallable) {
  struct Case {
    const char* version;
    const char* tel;
    const char* number;  // as the card holds it, or as the refusal leaves it
    bool fits;
  };
  const Case cases[] = {
      {"3.0", "+44 113 496 0000", "+441134960000", true},
      {"3.0", "+44 (0)113 496 0000", "+441134960000", true},
      {"3.0", "+44 (0) 20 7946 0000", "+442079460000", true},
      {"3.0", "+33 (0)1 23 45 67 89", "+33123456789", true},
      {"3.0", "+49 (0)30 901820-0", "+49309018200", true},
      {"3.0", "+1 (212) 555-0100", "+12125550100", true},
      {"3.0", "+39 (0)6 1234 5678", "+390612345678", true},
      {"3.0", "+44 (0)113 4960", "+44 (0)113 4960", true},
      {"3.0", "01 23 45 67 89", "01 23 45 67 89", true},
      {"3.0", "496 0000 ext 2", "496 0000 ext 2", true},
      {"3.0", "(0113) 496-0000 ext 2", "01134960000 x2", true},
      {"3.0", "0113 496 0000 ext. 25", "01134960000 x25", true},
      {"3.0", "0113 496 0000, Extension 7", "01134960000 x7", true},
      {"3.0", "(212) 555-0100 X12", "2125550100 x12", true},
      {"3.0", "212.555.0100 x 12", "2125550100 x12", true},
      {"3.0", "(212) 555-0100x12", "2125550100 x12", true},
      {"3.0", "+44 113 496 0000 ext 2", "+44 113 496 0000 ext 2", false},
      {"3.0", "+1 212-555-0100 x1234", "+1 212-555-0100 x1234", false},
      {"3.0", "0800 FLOWERS 12345", "0800 FLOWERS 12345", false},
      {"3.0", "0113 496 0000 box 2", "0113 496 0000 box 2", false},
      {"3.0", "+44 1234 567 890 123", "+44 1234 567 890 123", false},
      {"3.0", "+261 34 11 426 48", "+261341142648", true},
      {"4.0", "tel:+44-113-496-0000", "+441134960000", true},
      {"4.0", "tel:+44-113-496;ext=2", "+44-113-496 x2", true},
      {"4.0", "tel:0113-496-0000;ext=2", "01134960000 x2", true},
      {"4.0", "tel:+1-212-555-0100;EXT=9", "+12125550100 x9", true},
      {"4.0", "tel:+44-113-496-0000;ext=2", "+44-113-496-0000 x2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tel);
    for (const char* type : {"work", "fax"}) {
      const std::vector<Vcard> cards =
          parseVcards(std::string("BEGIN:VCARD\r\nVERSION:") + c.version + "\r\nFN:A\r\nTEL;TYPE=" + type +
                      ":" + c.tel + "\r\nEND:VCARD\r\n");
      ASSERT_EQ(cards.size(), 1u);
      const CardValues values = valuesFromVcard(cards[0]);
      EXPECT_EQ(type == std::string("fax") ? values.fax : values.telephone, c.number) << type;
      EXPECT_EQ(cardFromValues(values).reason.empty(), c.fits) << type;
    }
    if (c.version == std::string("4.0")) continue;  // a URI is a vCard's alone
    // The same number in Google's and Outlook's columns, and in our own, is held the same.
    const std::string quoted = csvField(c.tel);
    const std::string files[] = {
        "First Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\nA,Work," + quoted +
            ",Work Fax," + quoted + "\r\n",
        "First Name,Business Phone,Business Fax\r\nA," + quoted + "," + quoted + "\r\n",
        "Contact,Telephone,Fax\r\nA," + quoted + "," + quoted + "\r\n",
    };
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::vector<ImportRecord> records = MadeOf(file);
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].reason.empty(), c.fits) << records[0].reason;
      if (!c.fits) continue;
      for (const Field field : {Field::telNo, Field::faxNo})
        EXPECT_EQ(exportedText(records[0].card, field), c.number);
    }
  }
}

// A file that Windows programs begin with a byte-order mark reads as it does without one, whether
// read whole as the sync reads a file, a byte at a time, or by the import.
TEST(CardInterchange, ReadsAVcardFileThatBeginsWithAByteOrderMark) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> contacts;
  };
  const Case cases[] = {
      {"CRLF",
       "\xEF\xBB\xBF"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n",
       {"Ann Lee"}},
      {"LF, two cards",
       "\xEF\xBB\xBF"
       "begin:vcard\nFN:Ann\nEND:VCARD\nBEGIN:VCARD\nFN:Bo\nEND:VCARD\n",
       {"Ann", "Bo"}},
      {"a blank line first", "\xEF\xBB\xBF\r\nBEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n", {"Ann"}},
      {"no line end",
       "\xEF\xBB\xBF"
       "BEGIN:VCARD\nFN:Ann\nEND:VCARD",
       {"Ann"}},
  };
  const auto contacts = [](const std::vector<Vcard>& cards) {
    std::vector<std::string> names;
    for (const Vcard& card : cards)
      names.push_back(card.error.empty() ? valuesFromVcard(card).contact : card.error);
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(contacts(parseVcards(c.text)), c.contacts);
    VcardStream stream;
    for (const char byte : c.text) stream.feed(std::string_view(&byte, 1));
    stream.finish();
    std::vector<Vcard> streamed;
    for (Vcard card; stream.next(card);) streamed.push_back(std::move(card));
    EXPECT_EQ(contacts(streamed), c.contacts);
    const std::vector<ImportRecord> imported = MadeOf(c.text);
    ASSERT_EQ(imported.size(), c.contacts.size());
    for (std::size_t k = 0; k < imported.size(); ++k) ExpectMade(imported[k], {.contact = c.contacts[k]});
  }
  // Only the text's first bytes are a mark: one before a later line is part of that line.
  EXPECT_EQ(contacts(parseVcards("BEGIN:VCARD\r\nFN:Ann\r\n\xEF\xBB\xBF"
                                 "END:VCARD\r\n")),
            std::vector<std::string>{"the card has no END:VCARD"});
}

// The bytes of a text in UTF-16, with or without its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark) {
  std::string bytes;
  for (const char16_t unit : mark ? u"\uFEFF" + std::u16string(text) : std::u16string(text)) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// UTF-16 is read as UTF-8 is, little- or big-endian, told by its byte-order mark or without one by
// the NUL bytes of its first characters, in any pieces; a file that ends inside a character, or
// holds half a surrogate pair, is not UTF-16.
TEST(CardInterchange, ReadsUtf16WithOrWithoutAByteOrderMark) {
  const std::u16string csv =
      std::u16string(u"First Name,Last Name,Display Name,Work Phone,Organization\r\n") +
      u"Zo\u00eb,Lee,Zo\u00eb Lee,0113 1,Caf\u00e9 \u00a3\r\n";
  const std::u16string vcard =
      u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\u00eb Lee\r\nORG:Caf\u00e9 \u00a3\r\n"
      u"TEL;TYPE=work:0113 1\r\nEND:VCARD\r\n";
  const CardValues want = {.company = "Caf\u00e9 \u00a3", .contact = "Zo\u00eb Lee", .telephone = "0113 1"};
  for (const bool bigEndian : {false, true}) {
    for (const bool mark : {false, true}) {
      for (const std::u16string& text : {csv, vcard}) {
        const std::string bytes = Utf16(text, bigEndian, mark);
        SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " with mark " : " ") +
                     bytes.substr(0, 4));
        const ImportFile file = readImportFile(bytes);
        EXPECT_EQ(file.error, "");
        EXPECT_EQ(file.charset, bigEndian ? "UTF-16BE" : "UTF-16LE");
        ASSERT_EQ(file.records.size(), 1u);
        ExpectMade(file.records[0], want);
        // A byte at a time, each character split between two pieces.
        std::size_t at = 0;
        ImportReader reader([&](char* buffer, std::size_t) {
          if (at == bytes.size()) return std::size_t{0};
          *buffer = bytes[at++];
          return std::size_t{1};
        });
        const ImportRecord* record = reader.next();
        ASSERT_NE(record, nullptr) << reader.error();
        ExpectMade(*record, want);
      }
    }
  }
  EXPECT_EQ(readImportFile(Utf16(csv, false, true) + "x").error,
            "not UTF-16LE text: the file ends inside a character");
  EXPECT_EQ(readImportFile(Utf16(u"Company\r\n\xD800x\r\n", true, false)).error,
            "not UTF-16BE text: byte 19 is no character of it");
  EXPECT_EQ(readImportFile(Utf16(std::u16string_view(u"Company\r\nA\0B\r\n", 14), false, true)).error,
            "not text: a NUL character on line 2");
  // UTF-8 with a byte-order mark and a NUL as its second byte is no UTF-16.
  EXPECT_EQ(readImportFile(std::string("C\0mpany\r\n", 10)).error, "not text: a NUL byte at byte 2 (line 1)");
}

// An 8-bit vCard that is not UTF-8 and names no CHARSET is refused, saying where, as guessing its set
// would garble it; a set named for the file reads it, a quoted-printable value's bytes and a CSV
// too, whatever CHARSET or the Windows-1252 guess say.
TEST(CardInterchange, ReadsAnEightBitFileInTheCharacterSetNamed) {
  const std::string bat =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Iksi\xf1ski;Jan\r\nFN:Jan Iksi\xf1ski\r\nEND:VCARD\r\n";
  const std::string quoted =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Jan\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Iksi=F1ski\r\nEND:VCARD\r\n";
  const std::string named =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Jan\r\n"
      "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Iksi=F1ski\r\nEND:VCARD\r\n";
  const std::string csv = "Company,Notes\r\nIksi\xf1ski,x\r\n";
  struct Case {
    const std::string* text;
    const char* charset;
    CardValues want;
    const char* reason;
  };
  const Case cases[] = {
      {&bat,
       "",
       {},
       "byte 0xF1 on line 3 is not UTF-8 and no CHARSET names its character set "
       "(import --charset NAME reads the file in NAME)"},
      {&bat, "iso-8859-2", {.contact = "Jan Iksi\u0144ski"}, ""},
      {&bat, "windows-1252", {.contact = "Jan Iksi\u00f1ski"}, ""},
      {&quoted, "", {}, "byte 0xF1 on line 4 is not UTF-8"},
      {&quoted, "ISO-8859-2", {.contact = "Jan", .notes = "Iksi\u0144ski"}, ""},
      {&named, "", {.contact = "Jan", .notes = "Iksi\u00f1ski"}, ""},
      {&named, "ISO-8859-2", {.contact = "Jan", .notes = "Iksi\u0144ski"}, ""},
      {&csv, "", {.company = "Iksi\u00f1ski", .notes = "x"}, ""},
      {&csv, "iso-8859-2", {.company = "Iksi\u0144ski", .notes = "x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.text + c.charset);
    const ImportFile file = readImportFile(*c.text, c.charset);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.charset, *c.charset != '\0' ? c.charset : c.text == &csv ? "Windows-1252" : "");
    ASSERT_EQ(file.records.size(), 1u);
    if (*c.reason != '\0') {
      EXPECT_TRUE(file.records[0].reason.starts_with(c.reason)) << file.records[0].reason;
    } else {
      ExpectMade(file.records[0], c.want);
    }
  }
  // The sync reads a file as the import does, without --charset: it is set aside for its reason.
  ASSERT_EQ(parseVcards(bat).size(), 1u);
  EXPECT_TRUE(parseVcards(bat)[0].error.starts_with("byte 0xF1 on line 3")) << parseVcards(bat)[0].error;
  EXPECT_EQ(readImportFile("Company\r\n\x82\xa0\r\n", "SHIFT_JIS").records.size(), 1u);
  EXPECT_EQ(readImportFile("Company\r\n\x82\r\n", "SHIFT_JIS").error,
            "not SHIFT_JIS text: byte 10 is no character of it");
}

// A contact with something in it but only what a card cannot keep is refused by name; one with
// nothing beyond its version, UID or number is the card never typed into. A LABEL alone gives the
// address, a long name its given and family names, a long post code goes after the town or region.
TEST(CardInterchange, KeepsWhatACardCanAndRefusesAContactWithNothingItKeeps) {
  const auto vcard = [](const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
  };
  struct Case {
    const char* what;
    std::string text;
    CardValues want;
    const char* reason;
  };
  const Case cases[] = {
      {"e-mail only",
       vcard("FN:\r\nN:;;;;\r\nEMAIL:a@example.com\r\nEMAIL:b@example.com\r\n"),
       {},
       "holds nothing a card keeps: only EMAIL"},
      {"categories and a photo",
       vcard("CATEGORIES:VIP\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n"),
       {},
       "holds nothing a card keeps: only CATEGORIES and PHOTO"},
      {"never typed into", vcard("UID:1\r\nPRODID:x\r\nFN:\r\nN:;;;;\r\nREV:2026\r\n"), {}, ""},
      {"e-mail and a name", vcard("FN:Al\r\nEMAIL:a@example.com\r\n"), {.contact = "Al"}, ""},
      {"CSV e-mail only",
       "Number,Company,E-mail Address\r\n1,,a@example.com\r\n",
       {},
       "holds nothing a card keeps: only E-mail Address"},
      {"CSV never typed into", "Number,Company,Contact\r\n1,,\r\n", {}, ""},
      {"Google e-mail only",
       "First Name,E-mail 1 - Label,E-mail 1 - Value\r\n,* Work,a@example.com\r\n",
       {},
       "holds nothing a card keeps: only E-mail 1 - Value"},
      {"a LABEL only",
       vcard("FN:Al\r\nLABEL;TYPE=work:1 Mill Rd\\nUnit 4\\nLeeds LS2 7AA\r\n"),
       {.contact = "Al", .addressLines = {"1 Mill Rd", "Unit 4", "Leeds"}, .postCode = "LS2 7AA"},
       ""},
      {"a LABEL beside an empty ADR",
       vcard("FN:Al\r\nADR;TYPE=home:;;;;;;\r\nLABEL:9 Elm St\\nHull HU1 1AA\r\n"),
       {.contact = "Al", .addressLines = {"9 Elm St", "Hull"}, .postCode = "HU1 1AA"},
       ""},
      {"a 2.1 LABEL",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Al\r\nLABEL;WORK;ENCODING=QUOTED-PRINTABLE:9 Elm St=0D=0A"
       "Raleigh, NC 27613\r\nEND:VCARD\r\n",
       {.contact = "Al", .addressLines = {"9 Elm St", "Raleigh, NC"}, .postCode = "27613"},
       ""},
      {"a LABEL ending in its country",
       vcard("FN:Al\r\nLABEL:9 Elm St\\nUSA\r\n"),
       {.contact = "Al", .addressLines = {"9 Elm St", "USA"}},
       ""},
      {"an ADR beside a LABEL",
       vcard("FN:Al\r\nLABEL:Other\r\nADR:;;9 Elm St;Hull;;HU1;\r\n"),
       {.contact = "Al", .addressLines = {"9 Elm St", "Hull"}, .postCode = "HU1"},
       ""},
      {"a ZIP+4",
       vcard("FN:Al\r\nADR;TYPE=work:;;9 Elm St;Raleigh;NC;27613-3502;USA\r\n"),
       {.contact = "Al", .addressLines = {"9 Elm St", "Raleigh", "NC 27613-3502", "USA"}},
       ""},
      {"a ZIP+4 without a region",
       vcard("FN:Al\r\nADR;TYPE=work:;;9 Elm St;Raleigh;;27613-3502;\r\n"),
       {.contact = "Al", .addressLines = {"9 Elm St", "Raleigh 27613-3502"}},
       ""},
      {"a post code with no town",
       vcard("FN:Al\r\nADR:;;9 Elm St;;;27613-3502;\r\n"),
       {},
       "the post code is 10 characters long"},
      {"a CSV ZIP+4",
       "Company,Business City,Business State,Business Postal Code\r\nA,Raleigh,NC,27613-3502\r\n",
       {.company = "A", .addressLines = {"Raleigh", "NC 27613-3502"}},
       ""},
      {"a long name",
       vcard("N:Doe;John;Richter James;Mr.;Sr.\r\nFN:Mr. John Richter James Doe Sr.\r\n"),
       {.contact = "John Doe"},
       ""},
      {"a long name without N",
       vcard("FN:Mr. John Richter James Doe Sr.\r\n"),
       {},
       "the contact is 30 characters long"},
      {"a long name whose parts are long too",
       vcard("N:Doe-Richter-James;Johnathan;;;\r\nFN:Johnathan Doe-Richter-James\r\n"),
       {},
       "the contact is 27 characters long"},
      {"a long name in Google's parts",
       "First Name,Middle Name,Last Name,Organization Name\r\nJohn,Richter James Paul,Doe,A\r\n",
       {.company = "A", .contact = "John Doe"},
       ""},
      {"a long Display Name",
       "Display Name,First Name,Last Name,Work Phone\r\nMr. John Richter James Doe,John,Doe,1\r\n",
       {.contact = "John Doe", .telephone = "1"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ImportRecord> records = MadeOf(c.text);
    ASSERT_EQ(records.size(), 1u);
    if (*c.reason != '\0') {
      EXPECT_TRUE(records[0].reason.starts_with(c.reason)) << records[0].reason;
    } else {
      ExpectMade(records[0], c.want);
    }
  }
}

// A group is told by its KIND, or by the property Apple's programs give a 3.0 group, whatever
// the letter case and the blanks after it; an organisation or a person is a contact.
TEST(CardInterchange, TellsAGroupFromAContact) {
  struct Case {
    const char* lines;
    bool group;
  };
  const Case cases[] = {
      {"VERSION:4.0\r\nKIND:group\r\nMEMBER:urn:uuid:1\r\n", true},
      {"VERSION:4.0\r\nkind:Group  \r\n", true},
      {"VERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:1\r\n", true},
      {"VERSION:3.0\r\nx-addressbookserver-kind:GROUP\r\n", true},
      {"VERSION:4.0\r\nKIND:individual\r\n", false},
      {"VERSION:4.0\r\nKIND:org\r\n", false},
      {"VERSION:4.0\r\nKIND:groups\r\n", false},
      {"VERSION:3.0\r\nNOTE:group\r\nCATEGORIES:group\r\n", false},
      {"VERSION:3.0\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::vector<Vcard> cards =
        parseVcards(std::string("BEGIN:VCARD\r\n") + c.lines + "FN:Sales\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(isGroupVcard(cards[0]), c.group);
  }
}

TEST(CardInterchange, TellsAFileItCannotRead) {
  // An empty card file's vCard export, with or without its byte-order mark, holds no record.
  for (const char* empty : {"", "\xEF\xBB\xBF", " \r\n\t\n"}) {
    SCOPED_TRACE(empty);
    const ImportFile file = readImportFile(empty);
    EXPECT_EQ(file.error, "");
    EXPECT_TRUE(file.records.empty());
  }
  EXPECT_NE(readImportFile("Colour,Size\r\nred,9\r\n").error, "");
  const ImportFile open = readImportFile("Company\r\nA\r\n\"B\r\n");
  ASSERT_EQ(open.records.size(), 2u);
  EXPECT_NE(open.records[1].reason, "");
  EXPECT_EQ(readImportFile("  \r\nbegin:vcard\r\nFN:x\r\nEND:VCARD").format, std::string("vCard"));
}

}  // namespace
}  // namespace tf
