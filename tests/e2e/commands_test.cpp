// The commands as a script runs them: the real binary, no terminal, output on pipes; and beside a
// copy of the screen that holds the card file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e/command_run.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Counts line ends, so a last line without its newline is not counted. One line per card printed
// makes the result the number of cards.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The cards around the edges of the phone-back rule.
std::vector<CardFields> DueCards() {
  // The order here matters, since the expected outputs list the due cards in file order, not by
  // date. Only the first card has a contact and a telephone number, so the lists cover both filled
  // and empty columns. Changing a date here changes which cards are due in the tests that pass
  // --date.
  return {
      {.company = "TODAY LTD", .contact = "ANN", .telNo = "0113 496 0000", .phoneBack = {"15", "06", "92"}},
      {.company = "TOMORROW", .phoneBack = {"16", "06", "92"}},
      {.company = "NO DAY", .phoneBack = {"", "05", "92"}},
      {.company = "NO MONTH", .phoneBack = {"10", "", "92"}},
      {.company = "YEAR 05", .phoneBack = {"01", "01", "05"}},
      {.company = "YEAR 99", .phoneBack = {"31", "12", "99"}},
      {.company = "NO YEAR", .phoneBack = {"10", "06", ""}},
      {.company = "YEAR 00", .phoneBack = {"01", "01", "00"}},
  };
}

// Each due card gives one line: date, company, contact and telephone number, parted by tabs. An
// empty column keeps its tab, so a card with only a company ends in two of them. The expected
// outputs are joined from these lines in the order of the cards in the file.
TEST(DueCommand, ListsTheCardsThePhoneBackListWouldShowOnTheDay) {
  const std::string today = "15/06/92\tTODAY LTD\tANN\t0113 496 0000\n";
  const std::string tomorrow = "16/06/92\tTOMORROW\t\t\n";
  // The empty month is printed as "__" but compares as 0, which puts 10/00/92 before 14/06/92
  // although no such day exists.
  const std::string noMonth = "10/__/92\tNO MONTH\t\t\n";
  const std::string year05 = "01/01/05\tYEAR 05\t\t\n";
  const std::string year99 = "31/12/99\tYEAR 99\t\t\n";
  // The empty year compares as 0, so this card stands at 10 June of year 00. It is due on 15/06/00
  // but not on 09/06/00, where 01/01/00 is the one card left.
  const std::string noYear = "10/06/__\tNO YEAR\t\t\n";
  const std::string year00 = "01/01/00\tYEAR 00\t\t\n";
  struct {
    const char* date;
    std::string expected;
  } cases[] = {
      // Due today, not tomorrow; no day is never due; an empty month or year counts 0; "05" and
      // "00" are before "92".
      {"15/06/92", today + noMonth + year05 + noYear + year00},
      {"14/06/92", noMonth + year05 + noYear + year00},
      // In the year "00" only the years "00" and "__" can be due, a day not after the day given.
      {"15/06/00", noYear + year00},
      {"09/06/00", year00},
      // "99" is the last year: everything with a day is due on its last day.
      {"31/12/99", today + tomorrow + noMonth + year05 + year99 + noYear + year00},
      // The 29th of February is a possible day in any year.
      {"29/02/93", today + tomorrow + noMonth + year05 + noYear + year00},
  };
  // One directory serves all the dates, because the command must only read. The comparison after
  // the loop would show a write made by any of the runs.
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(DueCards()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    PlainRun run = RunCommand(directory.path(), {"due", "--date", c.date});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(DueCards())) << "a reading command wrote";
}

