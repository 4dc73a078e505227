// `telefiler add`, `set` and `delete` as a script runs them: each field held as card entry and
// import hold it or refused whole, only the fields named altered, the compaction's renumbering,
// the screen's lock.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/command_run.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Two cards already on file, to see that add appends and that a refusal changes nothing.
std::vector<CardFields> TwoCards() {
  // Several tests lean on these exact values. Both companies contain a t in either case, so the
  // search 't' is ambiguous. The first number, written nationally, is the one a +44 number must
  // find, and the second keeps its points in every printed line.
  return {
      {.company = "ACME WIDGETS", .contact = "J SMITH", .telNo = "0113 496 0000"},
      {.company = "Zeta Ltd", .contact = "Ann Jones", .telNo = "020.7946.0018"},
  };
}

// `telefiler ARGUMENTS` in a directory holding these cards.
PlainRun RunOn(const TempDir& directory, const std::vector<std::string>& arguments) {
  return RunCommand(directory.path(), arguments);
}

// Each case runs add against a fresh two-card file and checks both sides of the conversion: the
// bytes appended to tfc1 and the line printed as number, company, contact and telephone, separated
// by tabs.
TEST(AddCommand, HoldsEachFieldAsCardEntryAndImportHoldIt) {
  // The accented company goes in as UTF-8, is stored as single code page 437 bytes (0x82 and 0x81)
  // and is printed as UTF-8 again. The bracketed zero depends on the country: +44 (0)113 loses it,
  // while +39 (0)6 keeps it and becomes +39 06. Thirty W's fill the company field exactly, so no
  // padding is left.
  struct {
    std::vector<std::string> arguments;
    CardFields card;
    std::string line;
  } cases[] = {
      {{"--company", "Caf\u00e9 M\u00fcller"},
       {.company = "Caf\x82 M\x81ller"},
       "3\tCaf\u00e9 M\u00fcller\t\t\n"},
      {{"--contact", "J Smith", "--notes", "ring  after 5"},
       {.contact = "J Smith", .notes = "ring  after 5"},
       "3\t\tJ Smith\t\n"},
      {{"--address", "1 High St", "--address", "", "--address", "Leeds", "--post-code", "LS1 4AP"},
       {.address = {"1 High St", "", "Leeds"}, .postCode = "LS1 4AP"},
       "3\t\t\t\n"},
      // Dashes and brackets are dropped; the (0) after a country code goes with its brackets.
      {{"--tel", "(0113) 496-0000", "--fax", "+44 (0)113 4960001"},
       {.telNo = "0113 4960000", .faxNo = "+44 113 4960001"},
       "3\t\t\t0113 4960000\n"},
      {{"--tel", "+39 (0)6 1234.567"}, {.telNo = "+39 06 1234.567"}, "3\t\t\t+39 06 1234.567\n"},
      {{"--last-phoned", "01/02/03", "--phone-back", "__/03/__"},
       {.lastPhoned = {"01", "02", "03"}, .phoneBack = {"", "03", ""}},
       "3\t\t\t\n"},
      {{"--company", std::string(30, 'W')},
       {.company = std::string(30, 'W')},
       "3\t" + std::string(30, 'W') + "\t\t\n"},
      {{"--tel", "+441134960000"}, {.telNo = "+441134960000"}, "3\t\t\t+441134960000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(TwoCards()));
    std::vector<std::string> arguments = {"add"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PlainRun run = RunOn(directory, arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.line);
    // Comparing the whole file proves three things at once: the two earlier cards are untouched
    // byte for byte, the new card follows them directly, and its sequence number is 3.
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(TwoCards()) + EncodeCard(3, c.card));
  }
}

// Every refusal here is a usage error with status 2, found before anything is written, so a valid
// field next to a bad one is not stored either: a good contact given with a ten-character post
// code leaves the file as it was.
TEST(AddCommand, RefusesAValueWholeAndWritesNothing) {
  const std::string help = "; see 'telefiler add --help'\n";
  // Each err holds only the middle of the message; the command prefix and the help tail are added
  // at the comparison. The 19-character telephone still has 16 characters without its three
  // blanks, one more than the field's 15. 31/04/90 has a day and a month that are each in range,
  // and fails because April has 30 days.
  struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"--company", std::string(31, 'W')}, "the company is 31 characters long; the field holds 30"},
      {{"--contact", "J Smith", "--post-code", "LS1 4AP 99"},
       "the post code is 10 characters long; the field holds 9"},
      // Too long even without its blanks (a number that fits without them is held so).
      {{"--tel", "0113 4960 0000 0101"}, "the telephone is 19 characters long; the field holds 15"},
      {{"--tel", "0113 496 0000 x2"},
       "--tel '0113 496 0000 x2' holds 'x', which the field does not take (digits, points, blanks and a "
       "leading +)"},
      {{"--fax", "0113+4960"},
       "--fax '0113+4960' holds '+', which the field does not take (digits, points, blanks and a leading +)"},
      {{"--notes", "5 \u20ac"}, "the notes holds U+20AC, which code page 437 cannot hold"},
      {{"--last-phoned", "32/01/90"}, "the last-phoned date 32/01/90 has day 32, above 31"},
      {{"--phone-back", "31/04/90"}, "the phone-back date 31/04/90 is a day that month does not have"},
      {{"--phone-back", "1/2/90"}, "the phone-back date is not a date DD/MM/YY: 1/2/90"},
      {{"--address", "1", "--address", "2", "--address", "3", "--address", "4", "--address", "5", "--address",
        "6"},
       "the address has 6 lines; the card holds 5"},
      {{}, "give at least one field, as --company TEXT"},
      {{"--clear", "notes"}, "unknown option '--clear'"},
      {{"--company", "X", "--wait", "soon"}, "--wait 'soon' is not a whole number of seconds (0 to 86400)"},
  };
  for (const auto& c : cases) {
    // The trace uses the message rather than the last argument because one case has no arguments,
    // and back() on an empty vector is undefined.
    SCOPED_TRACE(c.err);
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(TwoCards()));
    std::vector<std::string> arguments = {"add"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PlainRun run = RunOn(directory, arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so a second message or a changed help hint fails
    // the case too.
    EXPECT_EQ(run.err, "telefiler add: " + c.err + help);
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(TwoCards()));
  }
}

