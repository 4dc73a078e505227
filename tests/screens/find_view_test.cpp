// Find / Alter Record and View All, run as the whole program on the fake terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/card_screens.h"

namespace tf::testing {
namespace {

using keys::kEnter;
using keys::kEsc;
using keys::kUp;

std::vector<CardRecord> AcmeAlphaBeta() { return CompanyCards({"Acme", "Alpha", "Beta"}); }

TEST(FindView, ViewAllGoesLetterByLetterWithNoPromptBeforeTheFirstCard) {
  Scenario sc;
  WriteCards(sc.cardFile(), AcmeAlphaBeta());
  sc.terminal.type("v").press(kEnter);
  const auto first = sc.mark();
  PressTimes(sc.terminal, kEnter, 3);
  const auto keyWait = sc.mark();
  sc.terminal.type("z");
  sc.run();
  EXPECT_TRUE(ScreenIs(sc.waitAt(first),
                       {{8, kViewTitle}, {10, CompanyRow(Typed("Alpha", 30))}, {24, CardPromptRow()}},
                       {{24, AnswerCellColours(41)}}, 24, 41));
  EXPECT_EQ(PromptedCompanies(sc, CardPromptRow(), 41), (std::vector<std::string>{"Alpha", "Acme", "Beta"}));
  EXPECT_TRUE(ScreenIs(sc.waitAt(keyWait),
                       {{8, kViewTitle}, {10, CompanyRow(Typed("Beta", 30))}, {24, PressAnyKeyRow()}},
                       {{24, Row('b')}}, 24, 27));
}

// Which cards each scan puts to the user, in order; after the last one (or at once) the key wait,
// and after the key the menu with the blank form. The card file is never changed by a scan.
TEST(FindView, WhichCardsAScanShows) {
  const std::string allBlank(30, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> companies;
    std::vector<std::string> keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"find by lower case", {"Acme", "Alpha", "Beta"}, {"f", kEnter, "a", kEnter}, {"Alpha", "Acme"}},
      {"find by upper case", {"Acme", "Alpha", "Beta"}, {"f", kEnter, "A", kEnter}, {"Alpha", "Acme"}},
      {"a lower-case company by a", {"acme co", "Beta"}, {"f", kEnter, "a", kEnter}, {"acme co"}},
      {"a lower-case company by A", {"acme co", "Beta"}, {"f", kEnter, "A", kEnter}, {"acme co"}},
      {"view all takes lower case too", {"beta", "Acme"}, {"v", kEnter}, {"Acme", "beta"}},
      {"leading blanks are passed over", {"   Zed", "Zulu"}, {"f", kEnter, "z", kEnter}, {"Zulu", "Zed"}},
      {"a digit company by its digit", {"4Wheels", "Axle"}, {"f", kEnter, "4", kEnter}, {"4Wheels"}},
      {"view all never shows a digit company", {"4Wheels", "Axle", " 9Lives"}, {"v", kEnter}, {"Axle"}},
      {"an all-blank company by one blank", {allBlank, "Beta"}, {"f", kEnter, " ", kEnter}, {""}},
      {"view all never shows an all-blank company", {allBlank}, {"v", kEnter}, {}},
      {"a letter nothing matches", {"Acme", "Beta"}, {"f", kEnter, "q", kEnter}, {}},
      {"find in an empty file", {}, {"f", kEnter, "a", kEnter}, {}},
      {"view all of an empty file", {}, {"v", kEnter}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), CompanyCards(c.companies));
    const std::vector<std::uint8_t> before = ReadBytes(sc.cardFile());
    for (const std::string& key : c.keys) sc.terminal.press(key);
    PressTimes(sc.terminal, kEnter, static_cast<int>(c.shown.size()));
    const auto keyWait = sc.mark();
    sc.terminal.press(kEsc);  // any key, Esc included, ends the wait
    const auto menu = sc.mark();
    sc.run();
    EXPECT_EQ(PromptedCompanies(sc, CardPromptRow(), 41), c.shown);
    EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
    EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
    EXPECT_TRUE(sc.scriptRanOut);
    EXPECT_EQ(ReadBytes(sc.cardFile()), before);
  }
}

// The scan strips the leading blanks in memory: the card shows its text followed by blanks on
// black where "_" was, and the file keeps the blanks.
TEST(FindView, ACompanyWithLeadingBlanksIsShownWithoutThem) {
  Scenario sc;
  WriteCards(sc.cardFile(), CompanyCards({"   Zed"}));
  const std::vector<std::uint8_t> before = ReadBytes(sc.cardFile());
  sc.terminal.type("f").press(kEnter).type("z").press(kEnter);
  const auto shown = sc.mark();
  sc.run();
  const std::string stripped = "Zed" + std::string(24, '_') + "   ";
  EXPECT_TRUE(ScreenIs(sc.waitAt(shown), {{8, kFindTitle}, {10, CompanyRow(stripped)}, {24, CardPromptRow()}},
                       {{24, AnswerCellColours(41)}}, 24, 41));
  EXPECT_EQ(ReadBytes(sc.cardFile()), before);
}

