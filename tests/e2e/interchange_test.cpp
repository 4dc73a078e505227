// export and import through the real binary, as a user runs them: round trips, other programs'
// files, refusals, the lock, the output file and a full disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

// Returns bare file names, sorted because directory_iterator gives them in no set order. The tests
// compare the result with a literal list, which must itself be in sorted order; a temporary file
// left behind by a command shows up as an extra entry.
std::vector<fs::path> Entries(const fs::path& directory) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(directory)) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Cards the screen can make: blanks typed, fill followed by blanks, a year with "_" in it, empty
// fields and lines, quotes and separators of every format; and é and £ in code page 437.
std::vector<CardFields> HardCards() {
  // Number and order matter to the tests: the round trip expects exactly 10 cards, and the CSV
  // test takes the cards at index 3 (the quotes and separators) and index 5 (the accented
  // letters). Several texts fill their field to the end: "ACME" with 20 fills and 6 blanks makes
  // the 30 characters of a company, and 63 is the length used for full notes. Add new cards at the
  // end and raise the count in the round trip's summary.
  return {
      {},
      {.company = "ACME" + std::string(20, '_') + "      ",
       .contact = "ACME",
       .lastPhoned = {"01", "06", "7_"}},
      {.company = "  blanks typed  ", .notes = std::string(63, ' ')},
      {.company = "Say \"hi\", a;b\\c",
       .address = {"", "2, The Row", "", "Leeds;", ""},
       .postCode = "LS1 1AA"},
      {.contact = "Jo Smith",
       .telNo = "0113 496 0000",
       .faxNo = "0113.496 1",
       .phoneBack = {"31", "12", "99"}},
      {.company = "Caf\x82 \x9c", .contact = "Zo\x89", .phoneBack = {"", "04", "7 "}},
      {.company = std::string(30, 'W'), .notes = std::string(63, 'N')},
      {.address = {"", "", "", "", "last line only"}, .lastPhoned = {"29", "02", "93"}},
      {.company = "Caf\x82 \x9c", .contact = "Zo\x89", .phoneBack = {"", "04", "7 "}},  // twice, kept twice
      {.telNo = "tel:0113 496", .faxNo = "TEL:1;ext=2"},  // a URI's scheme typed as text
  };
}

// Export and import must be exact inverses: fill characters, typed blanks and half-filled dates
// have to survive the trip, so the check is on the bytes of tfc1 and not on the texts a user would
// see.
TEST(Interchange, ExportThenImportGivesBackTheCardFileByteForByte) {
  TempDir source;
  const std::string cards = EncodeCardFile(HardCards());
  WriteCardFile(source.path(), cards);
  // Both vCard versions and the CSV go through the same steps, some with a byte-order mark in
  // front, which the import must pass over without taking it for part of the first record.
  const std::vector<std::vector<std::string>> exports = {{"export"},
                                                         {"export", "--bom"},
                                                         {"export", "--format", "vcard"},
                                                         {"export", "--format", "vcard3", "--bom"}};
  for (const auto& arguments : exports) {
    SCOPED_TRACE(arguments.back());
    const PlainRun exported = RunCommand(source.path(), arguments);
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    // A fresh directory for each format, so that the new cards are numbered from 1 and none of
    // them is found already on file.
    TempDir target;
    // The name says nothing of the format: CSV and vCard alike are written to cards.txt, so the
    // import has to tell them apart by their contents.
    WriteText(target.path() / "cards.txt", exported.out);
    const PlainRun imported = RunCommand(target.path(), {"import", "cards.txt"});
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    // Two of the ten cards are the same, yet the count is 10 added and 0 already on file: a card
    // is compared with those on file before the import, not with the others of the same input.
    EXPECT_EQ(imported.out, "cards.txt: 10 cards added as cards 1 to 10, 0 already on file, 0 refused\n");
    EXPECT_EQ(ReadFile(target.path() / "tfc1"), cards) << exported.out;
    // The same export once more through standard input, where there is not even a file name; the
    // result must be the same bytes.
    TempDir piped;
    const PlainRun fromInput = RunCommand(piped.path(), {"import", "-"}, {.input = exported.out});
    EXPECT_EQ(fromInput.exitStatus, 0) << fromInput.err;
    EXPECT_EQ(ReadFile(piped.path() / "tfc1"), cards);
  }
}

TEST(Interchange, CsvIsTheDefaultWithItsHeaderAndCrlf) {
  TempDir directory;
  // Card 3 has the characters that need quoting, card 5 the letters outside ASCII and a date with
  // gaps. In the new file they become cards 1 and 2.
  WriteCardFile(directory.path(), EncodeCardFile({HardCards()[3], HardCards()[5]}));
  const PlainRun run = RunCommand(directory.path(), {"export"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The whole output is compared, so column order, quoting and line ends are all fixed here. A
  // field is quoted for a comma or a quote in it, and its quotes are doubled; "Leeds;" stays bare,
  // since the semicolon is no separator here. Empty address lines keep their columns. Bytes 0x82,
  // 0x9C and 0x89 come out as UTF-8 é, £ and ë. The phone-back date with an empty day and the year
  // "7 " becomes "__/04/7 ", its blank kept.
  EXPECT_EQ(
      run.out,
      "Number,Company,Contact,Address 1,Address 2,Address 3,Address 4,Address 5,Post Code,Telephone,Fax,"
      "Last Phoned,Phone Back,Notes\r\n"
      "1,\"Say \"\"hi\"\", a;b\\c\",,,\"2, The Row\",,Leeds;,,LS1 1AA,,,,,\r\n"
      "2,Caf\u00e9 \u00a3,Zo\u00eb,,,,,,,,,,__/04/7 ,\r\n");
}

// Files as Google Contacts, Outlook, abook and phones write them, each with what its cards must
// hold.
struct Foreign {
  // Used as the file's name on disk, as the import's argument and as the trace text, so the
  // summary must begin with the same name.
  const char* name;
  // A std::string and not a C string, because the UTF-16 contents have zero bytes in them, at
  // which a C string would end.
  std::string content;
  // Without the header row, which the test cuts off before it compares.
  const char* csvLines;  // the cards, exported again
  const char* summary;   // what the import says
};

// A text of ASCII and Latin-1 letters in UTF-16, big- or little-endian, without a byte-order mark.
std::string Utf16(std::string_view utf8, bool bigEndian) {
  // Built byte by byte, two for each character. The high byte is written as zero throughout, which
  // is right just for characters up to U+00FF; the input must therefore hold nothing beyond
  // Latin-1 and no cut-off UTF-8 sequence.
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    auto c = static_cast<unsigned char>(utf8[at]);
    // Joins a two-byte UTF-8 sequence into one code and steps over its second byte. For é, bytes
    // C3 A9: C3 & 1F is 3, shifted left by 6 gives C0, and A9 & 3F is 29, together E9.
    if (c >= 0x80)
      c = static_cast<unsigned char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++at]) & 0x3F));
    // The braces make a string of exactly these two characters, the zero byte included. For "A"
    // that is 00 41 in big-endian order and 41 00 in little-endian.
    bytes += bigEndian ? std::string{'\0', static_cast<char>(c)} : std::string{static_cast<char>(c), '\0'};
  }
  return bytes;
}
std::string Utf16Be(std::string_view utf8) { return Utf16(utf8, true); }
std::string Utf16Le(std::string_view utf8) { return Utf16(utf8, false); }

