// `telefiler called` as a user runs it after a call: the card it names, the dates it stores, what
// it refuses, the screen's lock, and what `due` lists afterwards.

#include <gtest/gtest.h>

#include "e2e/command_run.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Tests here write a card file `tfc1` into a temporary directory, run the command there, and
// compare its exit status, output and error text with what is expected. The file is then read back
// and compared whole with one encoded from the same cards, so a byte changed in the wrong place
// fails just as a wrong date does. RoundCards gives the starting cards and RoundCardsWith the
// expected result. Table cases each get their own directory, because a successful call rewrites
// the card file. Later tests follow the effect through `due` and run the command while the screen
// is open.
constexpr std::size_t kLastPhonedAt = 219;  // the six date parts: Last Phoned, then Phone Back
// Six parts of two bytes each, so the dates fill bytes 219 to 230 of a card, counted from 0.
constexpr std::size_t kDatesSize = 12;

// Three cards, two of them ACME, every one with dates already set.
std::vector<CardFields> RoundCards() {
  // Other tests rest on these details: "acme" must match two cards, "zeta" and "bob" one each. The
  // first card's year "7_" is half filled, which shows whether a kept date is copied as it stands,
  // and the third card has no telephone number, so its output line ends in an empty field.
  return {
      {.company = "ACME WIDGETS",
       .contact = "J SMITH",
       .telNo = "0113 496 0000",
       .lastPhoned = {"01", "01", "90"},
       .phoneBack = {"10", "06", "7_"}},
      {.company = "Zeta Ltd",
       .contact = "Ann Jones",
       .telNo = "020.7946.0018",
       .lastPhoned = {"02", "02", "91"},
       .phoneBack = {"11", "06", "92"}},
      {.company = "ACME LTD",
       .contact = "BOB",
       .lastPhoned = {"03", "03", "92"},
       .phoneBack = {"12", "06", "92"}},
  };
}

// The round's cards with card `number` given new dates.
std::string RoundCardsWith(std::size_t number, std::array<std::string, 3> lastPhoned,
                           std::array<std::string, 3> phoneBack) {
  // `number` counts from 1, as on the command line, and must be 1 to 3: it is used as an index
  // without a check. An empty string for a part stands for a cleared one.
  std::vector<CardFields> cards = RoundCards();
  cards[number - 1].lastPhoned = lastPhoned;
  cards[number - 1].phoneBack = phoneBack;
  return EncodeCardFile(cards);
}

// No phone-back option is given in these cases, so every successful call also clears the old Phone
// Back, printed as "__/__/__". The number may have leading zeros: "03" is card 3. The digits "020
// 7946 0018" match "020.7946.0018" although the separators differ.
TEST(CalledCommand, NamesTheCardByItsNumberOrByTheTextOnlyItHolds) {
  struct {
    std::vector<std::string> card;
    std::size_t number;
    std::string line;
  } cases[] = {
      {{"2"}, 2, "__/__/__\tZeta Ltd\tAnn Jones\t020.7946.0018\n"},
      {{"03"}, 3, "__/__/__\tACME LTD\tBOB\t\n"},
      {{"zeta"}, 2, "__/__/__\tZeta Ltd\tAnn Jones\t020.7946.0018\n"},  // letter case ignored
      {{"acme widgets"}, 1, "__/__/__\tACME WIDGETS\tJ SMITH\t0113 496 0000\n"},
      {{"bob"}, 3, "__/__/__\tACME LTD\tBOB\t\n"},                               // the contact
      {{"020 7946 0018"}, 2, "__/__/__\tZeta Ltd\tAnn Jones\t020.7946.0018\n"},  // telephone digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card.back());
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
    std::vector<std::string> arguments = {"called", "--date", "15/06/92"};
    arguments.insert(arguments.end(), c.card.begin(), c.card.end());
    const PlainRun run = RunCommand(directory.path(), arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.line);
    EXPECT_EQ(run.err, "");
    // Comparing the whole file also proves that the two cards not named were left alone.
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"),
              RoundCardsWith(c.number, {"15", "06", "92"}, {"", "", ""}));
  }
}