TEST(AddCommand, MakesAMissingCardFileAndIsRefusedWhileTheScreenHoldsIt) {
  TempDir directory;
  // No card file exists yet in the new directory. The add must create it and number its card 1.
  const PlainRun made = RunOn(directory, {"add", "--company", "ACME"});
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_EQ(made.out, "1\tACME\t\t\n");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile({{.company = "ACME"}}));
  PtySession screen({.directory = directory.path()});
  // Waiting for the main menu comes before the second add, because until the screen has started it
  // may not yet hold the card file, and the add could then succeed.
  ASSERT_FALSE(WaitForMainMenu(screen).empty()) << screen.screenDump();
  // A wait of 0 seconds makes the command give up at once instead of waiting for the screen to let
  // go. The status is 1, not 2: the arguments are right but the file is busy.
  const PlainRun refused = RunOn(directory, {"add", "--wait", "0", "--company", "BETA"});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err,
            "telefiler add: tfc1 is in use by the screen or another command; see 'telefiler add --help'\n");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile({{.company = "ACME"}}));
  screen.send("\x1b");
  EXPECT_EQ(screen.waitForExit(), 0);
}

// A card no editor wrote: a sequence unlike its place, blanks after texts, bytes above 126.
std::string OddCard() {
  // The card is numbered 7 but is written first in the file, so a set that renumbered the card or
  // rebuilt it from its parsed fields would change bytes the test expects to stay.
  std::string card = EncodeCard(7, {.company = "  ACME",
                                    .address = {"1 HIGH ST   ", "LEEDS", "", "", "YORKS"},
                                    .postCode = "LS1",
                                    .contact = "J SMITH",
                                    .telNo = "0113 496 0000",
                                    .faxNo = "0113.496",
                                    .lastPhoned = {"1 ", "2", "9_"},
                                    .phoneBack = {"03", "04", "92"},
                                    .notes = "CALL   MONDAY"});
  // Offset 40 is the seventh character of the first address line, which starts at 34: the blank
  // between HIGH and ST becomes a byte above 126.
  card[40] = '\xe9';
  // Offset 293 is the last byte of the notes, which run for 63 bytes from 231. A control character
  // there must survive any set that does not name the notes.
  card[293] = '\x01';
  return card;
}