// Each entry gives a file's name, its contents, the card lines expected from a later export, and
// the exact text the import prints. To add a program's file, add an entry: the test loops over
// whatever is here. Whatever a card has no room for must be counted in the "left out" line, so a
// change in which number is preferred alters both the card line and that count.
std::vector<Foreign> ForeignFiles() {
  // In the first entry the "Work Fax" label sends 0113 1 to the fax field, and "07700 900 :::
  // 07700 901" is two numbers in one cell: the first becomes the telephone number, the second is
  // counted as "1 other number". The street's two lines become two address lines, the formatted
  // address is not used beside them, and the line break in the notes turns into a blank. In
  // outlook.vcf, =0D=0A splits the street in the same way, while a "=" at the end of a line joins
  // "DD1 " and "1AA".
  return {
      {"google.csv",
       "First Name,Middle Name,Last Name,Phonetic First Name,Nickname,Organization Name,Organization Title,"
       "Birthday,Notes,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,"
       "Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,Address 1 - City,"
       "Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
       "Address 1 - Extended Address\r\n"
       "Ann,,Lee,,,Lee & Co,Owner,,\"Call after 10,\nnot Fridays\",* Work,ann@example.com,Work Fax,0113 1,"
       "Mobile,07700 900 ::: 07700 901,Work,\"1 Mill Rd\nLeeds\",\"1 Mill Rd\nUnit 4\",Leeds,,W Yorks,"
       "LS2 7AA,UK,\r\n",
       "1,Lee & Co,Ann Lee,1 Mill Rd,Unit 4,Leeds,W Yorks,UK,LS2 7AA,07700 900,0113 1,,,"
       "\"Call after 10, not Fridays\"\r\n",
       "google.csv: 1 card added as card 1, 0 already on file, 0 refused\n"
       "google.csv: left out: 1 e-mail address, 1 other number; a card holds none of them, and `sync` keeps "
       "them in their files\n"},
      {"outlook.csv",
       "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\",\"Department\","
       "\"Job Title\",\"Business Street\",\"Business Street 2\",\"Business Street 3\",\"Business City\","
       "\"Business State\",\"Business Postal Code\",\"Business Country/Region\",\"Home Street\","
       "\"Business Fax\",\"Business Phone\",\"Business Phone 2\",\"Home Phone\",\"Mobile Phone\","
       "\"E-mail Address\",\"Notes\"\r\n"
       "\"\",\"Ian\",\"\",\"Hart\",\"\",\"Hart Ltd\",\"Sales\",\"\",\"5 Quay St\",\"\",\"\",\"York\",\"\","
       "\"YO1 7HH\",\"United Kingdom\",\"\",\"01904 2\",\"01904 1\",\"\",\"\",\"\",\"ian@example.com\","
       "\"\"\"Best\"\" customer\"\r\n",
       "1,Hart Ltd,Ian Hart,5 Quay St,York,United Kingdom,,,YO1 7HH,01904 1,01904 2,,,\"\"\"Best\"\" "
       "customer\"\r\n",
       "outlook.csv: 1 card added as card 1, 0 already on file, 0 refused\n"
       "outlook.csv: left out: 1 e-mail address; a card holds none of them, and `sync` keeps them in their "
       "files\n"},
      {"abook.vcf",
       "BEGIN:VCARD\nFN:Bob Ray\nEMAIL;INTERNET:bob@example.org\nADR:;;12 Elm St;Hull;;HU1 1AA;\n"
       "TEL;HOME:01482 1\nTEL;WORK:01482 2\nTEL;FAX:01482 3\nNOTE:met at the fair\nEND:VCARD\n",
       "1,,Bob Ray,12 Elm St,Hull,,,,HU1 1AA,01482 2,01482 3,,,met at the fair\r\n",
       "abook.vcf: 1 card added as card 1, 0 already on file, 0 refused\n"
       "abook.vcf: left out: 1 e-mail address, 1 other number; a card holds none of them, and `sync` keeps "
       "them in their files\n"},
      {"outlook.vcf",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nFN:Tay Foods\r\nORG:Tay Foods;Sales\r\n"
       "TEL;WORK;VOICE:01382 1\r\nTEL;CELL;VOICE:07700 3\r\nTEL;WORK;FAX:01382 2\r\n"
       "ADR;WORK;PREF;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:;;Unit 3=0D=0ADock St, East;Dundee;;DD1 "
       "=\r\n"
       "1AA;Scotland\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=utf-8:Caf=C3=A9 =C2=A35\r\n"
       "EMAIL;PREF;INTERNET:tay@example.com\r\nREV:20260101T120000Z\r\nEND:VCARD\r\n",
       "1,Tay Foods,,Unit 3,\"Dock St, East\",Dundee,Scotland,,DD1 1AA,01382 1,01382 2,,,Caf\u00e9 "
       "\u00a35\r\n",
       "outlook.vcf: 1 card added as card 1, 0 already on file, 0 refused\n"
       "outlook.vcf: left out: 1 e-mail address, 1 other number; a card holds none of them, and `sync` keeps "
       "them in their files\n"},
      // A phone's 4.0 number as a URI with an extension, and the work number preferred to the mobile.
      {"phone.vcf",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ed Fry\r\nTEL;VALUE=uri;TYPE=cell:tel:+44-7700-900123\r\n"
       "TEL;VALUE=uri;TYPE=\"voice,work\":tel:01632-960123;ext=42\r\nEND:VCARD\r\n",
       "1,,Ed Fry,,,,,,,01632960123 x42,,,,\r\n",
       "phone.vcf: 1 card added as card 1, 0 already on file, 0 refused\n"
       "phone.vcf: left out: 1 other number; a card holds none of them, and `sync` keeps them in their "
       "files\n"},
      // Outlook's desktop export in the Windows code page.
      {"outlook-1252.csv",
       "\"First Name\",\"Last Name\",\"Company\",\"Business Phone\"\r\n"
       "\"Jos\xe9\",\"M\xfcller\",\"Caf\xe9 \xa3\",\"0113 1\"\r\n",
       "1,Caf\u00e9 \u00a3,Jos\u00e9 M\u00fcller,,,,,,,0113 1,,,,\r\n",
       "outlook-1252.csv: 1 card added as card 1, 0 already on file, 0 refused; read as Windows-1252\n"},
      // A spreadsheet's CSV with semicolons between its fields.
      {"semicolons.csv", "Company;Contact;Telephone\r\nAcme;Jo Smith;0113 1\r\n",
       "1,Acme,Jo Smith,,,,,,,0113 1,,,,\r\n",
       "semicolons.csv: 1 card added as card 1, 0 already on file, 0 refused\n"},
      // The vCard export of an empty card file makes an empty card file.
      {"empty.vcf", "", "", "empty.vcf: 0 cards added, 0 already on file, 0 refused\n"},
      // Two files joined by cat, the first without a line break at its end.
      {"joined.vcf",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Al\r\nEND:VCARDBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\n"
       "END:VCARDBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nEND:VCARD",
       "1,,Al,,,,,,,,,,,\r\n2,,Bo,,,,,,,,,,,\r\n3,,Cy,,,,,,,,,,,\r\n",
       "joined.vcf: 3 cards added as cards 1 to 3, 0 already on file, 0 refused\n"},
      // Google's older layout: the whole name, and phones typed in "- Type".
      {"google-old.csv",
       "Name,Given Name,Family Name,Organization 1 - Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
       "Phone 2 - Value\r\nDr Ann Lee,Ann,Lee,Lee & Co,Mobile,07700 1,Work,0113 2\r\n",
       "1,Lee & Co,Dr Ann Lee,,,,,,,0113 2,,,,\r\n",
       "google-old.csv: 1 card added as card 1, 0 already on file, 0 refused\n"
       "google-old.csv: left out: 1 other number; a card holds none of them, and `sync` keeps them in their "
       "files\n"},
      // Outlook without a business phone: the mobile before the home number.
      {"outlook-mobile.csv",
       "\"First Name\",\"Last Name\",\"Company\",\"Home Phone\",\"Mobile Phone\"\r\n"
       "\"Ian\",\"Hart\",\"Hart Ltd\",\"01904 3\",\"07700 4\"\r\n",
       "1,Hart Ltd,Ian Hart,,,,,,,07700 4,,,,\r\n",
       "outlook-mobile.csv: 1 card added as card 1, 0 already on file, 0 refused\n"
       "outlook-mobile.csv: left out: 1 other number; a card holds none of them, and `sync` keeps them in "
       "their files\n"},
      // Thunderbird's own sample: a company with a work phone and its work address.
      {"thunderbird.csv",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
       "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
       "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
       "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
       "Custom 2,Custom 3,Custom 4,Notes\r\n"
       ",,,,sales@example.com,,,+1 919 555 0100,,+1 919 555 0199,,,,,,,,,100 Main St,Suite 4,Raleigh,NC,"
       "27613-3502,USA,,,Example Inc,,,1970,4,1,,,,,\r\n",
       "1,Example Inc,,100 Main St,Suite 4,Raleigh,NC 27613-3502,USA,,+1 919 555 0100,+1 919 555 0199,,,\r\n",
       "thunderbird.csv: 1 card added as card 1, 0 already on file, 0 refused\n"
       "thunderbird.csv: left out: 1 e-mail address, 1 birthday; a card holds none of them, and `sync` keeps "
       "them in their files\n"},
      // LinkedIn's Connections.csv begins with notes and an empty line.
      {"Connections.csv",
       "Notes:\r\n\"When exporting your connection data, you may notice that some of the email addresses are "
       "missing.\"\r\n\r\nFirst Name,Last Name,URL,Email Address,Company,Position,Connected On\r\n"
       "John,Doe,https://www.linkedin.com/in/johndoe,,Acme Corp,Engineer,01 Jan 2023\r\n",
       "1,Acme Corp,John Doe,,,,,,,,,,,\r\n",
       "Connections.csv: 1 card added as card 1, 0 already on file, 0 refused; 3 lines before the header "
       "row passed over\n"},
      // An Apple-style vCard in big-endian UTF-16 without a byte-order mark, with a long N and an
      // address only as a LABEL; a Thunderbird CSV in little-endian UTF-16 with its mark.
      {"apple.vcf",
       Utf16Be("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;Richter James;Mr.;Sr.\r\n"
               "FN:Mr. John Richter James Doe Sr.\r\nORG:Caf\u00e9 Doe\r\n"
               "LABEL;TYPE=WORK:1 Mill Rd\\nLeeds LS2 7AA\r\nEND:VCARD\r\n"),
       "1,Caf\u00e9 Doe,John Doe,1 Mill Rd,Leeds,,,,LS2 7AA,,,,,\r\n",
       "apple.vcf: 1 card added as card 1, 0 already on file, 0 refused; read as UTF-16BE\n"},
      {"thunderbird-16.csv",
       std::string("\xFF\xFE") +
           Utf16Le("Display Name,Work Phone,Organization\r\nZo\u00eb Lee,0113 1,ACME\r\n"),
       "1,ACME,Zo\u00eb Lee,,,,,,,0113 1,,,,\r\n",
       "thunderbird-16.csv: 1 card added as card 1, 0 already on file, 0 refused; read as UTF-16LE\n"},
  };
}