// The printed line and the stored bytes are checked separately, since a cleared part is empty in
// the card but shown as "__". Day counts run over real month lengths: 17 days from 15/06/92 passes
// the 30 days of June and gives 02/07/92, and 365 days from 01/03/23 stops at 29/02/24 because
// that year has a leap day.
TEST(CalledCommand, SetsThePhoneBackEachWayOnTheRealCalendar) {
  struct {
    std::vector<std::string> options;
    std::array<std::string, 3> lastPhoned;
    std::array<std::string, 3> phoneBack;  // "" each: cleared
  } cases[] = {
      {{"--date", "15/06/92"}, {"15", "06", "92"}, {"", "", ""}},
      {{"--date", "15/06/92", "--keep-back"}, {"15", "06", "92"}, {"10", "06", "7_"}},
      {{"--date", "15/06/92", "--back", "7"}, {"15", "06", "92"}, {"22", "06", "92"}},
      {{"--date", "15/06/92", "--back", "0"}, {"15", "06", "92"}, {"15", "06", "92"}},
      {{"--date=15/06/92", "--back=17"}, {"15", "06", "92"}, {"02", "07", "92"}},
      {{"--date", "15/06/92", "--back-on", "05/07/92"}, {"15", "06", "92"}, {"05", "07", "92"}},
      // Card entry takes the 29th of February in any year, and stores a year 00 as "__".
      {{"--date", "15/06/92", "--back-on", "29/02/93"}, {"15", "06", "92"}, {"29", "02", "93"}},
      {{"--date", "15/06/92", "--back-on", "01/01/00"}, {"15", "06", "92"}, {"01", "01", ""}},
      // Month ends, February in and out of a leap year, the turn of a year.
      {{"--date", "30/04/92", "--back", "1"}, {"30", "04", "92"}, {"01", "05", "92"}},
      {{"--date", "31/01/92", "--back", "3"}, {"31", "01", "92"}, {"03", "02", "92"}},
      {{"--date", "28/02/23", "--back", "1"}, {"28", "02", "23"}, {"01", "03", "23"}},
      {{"--date", "28/02/24", "--back", "1"}, {"28", "02", "24"}, {"29", "02", "24"}},
      {{"--date", "29/02/24", "--back", "1"}, {"29", "02", "24"}, {"01", "03", "24"}},
      {{"--date", "01/03/23", "--back", "365"}, {"01", "03", "23"}, {"29", "02", "24"}},
      {{"--date", "31/12/92", "--back", "1"}, {"31", "12", "92"}, {"01", "01", "93"}},
      {{"--date", "20/12/24", "--back", "14"}, {"20", "12", "24"}, {"03", "01", "25"}},
      {{"--date", "31/12/99", "--back", "1"}, {"31", "12", "99"}, {"01", "01", ""}},
      {{"--date", "01/01/00", "--keep-back"}, {"01", "01", ""}, {"10", "06", "7_"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"called"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The card comes last, after the options. Card 1 is used because its "7_" year makes the
    // --keep-back cases telling: a date rebuilt from numbers could not give it back.
    arguments.push_back("1");
    SCOPED_TRACE(::testing::PrintToString(arguments));
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
    const PlainRun run = RunCommand(directory.path(), arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Only a wholly empty part becomes "__"; a half-filled one such as "7_" is printed unchanged,
    // giving "10/06/7_".
    const auto shown = [](const std::string& part) { return part.empty() ? std::string("__") : part; };
    EXPECT_EQ(run.out, shown(c.phoneBack[0]) + "/" + shown(c.phoneBack[1]) + "/" + shown(c.phoneBack[2]) +
                           "\tACME WIDGETS\tJ SMITH\t0113 496 0000\n");
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), RoundCardsWith(1, c.lastPhoned, c.phoneBack));
  }
}

// With --back 0 the Phone Back falls on the day of the call, so one value checks both the date
// taken by default and the date counted from it.
TEST(CalledCommand, TakesTodayWithoutADate) {
  const std::string today = TodayShown();
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
  const PlainRun run = RunCommand(directory.path(), {"called", "--back", "0", "zeta"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, today + "\tZeta Ltd\tAnn Jones\t020.7946.0018\n");
  // Cuts DD/MM/YY at offsets 0, 3 and 6, stepping over the slashes: "15/06/92" gives "15", "06"
  // and "92".
  const std::array<std::string, 3> parts = {today.substr(0, 2), today.substr(3, 2), today.substr(6, 2)};
  // A year 00 is stored as "__", as card entry stores it.
  std::array<std::string, 3> stored = parts;
  if (stored[2] == "00") stored[2] = "";
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), RoundCardsWith(2, stored, stored));
}