TEST(SetCommand, ChangesOnlyTheFieldsItNames) {
  // The offsets follow from the field widths: company 4 to 33, five address lines of 25 from 34,
  // post code 159, contact 168, telephone 189, fax 204, the two dates 219 and 225, notes 231. Each
  // bytes value is padded with underscores to the full width, so Beta takes 26 of them to fill 30.
  // Clearing a field and giving it an empty text both leave only underscores.
  struct {
    std::vector<std::string> arguments;
    std::size_t at;         // where the new bytes go
    std::string bytes;      // what they are
    std::string telephone;  // as the printed line shows it
  } cases[] = {
      {{"--company", "Beta"}, 4, "Beta" + std::string(26, '_'), "0113 496 0000"},
      {{"--contact", "Ann"}, 168, "Ann" + std::string(18, '_'), "0113 496 0000"},
      {{"--tel", "020 7946 0018"}, 189, "020 7946 0018__", "020 7946 0018"},
      {{"--clear", "tel"}, 189, std::string(15, '_'), ""},
      {{"--fax", "+44-113"}, 204, "+44113" + std::string(9, '_'), "0113 496 0000"},
      {{"--post-code", "LS2"}, 159, "LS2______", "0113 496 0000"},
      {{"--last-phoned", "15/06/92"}, 219, "150692", "0113 496 0000"},
      {{"--clear", "phone-back"}, 225, "______", "0113 496 0000"},
      {{"--notes", ""}, 231, std::string(63, '_'), "0113 496 0000"},
      // The address is replaced whole: the lines not given are emptied.
      {{"--address", "2 LOW ST"}, 34, "2 LOW ST" + std::string(17 + 4 * 25, '_'), "0113 496 0000"},
      {{"--clear", "address"}, 34, std::string(5 * 25, '_'), "0113 496 0000"},
  };
  const std::string other = EncodeCard(2, {.company = "OTHER"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    TempDir directory;
    // A second card follows the edited one, so a write that ran past the record or moved its end
    // would show.
    WriteCardFile(directory.path(), OddCard() + other);
    std::vector<std::string> arguments = {"set", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const PlainRun run = RunOn(directory, arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string expected = OddCard();
    // The replacement is as long as what it replaces, so the expected card keeps its size and
    // every byte outside the named field, the odd ones included.
    expected.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), expected + other);
    const std::string company = c.arguments.front() == "--company" ? "Beta" : "  ACME";
    const std::string contact = c.arguments.front() == "--contact" ? "Ann" : "J SMITH";
    // The printed number is the card's place in the file, 1, not the 7 stored in it. Leading
    // blanks of the company are printed as they are held.
    EXPECT_EQ(run.out, "1\t" + company + "\t" + contact + "\t" + c.telephone + "\n");
  }
}

TEST(SetCommand, NamesTheCardAsCalledDoesAndRefusesWhatItCannotDo) {
  const std::string help = "; see 'telefiler set --help'\n";
  // The statuses separate two kinds of failure. A card that is not found, or a text that fits
  // several cards, gives 1 with no help hint; wrong arguments give 2 with the hint. With several
  // matches the candidates are listed on standard error, so standard output stays empty for a
  // script.
  struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
  } cases[] = {
      {{"set", "zeta", "--notes", "X"}, 0, "2\tZeta Ltd\tAnn Jones\t020.7946.0018\n", ""},
      {{"set", "+44 113 496 0000", "--notes", "X"}, 0, "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n", ""},
      {{"set", "3", "--notes", "X"}, 1, "", "telefiler: no card 3 in tfc1, which holds 2 cards\n"},
      {{"set", "nobody", "--notes", "X"}, 1, "", "telefiler: no card holds 'nobody'\n"},
      {{"set", "t", "--notes", "X"},
       1,
       "",
       "telefiler: 2 cards hold 't'; name the card by its number: telefiler set NUMBER\n"
       "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n2\tZeta Ltd\tAnn Jones\t020.7946.0018\n"},
      {{"set", "1"}, 2, "", "telefiler set: give at least one field, as --company TEXT" + help},
      {{"set", "1", "--clear", "phone"},
       2,
       "",
       "telefiler set: --clear 'phone' names no field (company, contact, address, post-code, tel, fax, "
       "last-phoned, phone-back, notes)" +
           help},
      {{"set", "1", "--tel", "1", "--clear", "tel"},
       2,
       "",
       "telefiler set: --tel and --clear tel both given" + help},
      {{"set", "1", "--contact", std::string(22, 'A')},
       2,
       "",
       "telefiler set: the contact is 22 characters long; the field holds 21" + help},
      {{"set", "--notes", "X"}, 2, "", "telefiler set: missing CARD" + help},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(TwoCards()));
    // The region in the environment lets +44 113 496 0000 name the card that holds 0113 496 0000.
    const PlainRun run = RunCommand(directory.path(), c.arguments,
                                    {.environment = {"PATH=/usr/bin:/bin", "TELEFILER_REGION=44"}});
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // The successful cases do rewrite the notes, so only the refused ones can expect the file
    // unchanged.
    if (c.exitStatus != 0) {
      EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(TwoCards()));
    }
  }
}

TEST(DeleteCommand, RemovesTheCardNamedAndNumbersTheLaterCardsDown) {
  const std::vector<CardFields> cards = {
      {.company = "ONE"}, {.company = "TWO"}, {.company = "THREE"}, {.company = "FOUR"}};
  // The second output line tells which cards changed number, and takes three forms: a range when
  // several cards follow, one card when one follows, and no line at all when the last card goes.
  struct {
    std::string card;
    std::size_t removed;  // from 1
    std::string out;
  } cases[] = {
      {"1", 1, "1\tONE\t\t\ncards 2 to 4 are now 1 to 3\n"},
      {"three", 3, "3\tTHREE\t\t\ncard 4 is now 3\n"},
      {"4", 4, "4\tFOUR\t\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(cards));
    const PlainRun run = RunOn(directory, {"delete", c.card});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    std::vector<CardFields> left = cards;
    // The list counts from 0 and removed from 1. For three, index 2 is erased, which leaves ONE,
    // TWO and FOUR, and encoding that list gives FOUR the number 3.
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(c.removed - 1));
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(left));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "dtmpfile"));
  }
}