// Imports each file into an empty directory and checks it twice: by the summary, and by exporting
// the cards again as CSV, which shows the field each value landed in.
TEST(Interchange, ImportsGoogleAndOutlookCsvAndTheVcardsOfAbookAndOutlook) {
  for (const Foreign& file : ForeignFiles()) {
    SCOPED_TRACE(file.name);
    TempDir directory;
    WriteText(directory.path() / file.name, file.content);
    const PlainRun imported = RunCommand(directory.path(), {"import", file.name});
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    EXPECT_EQ(imported.out, file.summary);
    // Holds for empty.vcf too: an import of no cards still creates the card file.
    EXPECT_TRUE(fs::exists(directory.path() / "tfc1"));
    const PlainRun exported = RunCommand(directory.path(), {"export"});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    // The first CRLF ends the header row, and the 2 steps over it. For empty.vcf nothing is left
    // after the header, which matches its empty csvLines.
    EXPECT_EQ(exported.out.substr(exported.out.find("\r\n") + 2), file.csvLines);
  }
}

// The cards of a vCard export, each in a file of its own named by the UID it is given after its
// VERSION line, as a folder of an address book holds them.
void WriteVcardFolder(const fs::path& folder, const std::string& exported) {
  // The folder must not exist with cards of an earlier export in it; the caller removes it first.
  fs::create_directory(folder);
  int k = 0;
  // Looks for the next BEGIN:VCARD from one character past the last one found, and ends when there
  // is no further card.
  for (std::size_t start = exported.find("BEGIN:VCARD"); start != std::string::npos;
       start = exported.find("BEGIN:VCARD", start + 1)) {
    // "END:VCARD" and its CRLF are 11 characters, so the piece runs from BEGIN to the end of that
    // line, line break included. It relies on the export ending its lines with CRLF.
    std::string card = exported.substr(start, exported.find("END:VCARD\r\n", start) + 11 - start);
    // Counts from 1 in export order, so card-1 is the first card of the file. The test builds the
    // same names to ask khard for a card by its UID.
    const std::string uid = "card-" + std::to_string(++k);
    // Finds the end of the VERSION line and inserts just after it, since vCard 4.0 wants VERSION
    // directly behind BEGIN.
    card.insert(card.find("\r\n", card.find("VERSION:")) + 2, "UID:" + uid + "\r\n");
    WriteText(folder / (uid + ".vcf"), card);
  }
}