// The expected file is the original bytes with only the date field replaced, not a card encoded
// afresh, because encoding again could hide a change to the unusual bytes set here.
TEST(CalledCommand, LeavesEveryOtherByteOfTheCardAsItWas) {
  // A card no editor wrote: a sequence unlike its place, blanks after texts, bytes above 126 and a
  // company with leading blanks, which the letter scans would move.
  std::string card = EncodeCard(7, {.company = "  ACME",
                                    .address = {"1 HIGH ST   ", "LEEDS"},
                                    .postCode = "LS1",
                                    .contact = "J SMITH",
                                    .telNo = "0113 496 0000",
                                    .faxNo = "0113.496",
                                    .lastPhoned = {"1 ", "2", "9_"},
                                    .notes = "CALL   MONDAY"});
  card[40] = '\xe9';
  card[293] = '\x01';
  // A second card follows directly, so a write that ran past the end of the first would show. Its
  // own sequence is 2, while the card before it carries 7.
  const std::string other = EncodeCard(2, {.company = "OTHER", .phoneBack = {"01", "01", "92"}});
  TempDir directory;
  WriteCardFile(directory.path(), card + other);
  // The "1" picks the card by its place in the file; the sequence 7 stored in it plays no part.
  const PlainRun run = RunCommand(directory.path(), {"called", "--date", "15/06/92", "--back", "14", "1"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "29/06/92\t  ACME\tJ SMITH\t0113 496 0000\n");
  std::string expected = card;
  // Twelve bytes replace twelve, so nothing after them moves. They read 15 06 92 for Last Phoned
  // and 29 06 92 for Phone Back, 14 days later.
  expected.replace(kLastPhonedAt, kDatesSize, "150692290692");
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), expected + other);
}