// Finding nothing due is a success with status 0 and no output, unlike find, where no match gives
// status 1. A script can therefore run due daily without treating a quiet day as a failure.
TEST(DueCommand, TakesTodayWithoutADateAndPrintsNothingWhenNoCardIsDue) {
  // The date has the form DD/MM/YY, so the day, month and year start at positions 0, 3 and 6:
  // "15/06/92" gives "15", "06" and "92". The slashes are left out because a card keeps the three
  // parts as separate fields.
  const std::string today = TodayShown();
  TempDir directory;
  WriteCardFile(
      directory.path(),
      EncodeCardFile(
          {{.company = "NO DAY"},
           {.company = "TODAY", .phoneBack = {today.substr(0, 2), today.substr(3, 2), today.substr(6, 2)}}}));
  PlainRun run = RunCommand(directory.path(), {"due"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, today + "\tTODAY\t\t\n");

  // Replaces the first card file, so that the second run has a card without a day and one due a
  // day after the date asked for. The date is given as --date=VALUE here, which covers the joined
  // form besides the one with two arguments.
  WriteCardFile(directory.path(), EncodeCardFile({{.company = "NO DAY"},
                                                  {.company = "LATER", .phoneBack = {"16", "06", "92"}}}));
  run = RunCommand(directory.path(), {"due", "--date=15/06/92"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// The texts overlap on purpose: "HIGH" stands in an address of card 1 and in the company of card
// 3, and the digits 0113496 begin the telephone number of card 1 and the fax number of card 2.
// Other tests rely on these overlaps and on the card numbers 1 to 3.
std::vector<CardFields> FindCards() {
  return {
      {.company = "ACME WIDGETS",
       .address = {"1 HIGH ST", "LEEDS"},
       .contact = "J SMITH",
       .telNo = "0113 496 0000"},
      {.company = "Zeta Ltd", .contact = "Ann Jones", .telNo = "020.7946.0018", .faxNo = "0113 496 0999"},
      {.company = "HIGHLAND CO", .notes = "CALL MONDAY"},
  };
}

// The expected lines hold the card number, company, contact and telephone number, whichever field
// matched. A card found by its fax number or its notes therefore prints a line in which the text
// searched for does not appear.
TEST(FindCommand, FindsByWordLetterCaseAndTelephoneDigits) {
  const std::string acme = "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n";
  const std::string zeta = "2\tZeta Ltd\tAnn Jones\t020.7946.0018\n";
  const std::string highland = "3\tHIGHLAND CO\t\t\n";
  struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"find", "HIGH"}, acme + highland},  // an address line and a company
      {{"find", "monday"}, highland},       // the notes, letter case ignored
      {{"find", "zeta", "LTD"}, zeta},      // the words joined by one blank
      {{"find", "j", "smith"}, acme},
      {{"find", "0113496"}, acme + zeta},  // the telephone of one, the fax of the other
      {{"find", "0207946"}, zeta},         // points in the card
      {{"find", "020 7946.0018"}, zeta},   // blanks and points in the text
      {{"find", "--", "0113 496 0000"}, acme},
  };
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(FindCards()));
  for (const auto& c : cases) {
    // Traces the first argument after the command, which for the last case is "--", the mark that
    // ends the options.
    SCOPED_TRACE(c.arguments[1]);
    PlainRun run = RunCommand(directory.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
}

// Nothing found is told by status 1 alone, with both outputs empty. "SMITH_" would match if the
// search ran past the end of the contact "J SMITH" into the fill, and "_" alone would match nearly
// any field that is not full.
TEST(FindCommand, NoMatchIsStatusOneAndTheFillIsNeverMatched) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(FindCards()));
  for (const char* text : {"ZZZ", "_", "ACME_", "SMITH_"}) {
    SCOPED_TRACE(text);
    PlainRun run = RunCommand(directory.path(), {"find", text});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

// Cards in code page 437: é 0x82, Ü 0x9A, à 0x85, Ä 0x8E, Ö 0x99, Å 0x8F, Æ 0x92, Ç 0x80,
// Ñ 0xA5 and their small letters, ß 0xE1, Σ 0xE4, σ 0xE5, Φ 0xE8, φ 0xED.
std::vector<CardFields> AccentedCards() {
  // Cards 3 and 4 hold the same six letters, as capitals and as small letters, so a search for
  // either form must find both. The literal for the street is split in two because a hex escape
  // takes as many hex digits as follow it: without the split, the "e" would be read as part of
  // \xE1.
  return {
      {.company = "Caf\x82 Ltd", .contact = "J\x9ARG"},
      {.company = "CAFE BAR", .notes = "\x85 la carte"},
      {.company = "\x8E\x99\x8F\x92\x80\xA5 AB",
       .address = {"Stra\xE1"
                   "e 1"}},
      {.company = "\x84\x94\x86\x91\x87\xA4 AB", .address = {"PARK"}, .notes = "\xE4\xE8 \xE5\xED"},
  };
}

// The cards hold one byte per accented letter, while the arguments and the output are UTF-8. A
// search has to bring both to the same characters before it compares them. RunCommand's default
// environment sets LC_ALL=C, so this must work without a UTF-8 locale.
TEST(FindCommand, IgnoresTheCaseOfEveryLetterAsUnicodeLowerCasesIt) {
  const std::string cafe = "1\tCaf\u00e9 Ltd\tJ\u00dcRG\t\n";
  const std::string bar = "2\tCAFE BAR\t\t\n";
  const std::string upper = "3\t\u00c4\u00d6\u00c5\u00c6\u00c7\u00d1 AB\t\t\n";
  const std::string lower = "4\t\u00e4\u00f6\u00e5\u00e6\u00e7\u00f1 AB\t\t\n";
  struct {
    const char* text;
    std::string expected;  // nothing: exit status 1
  } cases[] = {
      {"caf\u00e9", cafe},  // as stored
      {"CAF\u00c9", cafe},  // É is é's capital, and the accent still counts: not CAFE
      {"cafe", bar},
      {"j\u00fcrg", cafe},
      {"\u00c0 LA", bar},  // À, which the code page lacks, finds à
      {"\u00e4\u00f6\u00e5\u00e6\u00e7\u00f1", upper + lower},
      {"\u00c4\u00d6\u00c5\u00c6\u00c7\u00d1", upper + lower},
      {"\u03c3\u03c6", lower},  // σφ finds ΣΦ
      {"\u03a3\u03a6 \u03a3\u03a6", lower},
      {"STRA\u1e9eE", upper},  // the capital sharp s finds ß
      {"par\u212a", lower},    // the Kelvin sign is a K
      {"\u00c7\u00d1 AB", upper + lower},
      {"\u20ac", ""},     // a character the code page lacks
      {"caf\xc3", ""},    // not UTF-8
      {"\xe9", ""},       // é in Latin-1, not UTF-8
      {"CAF\u00c8", ""},  // È is not É
  };
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(AccentedCards()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PlainRun run = RunCommand(directory.path(), {"find", c.text});
    // An empty expectation stands for status 1. Text that is not UTF-8, or that holds a character
    // no card can contain, is thus treated as a plain miss, with nothing on standard error, and
    // not as a usage error.
    EXPECT_EQ(run.exitStatus, c.expected.empty() ? 1 : 0) << run.err;
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.err, "");
  }
}

// Matches where a field ends without fill, at the last byte of the file, on both sides of the
// reader's blocks of 448 cards, and with "_" or blanks before the fill: a text never runs on from
// one field into the next, nor into the fill.
TEST(FindCommand, FindsAtTheEdgesOfFieldsAndBlocksAndNeverAcrossFields) {
  // With no fill after it, this company is followed directly by the next field. A search over the
  // raw record could then match "FIELDNEXT" across the border, which the cases below rule out.
  const std::string full = "LONG NAME THAT FILLS THE FIELD";  // all 30 characters of the company
  const std::string notes(63, 'N');
  std::vector<CardFields> cards(1000, CardFields{.company = "PLAIN", .address = {"NEXT LINE"}});
  // These are card numbers, counted from 1, hence the index n - 1. With blocks of 448 cards, 448
  // and 449 are the last of the first block and the first of the second, 896 and 897 lie on either
  // side of the next border, and 1000 ends the file in a block that is not full.
  for (const std::size_t n : {1, 448, 449, 896, 897, 1000})
    cards[n - 1] = {.company = full, .address = {"NEXT LINE"}};
  // Must come after the loop, which replaces the whole of card 1000 and would drop these notes. 60
  // letters and "XYZ" make 63 characters, which fill the notes up to the end of the record, so
  // "XYZ" is also the end of the file.
  cards[999].notes = notes.substr(0, 60) + "XYZ";
  cards[1] = {.company = "A_B", .address = {"X  Y"}};  // fill characters inside a text are text
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(cards));
  // Takes the card number from the start of each line up to its first tab. It relies on each line
  // ending in a newline: after the last one the position equals the size of the output, which ends
  // the loop.
  const auto numbers = [](const std::string& out) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1)
      found.push_back(out.substr(at, out.find('\t', at) - at));
    return found;
  };
  // Comparing card numbers rather than whole lines keeps the cases short, and also shows that each
  // match is reported once and in order.
  struct {
    const char* text;
    std::vector<std::string> numbers;
  } cases[] = {
      {"the field", {"1", "448", "449", "896", "897", "1000"}},
      {"FIELDNEXT", {}},
      {"FIELD NEXT", {}},
      {"NNXYZ", {"1000"}},
      {"XYZ_", {}},
      {"z", {"1000"}},
      {"A_", {"2"}},
      {"_B", {"2"}},
      {"B_", {}},
      {"X  ", {"2"}},
      {"Y ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PlainRun run = RunCommand(directory.path(), {"find", c.text});
    EXPECT_EQ(run.exitStatus, c.numbers.empty() ? 1 : 0) << run.err;
    EXPECT_EQ(numbers(run.out), c.numbers);
  }
}