// khard over a folder of our vCards: each card is listed with its voice number (not its fax),
// shown with every field, and edited (which khard refuses for a card with neither a name nor an
// organisation).
TEST(Interchange, KhardListsShowsAndEditsEveryExportedCard) {
  // A missing khard fails the test instead of skipping it, so that the check cannot drop out
  // unnoticed.
  ASSERT_TRUE(Installed("khard")) << "khard is missing: ./test installs it (apt-get install khard)";
  TempDir directory;
  // One card with all its kinds of field filled, one with a contact and no company, one with a
  // company and no contact. The last two check that either name alone is enough for khard to
  // accept the edit.
  WriteCardFile(directory.path(), EncodeCardFile({{.company = "Acme Ltd",
                                                   .address = {"1 High St", "Leeds"},
                                                   .postCode = "LS1 1AA",
                                                   .contact = "Jo Smith",
                                                   .telNo = "0113 496 0000",
                                                   .faxNo = "0113 496 0001",
                                                   .lastPhoned = {"01", "06", "92"},
                                                   .phoneBack = {"02", "07", "93"},
                                                   .notes = "call Jo"},
                                                  {.contact = "Al Bee", .telNo = "0113 2"},
                                                  {.company = "Bolt & Co", .faxNo = "0113 3"}}));
  // Stands in for a person at an editor: khard calls it with the name of a text file, and sed
  // rewrites the line that begins with "Note:". The test expects this to work on the cards without
  // notes as well.
  WriteText(directory.path() / "editor", "#!/bin/sh\nsed -i 's/^Note:.*/Note: edited/' \"$1\"\n");
  // Gives the script execute permission, which khard needs in order to start it.
  fs::permissions(directory.path() / "editor", fs::perms::owner_all);
  // Paths are absolute, built from the temporary directory, so the user's own address books stay
  // out of it. The names under private_objects let khard show the two date properties that the
  // expectations below look for. The merge editor is /bin/false, so a merge would fail instead of
  // waiting for someone.
  WriteText(directory.path() / "khard.conf",
            "[addressbooks]\n[[cards]]\npath = " + (directory.path() / "cards").string() +
                "/\n[general]\neditor = " + (directory.path() / "editor").string() +
                "\nmerge_editor = /bin/false\n[vcard]\n"
                "private_objects = TELEFILER-LAST-PHONED, TELEFILER-PHONE-BACK\n");
  // Entry k belongs to the card with UID card-(k+1), so the order must follow the cards written
  // above. The texts are pieces to be found somewhere in what khard shows, not whole lines.
  const std::vector<std::vector<const char*>> shown = {
      {"Full name: Jo Smith", "Organisation: Acme Ltd", "1 High St", "Leeds", "LS1 1AA", "voice, pref",
       ": 0113 496 0000", "fax: 0113 496 0001", "TELEFILER-LAST-PHONED: 01/06/92",
       "TELEFILER-PHONE-BACK: 02/07/93", "Note: call Jo"},
      {"Full name: Al Bee", ": 0113 2"},
      {"Organisation: Bolt & Co", "fax: 0113 3"}};
  for (const char* format : {"vcard", "vcard3"}) {
    SCOPED_TRACE(format);
    // Clears the cards of the previous format, whose notes have been edited by now; left in place
    // they would also make two sets of cards in one folder.
    fs::remove_all(directory.path() / "cards");
    const PlainRun exported = RunCommand(directory.path(), {"export", "--format", format});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
    WriteVcardFolder(directory.path() / "cards", exported.out);
    const Shell listed = Sh(directory.path(), "khard -c khard.conf list");
    EXPECT_EQ(listed.status, 0) << listed.output;
    const std::size_t jo = listed.output.find("Jo Smith");
    ASSERT_NE(jo, std::string::npos) << listed.output;
    // Cuts out the rest of the line from the name on, so that the number is looked for in this
    // card's row and not in another's.
    const std::string row = listed.output.substr(jo, listed.output.find('\n', jo) - jo);
    EXPECT_NE(row.find("0113 496 0000"), std::string::npos) << listed.output;
    // The list has room for a preferred number, and it must be the voice number: the fax number
    // may not appear in the row.
    EXPECT_EQ(row.find("0113 496 0001"), std::string::npos) << listed.output;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const std::string uid = "card-" + std::to_string(k + 1);
      SCOPED_TRACE(uid);
      // Input comes from /dev/null, so a question from khard meets the end of input and cannot
      // hang the test.
      const Shell show = Sh(directory.path(), "khard -c khard.conf show -u " + uid + " </dev/null");
      EXPECT_EQ(show.status, 0) << show.output;
      for (const char* text : shown[k])
        EXPECT_NE(show.output.find(text), std::string::npos) << text << show.output;
      // Must come after the check of what is shown: the edit replaces "call Jo", which that check
      // looks for.
      const Shell edit = Sh(directory.path(), "khard -c khard.conf edit -u " + uid + " </dev/null");
      EXPECT_EQ(edit.status, 0) << edit.output;
      EXPECT_NE(edit.output.find("Modification successful"), std::string::npos) << edit.output;
      // Reads the file on disk, so the edit is known to be saved and not just reported as done.
      EXPECT_NE(ReadFile(directory.path() / "cards" / (uid + ".vcf")).find("NOTE:edited"), std::string::npos);
    }
  }
}