// Status 2 marks arguments that are wrong in themselves, and status 1 a well-formed call that the
// cards in the file cannot satisfy. The two date options differ in strictness: --date must be a
// real day, so 29/02/93 is refused here, while --back-on accepts that same date.
TEST(CalledCommand, RefusesWhatItCannotDoAndChangesNothing) {
  const std::string help = "; see 'telefiler called --help'\n";
  // The cases sit on the edges of each rule: 100000 is one past the largest day count, card 4 one
  // past the last card and card 0 one before the first. The twenty-digit number is too large for
  // 64 bits, and must be reported as typed, not wrapped round to some other card.
  struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string err;
  } cases[] = {
      {{"called", "--back-on", "31/04/92", "1"},
       2,
       "telefiler called: --back-on '31/04/92' is not a possible day (DD/MM/YY)" + help},
      {{"called", "--back-on", "30/02/92", "1"},
       2,
       "telefiler called: --back-on '30/02/92' is not a possible day (DD/MM/YY)" + help},
      {{"called", "--back-on", "32/01/92", "1"},
       2,
       "telefiler called: --back-on '32/01/92' is not a possible day (DD/MM/YY)" + help},
      {{"called", "--back-on", "15/13/92", "1"},
       2,
       "telefiler called: --back-on '15/13/92' is not a possible day (DD/MM/YY)" + help},
      {{"called", "--back-on", "1/7/92", "1"},
       2,
       "telefiler called: --back-on '1/7/92' is not a possible day (DD/MM/YY)" + help},
      {{"called", "--date", "29/02/93", "1"},
       2,
       "telefiler called: --date '29/02/93' is not a day of the calendar (DD/MM/YY)" + help},
      {{"called", "--back", "-3", "1"},
       2,
       "telefiler called: --back '-3' is not a number of days (0 to 99999)" + help},
      {{"called", "--back", "2w", "1"},
       2,
       "telefiler called: --back '2w' is not a number of days (0 to 99999)" + help},
      {{"called", "--back", "100000", "1"},
       2,
       "telefiler called: --back '100000' is not a number of days (0 to 99999)" + help},
      {{"called", "--back", "3", "--keep-back", "1"},
       2,
       "telefiler called: give only one of --back, --back-on and --keep-back" + help},
      {{"called", "--back-on", "01/07/92", "--back", "3", "1"},
       2,
       "telefiler called: give only one of --back, --back-on and --keep-back" + help},
      {{"called", "--keep-back", "--back-on", "01/07/92", "1"},
       2,
       "telefiler called: give only one of --back, --back-on and --keep-back" + help},
      {{"called"}, 2, "telefiler called: missing CARD" + help},
      {{"called", ""}, 2, "telefiler called: CARD is empty" + help},
      {{"called", "acme", "ltd"}, 2, "telefiler called: unexpected argument 'ltd'" + help},
      {{"called", "4"}, 1, "telefiler: no card 4 in tfc1, which holds 3 cards\n"},
      {{"called", "0"}, 1, "telefiler: no card 0 in tfc1, which holds 3 cards\n"},
      {{"called", "99999999999999999999"},
       1,
       "telefiler: no card 99999999999999999999 in tfc1, which holds 3 cards\n"},
      // Digits are a card's number, never a telephone number.
      {{"called", "0113496"}, 1, "telefiler: no card 0113496 in tfc1, which holds 3 cards\n"},
      {{"called", "nobody"}, 1, "telefiler: no card holds 'nobody'\n"},
      {{"called", "--back", "7", "acme"},
       1,
       "telefiler: 2 cards hold 'acme'; name the one rung by its number: telefiler called NUMBER\n"
       "1\tACME WIDGETS\tJ SMITH\t0113 496 0000\n"
       "3\tACME LTD\tBOB\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
    const PlainRun run = RunCommand(directory.path(), c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // Even the list of matching cards for an ambiguous name goes to standard error, so a script
    // reading the output never takes it for a recorded call.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(RoundCards()));
  }
}

// Years 00 to 68 mean 2000 to 2068 and 69 to 99 mean 1969 to 1999. From 30/12/68 one day more
// reaches the last day and is stored, while two give 01/01/2069, which would be read back as 1969,
// so the call is refused.
TEST(CalledCommand, APhoneBackPastTheLastDayATwoDigitYearNamesIsAUsageError) {
  const std::string last =
      ", after 31/12/2068, the last day a card's two-digit year can name; see "
      "'telefiler called --help'\n";
  struct {
    std::vector<std::string> options;
    int exitStatus;
    std::string err;                       // for a refusal
    std::array<std::string, 3> phoneBack;  // for a call recorded
  } cases[] = {
      {{"--date", "15/06/25", "--back", "16000"},
       2,
       "telefiler called: --back '16000' phones back on 05/04/2069" + last,
       {}},
      // 2100 would be stored as an empty year, due at once.
      {{"--date", "15/06/25", "--back", "27000"},
       2,
       "telefiler called: --back '27000' phones back on 18/05/2099" + last,
       {}},
      {{"--date", "30/12/68", "--back", "1"}, 0, "", {"31", "12", "68"}},
      {{"--date", "30/12/68", "--back", "2"},
       2,
       "telefiler called: --back '2' phones back on 01/01/2069" + last,
       {}},
      {{"--date", "31/12/68", "--back-on", "31/12/68"}, 0, "", {"31", "12", "68"}},
      // A two-digit year names no later day: 69 is 1969.
      {{"--date", "31/12/68", "--back-on", "01/01/69"}, 0, "", {"01", "01", "69"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"called"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("1");
    SCOPED_TRACE(::testing::PrintToString(arguments));
    TempDir directory;
    WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
    const PlainRun run = RunCommand(directory.path(), arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err, c.err);
    // A recorded call takes its Last Phoned from options[1], so --date and its value must stay
    // first in each case. A refused call must leave the file as written.
    const std::string after =
        c.exitStatus == 0
            ? RoundCardsWith(
                  1, {c.options[1].substr(0, 2), c.options[1].substr(3, 2), c.options[1].substr(6, 2)},
                  c.phoneBack)
            : EncodeCardFile(RoundCards());
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), after);
  }
  // From today, whatever today is, 27000 days is past 2068.
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
  const PlainRun run = RunCommand(directory.path(), {"called", "--back", "27000", "1"});
  EXPECT_EQ(run.exitStatus, 2);
  // The day in the middle of the message depends on when the test runs, so only the text on either
  // side of it is compared.
  EXPECT_TRUE(run.err.starts_with("telefiler called: --back '27000' phones back on ")) << run.err;
  EXPECT_TRUE(run.err.ends_with(last)) << run.err;
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(RoundCards()));
}