// "high" finds cards 1 and 3, so the output shows both a card with most fields empty and the blank
// line that stands between two cards but not after the last. Empty fields keep their line, without
// a blank after the colon, and the address takes five lines with its label on the first.
TEST(FindCommand, FullPrintsEveryFieldUnderItsLabel) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(FindCards()));
  PlainRun run = RunCommand(directory.path(), {"find", "--full", "high"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "Card        : 1\n"
            "Company     : ACME WIDGETS\n"
            "Address     : 1 HIGH ST\n"
            "            : LEEDS\n"
            "            :\n"
            "            :\n"
            "            :\n"
            "Post Code   :\n"
            "Contact     : J SMITH\n"
            "Tel No      : 0113 496 0000\n"
            "Fax No      :\n"
            "Last Phoned : __/__/__\n"
            "Phone Back  : __/__/__\n"
            "Notes       :\n"
            "\n"
            "Card        : 3\n"
            "Company     : HIGHLAND CO\n"
            "Address     :\n"
            "            :\n"
            "            :\n"
            "            :\n"
            "            :\n"
            "Post Code   :\n"
            "Contact     :\n"
            "Tel No      :\n"
            "Fax No      :\n"
            "Last Phoned : __/__/__\n"
            "Phone Back  : __/__/__\n"
            "Notes       : CALL MONDAY\n");
}