// Five records, counted without the header row: 2 is bad because April has no 31st, and 4 because
// its company has 44 characters. Record 3, "TOO LONG", is a good one in spite of its text.
const char* kOneBad =
    "Company,Phone Back\r\nGOOD ONE,\r\nBAD DAY,31/04/92\r\nTOO LONG,\r\n"
    "THIS COMPANY NAME IS FAR TOO LONG FOR A CARD,\r\nGOOD TWO,01/02/03\r\n";

// Three runs on one input in one directory. The first two must write nothing, or the last could
// not number its cards 1 to 3.
TEST(Interchange, OneRefusedRecordWritesNothingUnlessSkipBad) {
  TempDir directory;
  WriteText(directory.path() / "in.csv", kOneBad);
  const PlainRun refused = RunCommand(directory.path(), {"import", "in.csv"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  // Together with the next check this shows that reading goes on past the first bad record: a
  // single run names record 2 and record 4.
  EXPECT_NE(refused.err.find("in.csv: record 2 refused: the phone-back date 31/04/92"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("in.csv: record 4 refused: the company is 44 characters long"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(directory.path() / "tfc1"));

  // The trial run counts good and bad records on standard output and still ends with status 1, so
  // a script can tell that a plain import would be refused.
  const PlainRun check = RunCommand(directory.path(), {"import", "--check", "in.csv"});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_EQ(check.out, "in.csv: 3 cards to add, 0 already on file, 2 refused\n");
  EXPECT_FALSE(fs::exists(directory.path() / "tfc1"));

  const PlainRun skipping = RunCommand(directory.path(), {"import", "--skip-bad", "in.csv"});
  EXPECT_EQ(skipping.exitStatus, 0) << skipping.err;
  EXPECT_EQ(skipping.out, "in.csv: 3 cards added as cards 1 to 3, 0 already on file, 2 refused\n");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"),
            EncodeCardFile({{.company = "GOOD ONE"},
                            {.company = "TOO LONG"},
                            {.company = "GOOD TWO", .phoneBack = {"01", "02", "03"}}}));
}

TEST(Interchange, CardsAlreadyOnFileAreSkippedWithANote) {
  TempDir directory;
  // OLD is card 1 and KEEP card 2; the notes below name cards by these numbers.
  WriteCardFile(directory.path(), EncodeCardFile({{.company = "OLD"}, {.company = "KEEP"}}));
  // Record 2 matches card 2 and is left out. NEW stands twice and comes in twice, as cards 3 and
  // 4, because neither was on file beforehand.
  WriteText(directory.path() / "in.csv", "Company\r\nNEW\r\nKEEP\r\nNEW\r\n");
  // Run before the real import to show that it changes nothing: had it added the cards, the import
  // that follows would find both NEW records on file.
  const PlainRun check = RunCommand(directory.path(), {"import", "--check", "in.csv"});
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_EQ(check.out, "in.csv: 2 cards to add, 1 already on file, 0 refused\n");
  const PlainRun run = RunCommand(directory.path(), {"import", "in.csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Notes about single records go to standard error, the summary to standard output, and a skipped
  // duplicate is no failure.
  EXPECT_EQ(run.err, "telefiler: in.csv: record 2 is already on file as card 2\n");
  EXPECT_EQ(run.out, "in.csv: 2 cards added as cards 3 to 4, 1 already on file, 0 refused\n");
  EXPECT_EQ(
      ReadFile(directory.path() / "tfc1"),
      EncodeCardFile({{.company = "OLD"}, {.company = "KEEP"}, {.company = "NEW"}, {.company = "NEW"}}));

  // Refused as a whole: the notes, in record order, say nothing was done before the last line.
  const std::string before = ReadFile(directory.path() / "tfc1");
  // Record 1 is on file as card 2, record 2 has an impossible date and record 3 is on file as card
  // 1, so a note of each kind stands on both sides of the refusal.
  WriteText(directory.path() / "bad.csv", "Company,Phone Back\r\nKEEP,\r\nBAD,31/04/92\r\nOLD,\r\n");
  const PlainRun refused = RunCommand(directory.path(), {"import", "bad.csv"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  const std::vector<std::string> lines = {
      "telefiler: bad.csv: record 1 is already on file as card 2",
      "telefiler: bad.csv: record 2 refused: ",
      "telefiler: bad.csv: record 3 is already on file as card 1",
      "telefiler: bad.csv: nothing imported: 1 record refused (--skip-bad imports the others)",
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Each search starts where the last text was found, so the loop passes only if the lines come
    // in this order.
    at = refused.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << refused.err;
  }
  // Four line breaks for the four texts above: nothing more may be printed.
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 4) << refused.err;
  EXPECT_EQ(refused.err.find("skipped"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), before);
}

TEST(Interchange, ImportIsRefusedWhileTheScreenHoldsTheCardFileAndExportStillWorks) {
  TempDir directory;
  const std::string cards = EncodeCardFile({{.company = "HELD"}});
  WriteCardFile(directory.path(), cards);
  WriteText(directory.path() / "in.csv", "Company\r\nNEW\r\n");
  // The running screen is what keeps the card file in use. Waiting for its menu makes sure that it
  // has taken the file before the first command runs.
  PtySession screen({.directory = directory.path()});
  ASSERT_FALSE(WaitForMainMenu(screen).empty()) << screen.screenDump();

  // A trial run is refused as well, although it would write nothing. With --wait 0 the command
  // must report at once, so the test does not sit out a wait for a screen that stays open.
  for (const char* check : {"--check", "--skip-bad"}) {
    const PlainRun run = RunCommand(directory.path(), {"import", "--wait", "0", check, "in.csv"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(
        run.err,
        "telefiler import: tfc1 is in use by the screen or another command; see 'telefiler import --help'\n");
  }
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), cards);
  // Export has to read the cards while the screen is up, so it must not depend on having the card
  // file to itself.
  const PlainRun exported = RunCommand(directory.path(), {"export", "--format", "vcard3"});
  EXPECT_EQ(exported.exitStatus, 0) << exported.err;
  EXPECT_NE(exported.out.find("ORG:HELD\r\n"), std::string::npos);

  // The refused commands must not have disturbed the screen either: it still runs, and Esc at its
  // menu ends it with status 0.
  ASSERT_TRUE(screen.running());
  screen.send("\x1b");
  EXPECT_EQ(screen.waitForExit(), 0);
}

TEST(Interchange, OutputFileIsReplacedWholeAndKeepsItsPermissions) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile({{.company = "ONE"}}));
  const fs::path out = directory.path() / "cards.vcf";
  // An existing output with contents and a mode of its own. If the export puts a new file in its
  // place, the old permissions must be carried over, or the check for 0640 fails.
  WriteText(out, "old contents");
  ::chmod(out.c_str(), 0640);
  const PlainRun run = RunCommand(directory.path(), {"export", "--format", "vcard", "--output", "cards.vcf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // 13 characters for "BEGIN:VCARD" with its CRLF and 12 for "VERSION:4.0" with its CR make 25.
  // They show that the old contents are gone and that "vcard" means version 4.0.
  EXPECT_EQ(ReadFile(out).substr(0, 25), "BEGIN:VCARD\r\nVERSION:4.0\r");
  struct stat status {};
  ASSERT_EQ(::stat(out.c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"cards.vcf", "tfc1"}));

  // An output that cannot be created is a failure of the run, status 1, and names the file; the
  // unknown format below is a mistake in the command line, status 2, and points to --help.
  const PlainRun nowhere = RunCommand(directory.path(), {"export", "--output", "no/such/dir/cards.csv"});
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_NE(nowhere.err.find("cards.csv"), std::string::npos) << nowhere.err;
  const PlainRun format = RunCommand(directory.path(), {"export", "--format", "xml"});
  EXPECT_EQ(format.exitStatus, 2);
  EXPECT_NE(format.err.find("--help"), std::string::npos);
}

TEST(Interchange, AFullDiskLeavesTheCardFileAndTheOutputAsTheyWere) {
  TempDir directory;
  const std::string cards = EncodeCardFile({{.company = "ONE"}, {.company = "TWO"}});
  WriteCardFile(directory.path(), cards);
  std::string many = "Company\r\n";
  for (int i = 0; i < 20; ++i) many += "NEW " + std::to_string(i) + "\r\n";
  WriteText(directory.path() / "in.csv", many);
  // A limit on file size takes the place of a full disk. Two old cards and 20 new ones need 22
  // records, so a limit of 5 lets the writing begin and stops it partway.
  CommandOptions small;
  small.fileSizeLimit = 5 * kRecordSize;
  const PlainRun run = RunCommand(directory.path(), {"import", "in.csv"}, small);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "telefiler: tfc1: adding cards: Disk full\n");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), cards);

  // The CSV header row alone is 127 bytes with its CRLF, so 100 stops the export before its first
  // card. The old output must outlive this, which rules out emptying the file before the new
  // contents are complete.
  small.fileSizeLimit = 100;
  WriteText(directory.path() / "out.csv", "kept");
  const PlainRun exported = RunCommand(directory.path(), {"export", "--output", "out.csv"}, small);
  EXPECT_EQ(exported.exitStatus, 1);
  EXPECT_EQ(ReadFile(directory.path() / "out.csv"), "kept");
  // No half-written file may remain from either failed command.
  EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"in.csv", "out.csv", "tfc1"}));
}