TEST(CalledCommand, WithoutACardFileSaysSoAndCreatesNone) {
  TempDir directory;
  const PlainRun run = RunCommand(directory.path(), {"called", "--back", "7", "acme"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "telefiler: tfc1: no card file in this directory\n");
  // The refusal must leave nothing at all behind, not just no card file.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// Asks `due` about three days in a row: the card must be missing on the day before its Phone Back
// and listed both on that day and after it. This ties the date `called` stores to the way `due`
// reads it.
TEST(CalledCommand, TheCardIsDueFromItsNewPhoneBackOn) {
  struct {
    std::vector<std::string> called;
    const char* dayBefore;
    const char* phoneBack;
    const char* dayAfter;
  } cases[] = {
      {{"--date", "28/02/24", "--back", "1"}, "28/02/24", "29/02/24", "01/03/24"},
      {{"--date", "27/02/23", "--back", "1"}, "27/02/23", "28/02/23", "01/03/23"},
      {{"--date", "31/12/92", "--back", "1"}, "31/12/92", "01/01/93", "02/01/93"},
      {{"--date", "15/06/92", "--back", "16"}, "30/06/92", "01/07/92", "02/07/92"},
      {{"--date", "15/06/92", "--back-on", "31/07/92"}, "30/07/92", "31/07/92", "01/08/92"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phoneBack);
    TempDir directory;
    // The starting Phone Back of 01/01/90 is earlier than every day asked about, so the card would
    // be listed on the day before as well if the call failed to replace it.
    WriteCardFile(directory.path(), EncodeCardFile({{.company = "RUNG", .phoneBack = {"01", "01", "90"}}}));
    std::vector<std::string> arguments = {"called"};
    arguments.insert(arguments.end(), c.called.begin(), c.called.end());
    arguments.push_back("rung");
    ASSERT_EQ(RunCommand(directory.path(), arguments).exitStatus, 0);
    const std::string line = std::string(c.phoneBack) + "\tRUNG\t\t\n";
    // The braced list needs pairs of one type, hence std::string() for the empty listing: a plain
    // "" would make a pair of a different type and not compile.
    for (const auto& [day, listed] :
         {std::pair{c.dayBefore, std::string()}, std::pair{c.phoneBack, line}, std::pair{c.dayAfter, line}}) {
      SCOPED_TRACE(day);
      const PlainRun due = RunCommand(directory.path(), {"due", "--date", day});
      EXPECT_EQ(due.exitStatus, 0) << due.err;
      EXPECT_EQ(due.out, listed);
    }
  }
}

TEST(CalledCommand, ACardRungWithNoPhoneBackIsNoLongerDue) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
  // Shows first that all three cards are due, so the missing line later can only come from the
  // call. The half-filled year "7_" counts as due too.
  ASSERT_EQ(RunCommand(directory.path(), {"due", "--date", "15/06/92"}).out,
            "10/06/7_\tACME WIDGETS\tJ SMITH\t0113 496 0000\n"
            "11/06/92\tZeta Ltd\tAnn Jones\t020.7946.0018\n"
            "12/06/92\tACME LTD\tBOB\t\n");
  ASSERT_EQ(RunCommand(directory.path(), {"called", "--date", "15/06/92", "zeta"}).exitStatus, 0);
  // Not even on the last day a two-digit year can name.
  for (const char* day : {"15/06/92", "31/12/99"}) {
    SCOPED_TRACE(day);
    const PlainRun due = RunCommand(directory.path(), {"due", "--date", day});
    EXPECT_EQ(due.out,
              "10/06/7_\tACME WIDGETS\tJ SMITH\t0113 496 0000\n"
              "12/06/92\tACME LTD\tBOB\t\n");
  }
}

// The refused call must change neither the file nor the running screen. Only after the screen has
// exited may another call write.
TEST(CalledCommand, IsRefusedWhileTheScreenHoldsTheCardFileThroughTheWait) {
  TempDir directory;
  WriteCardFile(directory.path(), EncodeCardFile(RoundCards()));
  {
    PtySession screen({.directory = directory.path()});
    // Waiting for the main menu makes sure that the screen has started before the command runs;
    // otherwise the two would race for the card file.
    ASSERT_FALSE(WaitForMainMenu(screen).empty()) << screen.screenDump();
    // A wait of 0 seconds keeps the test from pausing for a lock that will not be released while
    // the screen runs.
    const PlainRun run = RunCommand(directory.path(), {"called", "--wait", "0", "--back", "7", "2"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "telefiler called: tfc1 is in use by the screen or another command; see 'telefiler called --help'\n");
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), EncodeCardFile(RoundCards()));
    ASSERT_TRUE(screen.running());
    // Esc at the main menu ends the program. Waiting for its exit before leaving the block means
    // the next call cannot meet a file still in use.
    screen.send("\x1b");
    EXPECT_EQ(screen.waitForExit(), 0);
  }
  // With the screen gone the same call goes through.
  const PlainRun run = RunCommand(directory.path(), {"called", "--date", "15/06/92", "--back", "7", "2"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadFile(directory.path() / "tfc1"), RoundCardsWith(2, {"15", "06", "92"}, {"22", "06", "92"}));
}

// The program's help must hold the full usage line, while the command's own help is searched only
// for key phrases, so its wording can change without breaking the test.
TEST(CalledCommand, HelpShowsTheCommandAndTheDailyRound) {
  TempDir directory;
  const PlainRun program = RunCommand(directory.path(), {"--help"});
  EXPECT_NE(program.out.find("telefiler called [--back DAYS | --back-on DD/MM/YY | --keep-back] "
                             "[--date DD/MM/YY] [--wait SECONDS] CARD\n"),
            std::string::npos)
      << program.out;
  const PlainRun run = RunCommand(directory.path(), {"called", "--help"});
  EXPECT_EQ(run.exitStatus, 0);
  for (const char* shown : {"telefiler due ", "telefiler called NAME --back 14", "--back DAYS",
                            "--back-on DD/MM/YY", "--keep-back", "--date DD/MM/YY"}) {
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
  }
  // Asking for help works without a card file and must not create one.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
}  // namespace tf::e2e