TEST(ReadingCommands, CountOnlyWholeRecords) {
  // A save under way may have written part of a record: 200 bytes, which the screen would count as
  // a card of its own, are no card yet to a reader.
  TempDir directory;
  // All three cards contain an "A" in either case, and so does "HALF SAVED". A reader that took
  // the partial record for a card would therefore print a fourth line.
  const std::string cards = EncodeCardFile(FindCards());
  const std::string partial = EncodeCard(4, {.company = "HALF SAVED"}).substr(0, 200);
  WriteCardFile(directory.path(), cards + partial);
  PlainRun run = RunCommand(directory.path(), {"find", "A"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), 3u) << run.out;  // the three whole cards, not the half-saved one
  EXPECT_EQ(run.out.find("HALF"), std::string::npos);
}

TEST(ReadingCommands, WithoutACardFileSayItAndCreateNone) {
  // Only the first list names its type: the compiler takes the element type of the range from it,
  // as the bare inner braces have none of their own.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"due"}, {"find", "ACME"}, {"find", "--full", "0113"}}) {
    SCOPED_TRACE(arguments.back());
    TempDir directory;
    PlainRun run = RunCommand(directory.path(), arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    // The status is the same as for a search without a match, so this line on standard error is
    // what tells a missing card file from an empty result.
    EXPECT_EQ(run.err, "telefiler: tfc1: no card file in this directory\n");
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "tfc1"));
  }
}

// A directory named tfc1 stands in for a card file that exists but cannot be used. It must be told
// apart from a missing one, which has its own message.
TEST(ReadingCommands, AFileErrorIsOneLineNamingTheFile) {
  TempDir directory;
  std::filesystem::create_directory(directory.path() / "tfc1");
  PlainRun run = RunCommand(directory.path(), {"due"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "telefiler: tfc1: opening: not a plain file: Path/File access error\n");
}

// A FIFO in the card file's place is refused at once by every command that opens it: no open
// waits for a writer that never comes, and the FIFO is left as it was.
TEST(ReadingCommands, AFifoInTheCardFilesPlaceIsRefusedWithoutWaiting) {
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
  // none does. The check for a plain file must therefore not depend on an ordinary open having
  // returned.
  TempDir directory;
  const std::filesystem::path fifo = directory.path() / "tfc1";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A valid file to import, so that the two import runs have no fault of their own to report and
  // the card file is what stops them.
  std::ofstream(directory.path() / "in.csv") << "Company\nNEW\n";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"due"},
                                                    {"find", "ACME"},
                                                    {"export"},
                                                    {"export", "--format", "vcard"},
                                                    {"import", "--check", "in.csv"},
                                                    {"import", "in.csv"}}) {
    SCOPED_TRACE(arguments.back());
    const PlainRun run = RunCommand(directory.path(), arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "telefiler: tfc1: opening: not a plain file: Path/File access error\n");
    // Checked after each command, since an import that replaced tfc1 with a new file would leave a
    // plain file here.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }
}