// The card file under any of its names is never an export's output: refused before anything is
// written, tfc1 byte for byte as it was and nothing left beside it.
TEST(Interchange, AnOutputThatIsTheCardFileIsRefused) {
  TempDir directory;
  const std::string cards = EncodeCardFile({{.company = "ONE"}, {.company = "TWO"}});
  WriteCardFile(directory.path(), cards);
  // The link's target is relative and is resolved from the directory the link is in, so it leads
  // to the tfc1 beside it.
  fs::create_symlink("tfc1", directory.path() / "link");
  // A hard link is a second name for the same file, with no path leading back to tfc1. Comparing
  // names, even with symbolic links followed, would miss it; the file's identity has to be
  // compared.
  fs::create_hard_link(directory.path() / "tfc1", directory.path() / "hard");
  const std::vector<std::string> names = {"tfc1", "./tfc1", (directory.path() / "tfc1").string(), "link",
                                          "hard"};
  for (const std::string& name : names) {
    for (const char* format : {"csv", "vcard"}) {
      SCOPED_TRACE(name + " " + format);
      const PlainRun run = RunCommand(directory.path(), {"export", "--format", format, "--output", name});
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      // The message repeats the output name as the user typed it, not the resolved path.
      EXPECT_EQ(run.err,
                "telefiler: export --output " + name + ": it is the card file itself: nothing written\n");
      EXPECT_EQ(ReadFile(directory.path() / "tfc1"), cards);
      EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"hard", "link", "tfc1"}));
    }
  }
}

