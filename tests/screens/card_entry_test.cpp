/*
 * Drives the card entry screen with scripted keys and checks the bytes of the card file, the
 * screen, the cursor and the bells that result. Most tests queue their keys through a small
 * fixture, play them in one run from the menu, and only then look at the file and the screen. Two
 * tests go round that fixture: altering a card calls the entry code on a session prepared by hand,
 * and the failing write runs on a file that may not grow. The step walk is tested as a plain
 * function, with no terminal.
 */
#include "screens/card_entry.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "support/card_screens.h"
#include "support/full_disk.h"
#include "support/golden.h"
#include "support/scenario.h"

namespace tf::testing {
namespace {

using keys::kEnter;
using keys::kEsc;
using keys::kUp;

// Keys for card entry from the menu: option A, then whatever the test types.
struct Entry {
  // Public so that tests can prepare the card file before the run and read screen, bells and text
  // after it.
  Scenario sc;
  Entry() { sc.terminal.type("a").press(kEnter); }
  Entry& type(std::string_view text) {
    sc.terminal.type(text);
    return *this;
  }
  // Only queues keys: nothing is played until run(), so a check placed before run() would see none
  // of their effects.
  Entry& press(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) sc.terminal.press(key);
    return *this;
  }
  // Enter through `n` fields.
  Entry& next(int n = 1) { return press(kEnter, n); }
  Entry& run() {
    sc.run();
    return *this;
  }
  // Reads the cards back from disk, so a card held only in memory does not count as saved.
  std::vector<CardRecord> cards() const { return ReadCards(sc.cardFile()); }
};

// The two cards already on file make the new one number 3 and put it after 2 * kRecordSize bytes.
TEST(CardEntry, ASavedCardIsAppendedByteForByte) {
  Entry e;
  WriteCards(e.sc.cardFile(),
             {TypedCard(1, {{Field::company, "OLD1"}}), TypedCard(2, {{Field::company, "OLD2"}})});
  e.type("ACME").next(kToSave).next().run();
  const std::vector<std::uint8_t> bytes = ReadBytes(e.sc.cardFile());
  ASSERT_EQ(bytes.size(), 3 * kRecordSize);
  // The number is stored in four bytes, lowest first. The braces build the string from single
  // characters, which keeps the three zero bytes; a plain literal would end at the first of them.
  // The lengths add up as 4 + 30 for the company, 5 * 25 for the address, 9 + 21 + 15 + 15, 12 for
  // the six date parts and 63 for the notes: 294 bytes, which must be the whole record.
  std::string expected = std::string{3, 0, 0, 0} + "ACME" + std::string(26, '_');
  for (int line = 0; line < 5; ++line) expected += std::string(25, '_');
  expected += std::string(9, '_') + std::string(21, '_') + std::string(15, '_') + std::string(15, '_');
  expected += std::string(12, '_') + std::string(63, '_');
  EXPECT_EQ(std::string(bytes.begin() + 2 * kRecordSize, bytes.end()), expected);
}

TEST(CardEntry, EachSavedCardIsFollowedByABlankOne) {
  Entry e;
  // BETA is typed straight after the first save with no key to move the cursor, so it lands in the
  // company only if the form has started afresh there. The first save is answered by Enter alone,
  // the second by a typed y.
  e.type("ACME").next(kToSave).next().type("BETA").next(kToSave).type("y").next().run();
  ASSERT_TRUE(e.sc.scriptRanOut);
  const auto cards = e.cards();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], TypedCard(1, {{Field::company, "ACME"}}));
  EXPECT_EQ(cards[1], TypedCard(2, {{Field::company, "BETA"}}));
  // The form is blank again and the cursor waits in the company field.
  EXPECT_TRUE(
      ScreenIs(e.sc.screen(), {{8, TitleRow(32, "Add New Records")}, {24, Row()}}, {{24, Row('b')}}, 10, 15));
}