// An error before the command is known names "telefiler" and its general help; one after it names
// the command and that command's help. Status 2 keeps wrong usage apart from status 1, which means
// no match or a failed run.
TEST(CommandLine, UsageErrorsAreOneLineNamingHelpAndStatusTwo) {
  struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"frob"}, "telefiler: unknown command 'frob'; see 'telefiler --help'"},
      {{"--frob"}, "telefiler: unknown option '--frob'; see 'telefiler --help'"},
      {{"-C"}, "telefiler: option '-C' needs a value (DIR); see 'telefiler --help'"},
      {{"due", "today"}, "telefiler due: unexpected argument 'today'; see 'telefiler due --help'"},
      {{"due", "--date"},
       "telefiler due: option '--date' needs a value (DD/MM/YY); see 'telefiler due --help'"},
      {{"due", "-x"}, "telefiler due: unknown option '-x'; see 'telefiler due --help'"},
      {{"find"}, "telefiler find: missing TEXT; see 'telefiler find --help'"},
      {{"find", "--full"}, "telefiler find: missing TEXT; see 'telefiler find --help'"},
      {{"find", "--full=yes", "ACME"},
       "telefiler find: option '--full' takes no value; see 'telefiler find --help'"},
      {{"find", ""}, "telefiler find: the text to find is empty; see 'telefiler find --help'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new directory for each case, without a card file: the arguments must be refused before
    // tfc1 is looked for, or the message would be the one for a missing card file.
    TempDir directory;
    PlainRun run = RunCommand(directory.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.expected + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "a usage error left a file";
  }
}

// The cards would give output for many dates, so the empty standard output shows that a bad date
// stops the command before it lists anything.
TEST(CommandLine, ADateThatIsNoPossibleDayIsAUsageError) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(DueCards()));
  // The cases cover days past the end of a month, a day or month of 0, and the wrong form: one
  // digit, a year of four digits, other separators, letters and an empty value. For February the
  // limit is 29 whatever the year, so 30/02/92 is refused while the due test accepts 29/02/93.
  for (const char* date : {"32/01/92", "15/13/92", "31/04/92", "31/06/92", "30/02/92", "00/06/92", "15/00/92",
                           "1/6/92", "15/06/1992", "15-06-92", "aa/06/92", ""}) {
    SCOPED_TRACE(date);
    PlainRun run = RunCommand(directory.path(), {"due", "--date", date});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "telefiler due: --date '" + std::string(date) +
                           "' is not a possible day (DD/MM/YY); see 'telefiler due --help'\n");
  }
}