// A FIFO or a device is written into as ">" would: the FIFO's reader gets the whole export and
// stays a FIFO, /dev/null stays the device, /dev/stdout reaches standard output.
TEST(Interchange, AnOutputThatIsAFifoOrADeviceIsWrittenInPlace) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile({{.company = "ONE"}, {.contact = "Jo"}}));
  // An export to standard output serves as the reference for what the FIFO and /dev/stdout must
  // receive.
  const PlainRun plain = RunCommand(directory.path(), {"export"});
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const fs::path fifo = directory.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until its other end is opened too, so the reader needs a thread of its
  // own and must be started before the command. It finishes when the command closes the FIFO.
  std::thread reader([&] { received = ReadFile(fifo); });
  const PlainRun toFifo = RunCommand(directory.path(), {"export", "--output", "fifo"});
  // Joined before `received` is looked at, since the thread writes to it until then.
  reader.join();
  EXPECT_EQ(toFifo.exitStatus, 0) << toFifo.err;
  EXPECT_EQ(received, plain.out);
  // An output replaced by renaming a new file over it would have turned the FIFO into a regular
  // file.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"fifo", "tfc1"}));

  const PlainRun toNull = RunCommand(directory.path(), {"export", "--output", "/dev/null"});
  EXPECT_EQ(toNull.exitStatus, 0) << toNull.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // RunCommand captures the command's standard output, so a write through /dev/stdout must arrive
  // in the same place as a plain export.
  const PlainRun toStdout = RunCommand(directory.path(), {"export", "--output", "/dev/stdout"});
  EXPECT_EQ(toStdout.exitStatus, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, plain.out);
  EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"fifo", "tfc1"}));
}

// An import killed at random moments, over and over, leaves tfc1 as it was or with every new card,
// never a part of them or a torn record; the next import removes the new file a killed one left.
TEST(Interchange, AnImportKilledAtAnyMomentLeavesTheOldCardsOrEveryNewOne) {
  TempDir directory;
  const std::string before = EncodeCardFile({{.company = "OLD ONE"}, {.company = "OLD TWO"}});
  std::string csv = "Company,Contact\r\n";
  // The 20,000 cards make the import last long enough for the kills to hit it at different stages.
  for (int i = 0; i < 20000; ++i) csv += "NEW " + std::to_string(i) + ",Jo\r\n";
  WriteText(directory.path() / "in.csv", csv);
  // A header and no records: importing this adds nothing, but gives the program a chance to clear
  // up after a killed run.
  WriteText(directory.path() / "none.csv", "Company\r\n");
  WriteCardFile(directory.path(), before);
  // One undisturbed import first, to get the bytes of a complete result: 2 old cards and 20,000
  // new ones, 20,002 records.
  ASSERT_EQ(RunCommand(directory.path(), {"import", "in.csv"}).exitStatus, 0);
  const std::string after = ReadFile(directory.path() / "tfc1");
  ASSERT_EQ(after.size(), 20002 * kRecordSize);
  const std::string binary = TELEFILER_BINARY;
  // Counted for the test's record and not checked, because how many imports finish before the kill
  // depends on the machine's speed.
  int completed = 0;
  // The pause before the kill is fixed by the run's number, so a failing run can be repeated. 7919
  // leaves 29 when divided by 30, so run 0 waits 0 ms, run 1 waits 29 * 25 = 725 ms and run 2
  // waits 700 ms. As 29 and 30 have no common factor, the 30 runs use the 30 steps from 0 to 725
  // ms once each. When changing the number of runs, change the 30 in the formula with it.
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE(run);
    // Back to the two old cards, since the run before may have completed.
    WriteCardFile(directory.path(), before);
    // Forked here and not started through RunCommand, because the test needs the process id to
    // kill it in mid-run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // _exit ends the child without running the exit handlers or flushing the buffers it has
      // copied from the test process.
      if (::chdir(directory.path().c_str()) != 0) _exit(99);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(binary.c_str(), binary.c_str(), "import", "in.csv", static_cast<char*>(nullptr));
      _exit(98);
    }
    // Spread over the import's whole run, from its start to past its end.
    ::usleep(static_cast<useconds_t>((run * 7919) % 30 * 25000));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that tfc1 cannot change while it is read. A child
    // that finished before the kill stays waitable until this call, so its process id cannot have
    // passed to another process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string left = ReadFile(directory.path() / "tfc1");
    const bool whole = left == before || left == after;
    EXPECT_TRUE(whole) << "tfc1 holds " << left.size() << " bytes";
    if (left == after) ++completed;
    // Must succeed whatever the kill left behind: a leftover dtmpfile is removed, and tfc1 stays
    // as found, be it the old or the new state.
    const PlainRun next = RunCommand(directory.path(), {"import", "none.csv"});
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_FALSE(fs::exists(directory.path() / "dtmpfile"));
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), left);
  }
  RecordProperty("completed", completed);
}

// A contact that holds only what a card cannot keep is refused with its reason, as other refusals
// are; the export of a card never typed into still comes back as that card.
TEST(Interchange, AContactACardCannotKeepIsRefusedWithItsReason) {
  TempDir directory;
  // The first two contacts hold just an e-mail address and a photo. The third holds nothing at
  // all, like the export of an untouched card. An empty FN or N does not count as something a card
  // keeps.
  WriteText(directory.path() / "only.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nN:;;;;\r\nEMAIL;TYPE=work:a@example.com\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nKIND:org\r\nFN:\r\nN:;;;;\r\nEND:VCARD\r\n");
  const PlainRun refused = RunCommand(directory.path(), {"import", "only.vcf"});
  EXPECT_EQ(refused.exitStatus, 1);
  // Record 3 is not named: an empty contact is no error. Still, the two refusals keep it out until
  // --skip-bad is given.
  EXPECT_EQ(refused.err,
            "telefiler: only.vcf: record 1 refused: holds nothing a card keeps: only EMAIL\n"
            "telefiler: only.vcf: record 2 refused: holds nothing a card keeps: only PHOTO\n"
            "telefiler: only.vcf: nothing imported: 2 records refused (--skip-bad imports the others)\n");
  const PlainRun skipped = RunCommand(directory.path(), {"import", "--skip-bad", "only.vcf"});
  EXPECT_EQ(skipped.exitStatus, 0) << skipped.err;
  EXPECT_EQ(skipped.out, "only.vcf: 1 card added as card 1, 0 already on file, 2 refused\n");
  const PlainRun exported = RunCommand(directory.path(), {"export"});
  // The number and 13 empty columns: the third contact has become a blank card.
  EXPECT_EQ(exported.out.substr(exported.out.find("\r\n") + 2), "1,,,,,,,,,,,,,\r\n");
}