TEST(CardEntry, EveryFieldGoesToItsPlaceInTheRecord) {
  Entry e;
  e.type("Acme Ltd")
      .next()
      .type("1 High St")
      .next()
      .type("Town")
      .next()
      .type("County")
      .next()
      .type("L4")
      .next();
  e.type("L5")
      .next()
      .type("AB1 2CD")
      .next()
      .type("Jo Bloggs")
      .next()
      .type("01632 960.1")
      .next()
      .type("0161")
      .next();
  // Single digits show the two ways of filling: a day or month gets a leading zero, so 1 becomes
  // 01, while a year keeps its digit in front, so 9 becomes 9_.
  e.type("1").next().type("2").next().type("92").next().type("15").next().type("6").next().type("9").next();
  // The first Enter leaves the notes for the save prompt and the second accepts it.
  e.type("Call back after lunch").next().next().run();
  const auto cards = e.cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0], TypedCard(1, {{Field::company, "Acme Ltd"},
                                    {Field::address1, "1 High St"},
                                    {Field::address2, "Town"},
                                    {Field::address3, "County"},
                                    {Field::address4, "L4"},
                                    {Field::address5, "L5"},
                                    {Field::postCode, "AB1 2CD"},
                                    {Field::contact, "Jo Bloggs"},
                                    {Field::telNo, "01632 960.1"},
                                    {Field::faxNo, "0161"},
                                    {Field::lastPhonedDay, "01"},
                                    {Field::lastPhonedMonth, "02"},
                                    {Field::lastPhonedYear, "92"},
                                    {Field::phoneBackDay, "15"},
                                    {Field::phoneBackMonth, "06"},
                                    {Field::phoneBackYear, "9_"},
                                    {Field::notes, "Call back after lunch"}}));
}

// Typing inserts at the cursor, and a field is entered at its first character. So B, then A after
// Up, gives AB, and C on the second return gives CAB. The x shows that leaving a field by Up keeps
// what was typed in it.
TEST(CardEntry, UpGoesBackAFieldAndStaysOnTheCompany) {
  Entry e;
  // Up in the company edits it again; Up in the first address line goes back to the company.
  e.type("B").press(kUp).type("A").next().type("x").press(kUp).type("C").next(kToSave).next().run();
  const auto cards = e.cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].field(Field::company), "CAB" + std::string(27, '_'));
  EXPECT_EQ(cards[0].field(Field::address1), "x" + std::string(24, '_'));
}