// Help and version are asked for, not errors, so they go to standard output with status 0. The
// directory holds no card file, and it must still be empty at the end: neither option may need
// tfc1 or create it.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  TempDir directory;
  PlainRun version = RunCommand(directory.path(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "telefiler 1.2\n");

  for (const char* help : {"--help", "-h"}) {
    PlainRun run = RunCommand(directory.path(), {help});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: telefiler [-C DIR] [COMMAND [ARGS]]\n")) << run.out;
    for (const char* shown : {"tfc1", "Esc quit", "telefiler due [--date DD/MM/YY]",
                              "telefiler find [--full] [--region CC] TEXT...", "--full",
                              "telefiler who [--name] [--region CC] NUMBER..."}) {
      EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(run.err, "");
  }
  for (const char* command : {"due", "find"}) {
    PlainRun run = RunCommand(directory.path(), {command, "--help"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: telefiler " + std::string(command) + " ")) << run.out;
  }
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// On Linux each write to /dev/full fails as if the disk were full. Buffered output may meet that
// failure only when it is flushed, so a command has to flush and check before it settles its exit
// status.
TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(DueCards()));
  // Each of these commands has something to print with these cards. One without output would have
  // no write that could fail.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"find", "today"}, {"due", "--date", "15/06/92"}}) {
    SCOPED_TRACE(arguments.front());
    PlainRun run = RunCommand(directory.path(), arguments, {.outputFile = "/dev/full"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "telefiler: standard output: Disk full\n");
  }
}

// The second directory has no tfc1, so the first run can succeed only by reading the file in the
// directory that -C names.
TEST(CommandLine, DashCWorksInTheDirectoryNamed) {
  TempDir cards;
  TempDir elsewhere;
  WriteCardFile(cards.path(), EncodeCardFile(FindCards()));
  PlainRun run = RunCommand(elsewhere.path(), {"-C", cards.path().string(), "find", "acme"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n");

  run = RunCommand(elsewhere.path(), {"-C", (cards.path() / "missing").string(), "due"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "telefiler: " + (cards.path() / "missing").string() + ": Path not found\n");

  // Run from inside the cards directory, so that the relative name "tfc1" is the card file itself:
  // a path that exists but is no directory gets a message of its own.
  run = RunCommand(cards.path(), {"-C", "tfc1", "due"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "telefiler: tfc1: not a directory\n");
}

TEST(CommandLine, FileErrorsNameTheFileAsGivenNeverATemporaryName) {
  TempDir cards;
  WriteCardFile(cards.path(), EncodeCardFile(FindCards()));
  // Needed by the last case, where -C enters "sub" and "../nonexist.vcf" leads back out of it. In
  // the other cases "sub" exists, but the directory under it does not.
  std::filesystem::create_directory(cards.path() / "sub");
  struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"export", "-o", "/nonexistent/dir/x.csv"},
       "telefiler: /nonexistent/dir/x.csv: creating: File not found\n"},
      {{"export", "--output", "sub/none/x.csv"}, "telefiler: sub/none/x.csv: creating: File not found\n"},
      {{"import", "sub/dir/nonexist.vcf"}, "telefiler: sub/dir/nonexist.vcf: opening: File not found\n"},
      // With -C, FILE is taken from DIR, and named as given.
      {{"-C", "sub", "import", "../nonexist.vcf"}, "telefiler: ../nonexist.vcf: opening: File not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const PlainRun run = RunCommand(cards.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, c.err);
  }
  // None of the failed exports and imports may have touched the cards.
  EXPECT_EQ(ReadFile(cards.path() / "tfc1"), EncodeCardFile(FindCards()));
}

// "-" stands for standard output, which is also where export writes without -o, so both runs must
// give the same bytes and no file called "-" may appear.
TEST(CommandLine, ExportToDashWritesStandardOutput) {
  TempDir cards;
  WriteCardFile(cards.path(), EncodeCardFile(FindCards()));
  const PlainRun plain = RunCommand(cards.path(), {"export"});
  const PlainRun dash = RunCommand(cards.path(), {"export", "-o", "-"});
  EXPECT_EQ(dash.exitStatus, 0) << dash.err;
  EXPECT_EQ(dash.out, plain.out);
  EXPECT_FALSE(std::filesystem::exists(cards.path() / "-"));
}

TEST(CommandLine, TheScreenWorksInTheDirectoryThatDashCNames) {
  TempDir cards;
  // No directory is given here, so the session starts in a place other than the one -C names. That
  // lets the checks below tell the two apart.
  PtySession session({.arguments = {"-C", cards.path().string()}});
  // The menu has to be up before the files are checked, because until then the program may not
  // have reached the point where it creates tfc1.
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();
  EXPECT_TRUE(std::filesystem::exists(cards.path() / "tfc1"));
  EXPECT_FALSE(session.cardFileExists()) << "tfc1 was created where the program started";
  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
}

// The screen keeps running on the same tfc1 while the commands read it. Waiting for the menu first
// makes sure that the program is past its start when they run.
TEST(ReadingCommands, WorkWhileTheScreenHoldsTheCardFile) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(DueCards()));
  PtySession screen({.directory = directory.path()});
  ASSERT_FALSE(WaitForMainMenu(screen).empty()) << screen.screenDump();

  // The day before the first card's date, so "TODAY LTD" is left out here, while the search that
  // follows does find it.
  PlainRun due = RunCommand(directory.path(), {"due", "--date", "14/06/92"});
  EXPECT_EQ(due.exitStatus, 0) << due.err;
  EXPECT_EQ(due.out,
            "10/__/92\tNO MONTH\t\t\n01/01/05\tYEAR 05\t\t\n10/06/__\tNO YEAR\t\t\n01/01/00\tYEAR 00\t\t\n");
  PlainRun find = RunCommand(directory.path(), {"find", "today"});
  EXPECT_EQ(find.exitStatus, 0) << find.err;
  EXPECT_EQ(find.out, "1\tTODAY LTD\tANN\t0113 496 0000\n");

  // Checked before Esc is sent, since a screen that had already ended by itself with status 0
  // would pass the exit check below.
  ASSERT_TRUE(screen.running()) << "the screen did not keep running beside the commands";
  screen.send("\x1b");
  EXPECT_EQ(screen.waitForExit(), 0);
}

}  // namespace
}  // namespace tf::e2e