// "a" at a card prompt, however the answer is ended, alters that card under the "Alter Record" title.
TEST(FindView, AnAAtTheCardPromptStartsTheAlteration) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
  } cases[] = {
      {"a and Enter", {"a", kEnter}},
      {"A and Enter", {"A", kEnter}},
      {"a and Up", {"a", kUp}},
      {"a and Esc: the answer counts before Esc", {"a", kEsc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), AcmeAlphaBeta());
    sc.terminal.type("f").press(kEnter).type("a").press(kEnter);
    for (const std::string& key : c.answer) sc.terminal.press(key);
    const auto altering = sc.mark();
    sc.run();
    EXPECT_TRUE(ScreenIs(sc.waitAt(altering),
                         {{8, kAlterTitle}, {10, CompanyRow(Typed("Alpha", 30))}, {24, Row()}},
                         {{24, Row('b')}}, 10, 15));
  }
}

TEST(FindView, AnAlteredCardIsWrittenInItsPlaceAndTheScreenEndsAtOnce) {
  Scenario sc;
  WriteCards(sc.cardFile(), AcmeAlphaBeta());
  sc.terminal.type("f").press(kEnter).type("a").press(kEnter).type("a").press(kEnter);
  sc.terminal.type("X");
  PressTimes(sc.terminal, kEnter, kToSave);
  const auto savePrompt = sc.mark();
  sc.terminal.press(kEnter);
  const auto menu = sc.mark();
  // Then a new card: it must go after the three, numbered 4.
  sc.terminal.type("a").press(kEnter).type("NEW");
  PressTimes(sc.terminal, kEnter, kToSave + 1);
  sc.run();
  ASSERT_TRUE(sc.scriptRanOut);
  EXPECT_EQ(sc.waitAt(savePrompt).rowText(8), kAlterTitle);
  // No further card (Acme would be next) and no key wait: straight back to the menu.
  EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  EXPECT_EQ(PromptedCompanies(sc, CardPromptRow(), 41), std::vector<std::string>{"Alpha"});
  const std::vector<std::uint8_t> bytes = ReadBytes(sc.cardFile());
  EXPECT_EQ(bytes, CardBytes(CompanyCards({"Acme", "XAlpha", "Beta", "NEW"})));
  ASSERT_EQ(bytes.size(), 4 * kRecordSize);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kRecordSize, bytes.begin() + kRecordSize + 4),
            (std::vector<std::uint8_t>{2, 0, 0, 0}));
}

// An alteration left without saving writes nothing and leaves no trace of Alter mode: the screen
// ends at once and the next "Add New Records" appends a card instead of overwriting one.
TEST(FindView, AnAlterationLeftUnsavedChangesNothing) {
  struct Case {
    const char* name;
    int entersFirst;
    std::vector<std::string> leave;
  } cases[] = {
      {"q at the save prompt", kToSave, {"q", kEnter}},
      {"abandoned", 0, {kEsc, "y", kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), AcmeAlphaBeta());
    sc.terminal.type("f").press(kEnter).type("a").press(kEnter).type("a").press(kEnter).type("X");
    PressTimes(sc.terminal, kEnter, c.entersFirst);
    for (const std::string& key : c.leave) sc.terminal.press(key);
    const auto menu = sc.mark();
    sc.terminal.type("a").press(kEnter).type("NEW");
    PressTimes(sc.terminal, kEnter, kToSave + 1);
    sc.run();
    EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
    EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(CompanyCards({"Acme", "Alpha", "Beta", "NEW"})));
  }
}

TEST(FindView, EscAtTheLetterPromptAsksToAbandon) {
  Scenario sc;
  WriteCards(sc.cardFile(), AcmeAlphaBeta());
  sc.terminal.type("f").press(kEnter);
  const AbandonMarks marks = DeclineThenAbandon(sc);
  sc.run();
  EXPECT_TRUE(ScreenIs(sc.waitAt(marks.question), {{8, kFindTitle}, {24, AbandonPromptRow()}}, {}, 24, 40));
  EXPECT_TRUE(ScreenIs(sc.waitAt(marks.again), {{8, kFindTitle}, {24, LetterPromptRow()}}, {}, 24, 40));
  EXPECT_TRUE(ScreenIs(sc.waitAt(marks.menu), {}, {}, 24, 40));
  EXPECT_TRUE(PromptedCompanies(sc, CardPromptRow(), 41).empty());
  EXPECT_TRUE(sc.terminal.sounds.empty());
}

}  // namespace
}  // namespace tf::testing