TEST(CardEntry, DatePartsAreStoredInTheirNormalForm) {
  struct Case {
    const char* typed;
    const char* day;
    const char* month;
    const char* year;
  } cases[] = {
      {"7", "07", "07", "7_"},        {"00", "__", "__", "__"}, {"0", "__", "__", "__"},
      {".5", "__", "__", ".5"},       {" 5", "05", "05", "5 "}, {"12", "12", "12", "12"},
      {"09", "09", "09", "09"},       {"", "__", "__", "__"},   {"5.", "05", "05", "5."},
      {"99", nullptr, nullptr, "99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Entry e;
    e.next(kToLastPhonedDay);
    // Day and month get the typed text unless it would be refused; the year always does.
    e.type(c.day ? c.typed : "").next().type(c.month ? c.typed : "").next().type(c.typed).next();
    // Three date parts have been passed since the jump to the day, so the remaining Enters cross
    // the second date and the notes; the last one answers the save prompt.
    e.next(kToSave - kToLastPhonedDay - 3).next().run();
    const auto cards = e.cards();
    ASSERT_EQ(cards.size(), 1u);
    if (c.day) {
      EXPECT_EQ(cards[0].field(Field::lastPhonedDay), c.day);
    }
    if (c.month) {
      EXPECT_EQ(cards[0].field(Field::lastPhonedMonth), c.month);
    }
    EXPECT_EQ(cards[0].field(Field::lastPhonedYear), c.year);
  }
}

TEST(CardEntry, ADayAbove31IsRefusedAndEditedAgainEvenOnUpOrEsc) {
  // Enter, Up and Esc are each refused once, which makes the three bells. Each refusal puts the
  // cursor back at the start of the day, so two Dels there remove 3 and 2.
  Entry e;
  e.next(kToLastPhonedDay).type("32").next();
  e.press(kUp).press(kEsc);
  // Still on the day, which shows 32: remove both digits and type 5.
  e.press(keys::kDel, 2).type("5").next().run();
  ASSERT_TRUE(e.sc.scriptRanOut);
  EXPECT_EQ(e.sc.terminal.bells(), 3u);
  EXPECT_EQ(e.sc.terminal.tones(), 0u);
  EXPECT_EQ(e.sc.text(15, 61, 8), "05/__/__");
  EXPECT_EQ(e.sc.screen().visibleRow(), 15);
  EXPECT_EQ(e.sc.screen().visibleColumn(), 64);
  // An empty bottom row shows that Esc on a refused day did not bring up the question about
  // abandoning.
  EXPECT_EQ(e.sc.text(24, 1, 80), std::string(80, ' '));
}

TEST(CardEntry, AMonthAbove12IsRefused) {
  Entry e;
  e.next(kToLastPhonedDay + 1).type("13").next().run();
  EXPECT_EQ(e.sc.terminal.bells(), 1u);
  EXPECT_EQ(e.sc.text(15, 61, 8), "__/13/__");
  EXPECT_EQ(e.sc.screen().visibleColumn(), 64);
}

// A blank day or month passes, as there is nothing yet to compare. 29 in month 2 passes too, with
// the year still blank at that point.
TEST(CardEntry, TheDayIsCheckedAgainstTheMonth) {
  struct Case {
    const char* day;
    const char* month;
    bool refused;
  } cases[] = {
      {"31", "4", true},  {"31", "2", true},   {"31", "6", true},  {"31", "9", true},
      {"31", "11", true}, {"30", "2", true},   {"29", "2", false}, {"31", "", false},
      {"", "2", false},   {"31", "12", false}, {"30", "4", false}, {"31", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day) + "/" + c.month);
    Entry e;
    e.next(kToLastPhonedDay).type(c.day).next().type(c.month).next().run();
    EXPECT_EQ(e.sc.terminal.bells(), c.refused ? 1u : 0u);
    // Refused: back on the day; accepted: on to the year.
    EXPECT_EQ(e.sc.screen().visibleColumn(), c.refused ? 61 : 67);
  }
}