TEST(DeleteCommand, RemovesNothingWhenCardNamesNoneOrTheScreenHoldsTheFile) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(TwoCards()));
  const PlainRun several = RunOn(directory, {"delete", "t"});
  EXPECT_EQ(several.exitStatus, 1);
  EXPECT_EQ(several.err,
            "telefiler: 2 cards hold 't'; name the card by its number: telefiler delete NUMBER\n"
            "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n2\tZeta Ltd\tAnn Jones\t020.7946.0018\n");
  // Cards are numbered from 1, so 0 is reported as a number with no card, just as one above the
  // last would be.
  const PlainRun none = RunOn(directory, {"delete", "0"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.err, "telefiler: no card 0 in tfc1, which holds 2 cards\n");
  {
    // The inner block ends the screen session before the file is compared below.
    PtySession screen({.directory = directory.path()});
    ASSERT_FALSE(WaitForMainMenu(screen).empty()) << screen.screenDump();
    const PlainRun refused = RunOn(directory, {"delete", "--wait", "0", "2"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "telefiler delete: tfc1 is in use by the screen or another command; see 'telefiler delete "
              "--help'\n");
    screen.send("\x1b");
    EXPECT_EQ(screen.waitForExit(), 0);
  }
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(TwoCards()));
  // Unlike add, delete does not create a missing card file: it reports it and leaves the directory
  // without one.
  const TempDir empty;
  const PlainRun missing = RunOn(empty, {"delete", "1"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.err, "telefiler: tfc1: no card file in this directory\n");
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "tfc1"));
}

TEST(WhoCommand, NamesTheCallerForAPhoneSystem) {
  TempDir directory;
  // Cards 1 and 3 hold the same number, one written with blanks and one with points, and card 2
  // has only a fax and no company. The cases thus cover several matches, a match by fax and a
  // caller named by contact alone.
  WriteCardFile(directory.path(),
                EncodeCardFile({{.company = "Acme Ltd", .contact = "J Smith", .telNo = "0113 496 0000"},
                                {.contact = "Ann Jones", .faxNo = "+441134960001"},
                                {.company = "Beta", .telNo = "0113.496.0000"}}));
  // With --name only the first matching card is printed, as company and contact joined by a comma,
  // or the contact alone when there is no company. Without it every match is listed: +44 (0)113
  // 496 0000, given as four arguments, finds cards 1 and 3. A prefix of 00 counts as + under
  // region 44.
  struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
  } cases[] = {
      {{"who", "--region", "44", "--name", "+44 113 496 0000"}, 0, "Acme Ltd, J Smith\n"},
      {{"who", "--region", "44", "--name", "00441134960001"}, 0, "Ann Jones\n"},
      {{"who", "--region", "44", "+44", "(0)113", "496", "0000"},
       0,
       "1\tAcme Ltd\tJ Smith\t0113 496 0000\n3\tBeta\t\t0113.496.0000\n"},
      {{"who", "--region", "44", "--name", "+44 113 496 0009"}, 1, ""},
      {{"who", "--region", "1", "+44 113 496 000"}, 1, ""},
      // No home region: a number without its country code is only the same digits.
      {{"who", "+44 113 496 0000"}, 1, ""},
      {{"who", "01134960000"}, 0, "1\tAcme Ltd\tJ Smith\t0113 496 0000\n3\tBeta\t\t0113.496.0000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const PlainRun run = RunOn(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(run.out, c.out);
    // A number nobody holds is an ordinary answer: status 1 with both outputs empty, so a phone
    // system has no message to filter out.
    EXPECT_EQ(run.err, "");
  }
  // Text that is no telephone number gives status 2, which lets a caller tell a bad request from
  // an unknown number.
  const PlainRun bad = RunOn(directory, {"who", "J Smith"});
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_EQ(bad.err, "telefiler who: 'J Smith' is not a telephone number; see 'telefiler who --help'\n");
  const PlainRun region = RunOn(directory, {"who", "--region", "999", "0113"});
  EXPECT_EQ(region.exitStatus, 2);
  EXPECT_EQ(
      region.err,
      "telefiler who: --region '999' is not a country calling code (as 44, 1 or 33); see 'telefiler who "
      "--help'\n");
}

}  // namespace
}  // namespace tf::e2e