// An 8-bit vCard that names no character set is refused, saying which byte on which line and how to
// name its set; --charset reads it (and overrides a CSV's Windows-1252 guess); a set iconv does not
// know is a usage error.
TEST(Interchange, CharsetNamesTheSetOfAnEightBitFile) {
  TempDir directory;
  // 0x9F is ü in the Macintosh set and cannot stand alone in UTF-8. It first appears in the N
  // line, the third of the file, which is the place the refusal must give.
  WriteText(directory.path() / "bat.vcf",
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\x9fller;Jan\r\nFN:Jan M\x9fller\r\n"
            "TEL;WORK:+48 22 123 45 67\r\nEND:VCARD\r\n");
  const PlainRun refused = RunCommand(directory.path(), {"import", "bat.vcf"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("record 1 refused: byte 0x9F on line 3 is not UTF-8 and no CHARSET names its "
                             "character set (import --charset NAME reads the file in NAME)\n"),
            std::string::npos)
      << refused.err;
  const PlainRun read = RunCommand(directory.path(), {"import", "--charset", "macintosh", "bat.vcf"});
  EXPECT_EQ(read.exitStatus, 0) << read.err;
  EXPECT_EQ(read.out, "bat.vcf: 1 card added as card 1, 0 already on file, 0 refused; read as macintosh\n");
  // In the Macintosh set 0x9A is ö, so the same bytes read as "Köln" there.
  WriteText(directory.path() / "pl.csv", "Company,Contact\r\nK\x9aln GmbH,Jan\r\n");
  // Read as Windows-1252 it would hold an s with a caron, which a card cannot.
  EXPECT_EQ(RunCommand(directory.path(), {"import", "pl.csv"}).exitStatus, 1);
  // Checks two other spellings as well: the value joined with "=", and the set's name in capitals.
  const PlainRun csv = RunCommand(directory.path(), {"import", "--charset=MACINTOSH", "pl.csv"});
  EXPECT_EQ(csv.exitStatus, 0) << csv.err;
  const PlainRun exported = RunCommand(directory.path(), {"export"});
  // Card 2 follows card 1 directly, so the refused reading of pl.csv added nothing. The telephone
  // number comes out without the blanks it had in the vCard.
  EXPECT_EQ(exported.out.substr(exported.out.find("\r\n") + 2),
            "1,,Jan M\u00fcller,,,,,,,+48221234567,,,,\r\n2,K\u00f6ln GmbH,Jan,,,,,,,,,,,\r\n");
  const PlainRun unknown = RunCommand(directory.path(), {"import", "--charset", "no-such-set", "pl.csv"});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_NE(unknown.err.find("--help"), std::string::npos) << unknown.err;
}

// A NUL byte is no text: the reading stops there, where it is said, and nothing comes in.
TEST(Interchange, ANulByteStopsTheImportAndSaysWhere) {
  TempDir directory;
  const std::string before = EncodeCardFile({{.company = "OLD"}});
  WriteCardFile(directory.path(), before);
  struct Case {
    std::string text;
    const char* where;
  } cases[] = {
      {std::string("Company\r\nA\r\nB\0C\r\n", 16), "not text: a NUL byte at byte 14 (line 3)\n"},
      {std::string("BEGIN:VCARD\r\nFN:A\0\r\nEND:VCARD\r\n", 31),
       "not text: a NUL byte at byte 18 (line 2)\n"},
      {std::string(70000, ' ') + std::string(1, '\0'), "not text: a NUL byte at byte 70001 (line 1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    WriteText(directory.path() / "in.txt", c.text);
    // --skip-bad passes over bad records, but a NUL byte ends the reading of the whole input, so
    // both modes must give the same error and write nothing.
    for (const char* mode : {"--check", "--skip-bad"}) {
      const PlainRun run = RunCommand(directory.path(), {"import", mode, "in.txt"});
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("telefiler: in.txt: ") + c.where);
      EXPECT_EQ(ReadFile(directory.path() / "tfc1"), before);
      EXPECT_EQ(Entries(directory.path()), (std::vector<fs::path>{"in.txt", "tfc1"}));
    }
  }
  // /dev/zero has no end, so this returns only because the import stops at the first NUL byte
  // instead of reading its input to the end first.
  const PlainRun zero = RunCommand(directory.path(), {"import", "/dev/zero"});
  EXPECT_EQ(zero.exitStatus, 1);
  EXPECT_EQ(zero.err, "telefiler: /dev/zero: not text: a NUL byte at byte 1 (line 1)\n");
}

// Rows of empty columns are blank lines, not cards, however many there are; a record longer than
// any card's is refused as a whole, with nothing imported and tfc1 as it was.
TEST(Interchange, BlankRowsAreNoCardsAndAnEndlessRecordIsRefused) {
  TempDir directory;
  std::string blank = "Company,Contact,Notes\r\n";
  // Alternates between bare empty columns with CRLF and quoted empty ones with a single LF, as
  // both must count as blank lines.
  for (int i = 0; i < 100000; ++i) blank += i % 2 ? ",,\r\n" : "\"\",,\"\"\n";
  // A real record after the 100,000 blank rows shows that the reading goes on through them.
  blank += "ONE,,\r\n";
  WriteText(directory.path() / "blank.csv", blank);
  const PlainRun run = RunCommand(directory.path(), {"import", "blank.csv"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "blank.csv: 1 card added as card 1, 0 already on file, 0 refused\n");
  const std::string one = EncodeCardFile({{.company = "ONE"}});
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), one);

  // The quote is never closed, so the 3,145,728 letters belong to one record that has no end,
  // three times the 1,048,576 bytes allowed.
  WriteText(directory.path() / "long.csv", "Company\r\n\"" + std::string(3 << 20, 'x'));
  // --skip-bad does not help here: where the record ends is unknown, so there is no next one to go
  // on with.
  const PlainRun endless = RunCommand(directory.path(), {"import", "--skip-bad", "long.csv"});
  EXPECT_EQ(endless.exitStatus, 1);
  EXPECT_EQ(endless.err, "telefiler: long.csv: a record longer than 1048576 bytes near line 2\n");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), one);
}

}  // namespace
}  // namespace tf::e2e