TEST(CardEntry, EscInAMonthThatMakesAnImpossibleDateBeepsWithoutAsking) {
  // Three fields past the first day lies the day of the second date, on row 17. The cursor must
  // return to that day, not to the one on row 15.
  Entry e;
  e.next(kToLastPhonedDay + 3).type("31").next().type("4").press(kEsc).run();
  EXPECT_EQ(e.sc.terminal.bells(), 1u);
  EXPECT_EQ(e.sc.text(24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(e.sc.screen().visibleRow(), 17);
  EXPECT_EQ(e.sc.screen().visibleColumn(), 61);
}

TEST(CardEntry, NoImpossibleDateReachesTheSavePrompt) {
  Entry e;
  // 31/__ passes, then Up from the year to the day... the month 4 is refused on the way forward.
  e.next(kToLastPhonedDay).type("30").next().type("4").next().press(kUp).press(kUp);
  // The month already holds 04 when the day becomes 31. Enter on the day still moves on, and Enter
  // on the month sends the cursor back to the day; a check on the day as well would ring a second
  // bell.
  e.press(keys::kDel, 2).type("31").next().next().run();
  EXPECT_EQ(e.sc.terminal.bells(), 1u);
  EXPECT_EQ(e.sc.screen().visibleColumn(), 61);
  EXPECT_EQ(e.sc.text(15, 61, 8), "31/04/__");
}

TEST(CardEntry, EscAsksToAbandonAndNoGoesOnInTheSameField) {
  Entry e;
  e.type("AC").press(kEsc).run();
  EXPECT_EQ(e.sc.row(24), Row().put(19, "Abandon Option Y/N : ").str());
  EXPECT_EQ(ColourRow(e.sc.screen(), 24), Row('b').put(40, "k").str());

  // After n the text is kept and the cursor is at the start of the field again, so ME goes in
  // front of AC.
  Entry no;
  no.type("AC").press(kEsc).type("n").next().type("ME").next(kToSave).next().run();
  ASSERT_EQ(no.cards().size(), 1u);
  EXPECT_EQ(no.cards()[0].field(Field::company), "MEAC" + std::string(26, '_'));
}

TEST(CardEntry, AbandoningWritesNothingAndReturnsToTheMenu) {
  Entry e;
  // Esc comes in the fourth field, with the company already filled in, so the test covers leaving
  // a card that is partly entered.
  e.type("ACME").next(3).type("x").press(kEsc).type("y").next().run();
  ASSERT_TRUE(e.sc.scriptRanOut);
  EXPECT_TRUE(e.cards().empty());
  EXPECT_EQ(ScreenText(e.sc.screen()), MenuScreenText());
  EXPECT_EQ(ColourText(e.sc.screen()), MenuScreenColours());
}

// The cursor alone cannot tell a save from a refusal: both end at row 10, column 15, on a blank
// form or on the kept card. The count of cards written separates them.
TEST(CardEntry, TheSavePromptAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
    std::size_t cardsWritten;
    int cursorRow;
    int cursorColumn;
  } cases[] = {
      {"Enter alone saves", {kEnter}, 1, 10, 15},
      {"y saves", {"y", kEnter}, 1, 10, 15},
      {"any other letter saves", {"x", kEnter}, 1, 10, 15},
      {"n goes back to the company", {"n", kEnter}, 0, 10, 15},
      {"Esc acts as n", {kEsc}, 0, 10, 15},
      {"q leaves", {"q", kEnter}, 0, 24, 40},
      {"Up returns to the notes", {kUp}, 0, 20, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry e;
    e.type("ACME").next(kToSave);
    for (const std::string& key : c.answer) e.press(key);
    e.run();
    EXPECT_EQ(e.cards().size(), c.cardsWritten);
    EXPECT_EQ(e.sc.screen().visibleRow(), c.cursorRow);
    EXPECT_EQ(e.sc.screen().visibleColumn(), c.cursorColumn);
    // Picks out the n and Esc cases, where the form must still show the old text and the prompt
    // must be gone.
    if (c.cardsWritten == 0 && c.cursorRow == 10) {
      // The card keeps everything typed.
      EXPECT_EQ(e.sc.text(10, 15, 6), "ACME__");
      EXPECT_EQ(e.sc.row(24), std::string(80, ' '));
    }
  }
}

TEST(CardEntry, TheSavePromptShowsAYesThatIsNotTyped) {
  // No field is filled in, so this also shows that a wholly blank card gets as far as the prompt.
  Entry e;
  e.next(kToSave).run();
  EXPECT_EQ(e.sc.row(24), Row().put(22, "Save Record Y/N : ").put(40, "Y").str());
  EXPECT_EQ(ColourRow(e.sc.screen(), 24), Row('b').put(40, "k").str());
}

TEST(CardEntry, QuittingBlanksTheTitleAndTheMenuDrawsTheBlankForm) {
  Entry e;
  e.type("ACME").next(kToSave).type("q").next().run();
  EXPECT_TRUE(e.cards().empty());
  EXPECT_EQ(ScreenText(e.sc.screen()), MenuScreenText());
}

// Alter mode without the find screen: a session set up as the card prompts leave it.
TEST(CardEntry, AlterModeRewritesTheCardInPlace) {
  TempDir dir;
  WriteCards(dir / "tfc1", {TypedCard(1, {{Field::company, "ONE"}}), TypedCard(2, {{Field::company, "TWO"}}),
                            TypedCard(3, {{Field::company, "THREE"}})});
  FakeTerminal terminal;
  terminal.type("X").press(kEnter);
  // With the Enter after X this makes kToSave, which ends on the save prompt; the separate Enter
  // below answers it.
  for (int i = 0; i < kToSave - 1; ++i) terminal.press(kEnter);
  terminal.press(kEnter);
  Console console(terminal);
  Session s(console);
  // The directory has to be set before the file is opened, and the file opened before card 2 is
  // read.
  s.store.directory = dir.path();
  OpenCardFile(s.store);
  ReadCard(s.store, 2);
  s.store.currentCard = 2;
  s.altering = true;
  CardEntry(s);
  // Altering ends with the one card: the mode is switched off, the count stays at 3 and the entry
  // returns without offering a blank form.
  EXPECT_FALSE(s.altering);
  EXPECT_EQ(s.store.cardCount, 3);
  EXPECT_EQ(terminal.script.size(), 0u);
  const auto cards = ReadCards(dir / "tfc1");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0], TypedCard(1, {{Field::company, "ONE"}}));
  EXPECT_EQ(cards[1], TypedCard(2, {{Field::company, "XTWO"}}));
  EXPECT_EQ(cards[2], TypedCard(3, {{Field::company, "THREE"}}));
  EXPECT_EQ(console.screen().rowText(8), std::string(80, ' '));
}

// The step walk alone: every move from a field, from the first and last fields, and from the save
// prompt, both when adding and when altering.
TEST(CardEntryWalk, EachMoveLeadsToItsStep) {
  // Steps 1 to 17 are the fields in card order, so 11 and 12 are the first date's day and month.
  // Only a save depends on the mode: adding starts again at step 1, altering is done.
  struct Case {
    int step;
    EntryMove move;
    bool altering;
    int expected;
  } cases[] = {
      {5, EntryMove::next, false, 6},
      {17, EntryMove::next, false, kEntrySavePrompt},
      {5, EntryMove::back, false, 4},
      {1, EntryMove::back, false, 1},
      {kEntrySavePrompt, EntryMove::back, false, 17},
      {5, EntryMove::same, false, 5},
      {12, EntryMove::toDay, false, 11},
      {7, EntryMove::leave, false, kEntryDone},
      {kEntrySavePrompt, EntryMove::leave, true, kEntryDone},
      {kEntrySavePrompt, EntryMove::restart, false, 1},
      {kEntrySavePrompt, EntryMove::restart, true, 1},
      {kEntrySavePrompt, EntryMove::save, false, 1},
      {kEntrySavePrompt, EntryMove::save, true, kEntryDone},
  };
  for (const Case& c : cases) {
    // The leading colons are needed because these tests live in tf::testing, which hides the test
    // library's own namespace of that name.
    SCOPED_TRACE(::testing::Message()
                 << "step " << c.step << " move " << static_cast<int>(c.move) << " altering " << c.altering);
    EXPECT_EQ(nextEntryStep(c.step, c.move, c.altering), c.expected);
  }
}

// A write that fails (the file may not grow: as the disk being full) ends in the fatal-error
// report, and the cards already on file stay as they were.
TEST(CardEntry, AFailingWriteEndsInTheFatalReportWithTheCardsIntact) {
  TempDir dir;
  const std::vector<CardRecord> before = {TypedCard(1, {{Field::company, "KEEP"}})};
  WriteCards(dir / "tfc1", before);
  FakeTerminal terminal;
  terminal.type("a").press(kEnter).type("NEW");
  for (int i = 0; i < kToSave + 1; ++i) terminal.press(kEnter);
  terminal.type(" ");
  // The file may hold kRecordSize bytes and the card KEEP already fills them, so the new card has
  // no room at all.
  EXPECT_EQ(RunOnAFullDisk(terminal, dir.path(), kRecordSize, "Disk full"), 1);
  EXPECT_EQ(ReadCards(dir / "tfc1"), before);
  // The size is checked as well, so that not even part of the new record may remain behind the old
  // card.
  EXPECT_EQ(ReadBytes(dir / "tfc1").size(), kRecordSize);
}

}  // namespace
}  // namespace tf::testing
