// Delete Record, run as the whole program on the fake terminal: the cards put to the user, and the
// card file after each deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/card_screens.h"

namespace tf::testing {
namespace {

using keys::kEnter;
using keys::kEsc;
using keys::kUp;

// Cards 2 and 4 begin with D.
std::vector<CardRecord> FiveCards() { return CompanyCards({"Acme", "Delta", "Beta", "Dingo", "Echo"}); }

std::vector<std::string> DeletePrompts(const Scenario& sc) {
  return PromptedCompanies(sc, DeletePromptRow(), 40);
}

// The letter, from the menu.
void DeleteBy(FakeTerminal& terminal, std::string_view letter) {
  terminal.type("d").press(kEnter).type(letter).press(kEnter);
}

TEST(DeleteScreen, DeletingTwoCardsInOneScanRenumbersTheRest) {
  Scenario sc;
  WriteCards(sc.cardFile(), FiveCards());
  DeleteBy(sc.terminal, "d");
  sc.terminal.type("y").press(kEnter);
  sc.terminal.type("y").press(kEnter);
  const auto keyWait = sc.mark();
  sc.terminal.type(" ");
  // A new card after the deletions becomes card 4: the count was taken anew.
  sc.terminal.type("a").press(kEnter).type("NEW");
  PressTimes(sc.terminal, kEnter, kToSave + 1);
  sc.run();
  ASSERT_TRUE(sc.scriptRanOut);
  EXPECT_EQ(DeletePrompts(sc), (std::vector<std::string>{"Dingo", "Delta"}));
  // The deleted card stays on the screen until the end of the scan.
  EXPECT_TRUE(ScreenIs(sc.waitAt(keyWait),
                       {{8, kDeleteTitle}, {10, CompanyRow(Typed("Delta", 30))}, {24, PressAnyKeyRow()}},
                       {{24, Row('b')}}, 24, 27));
  EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(CompanyCards({"Acme", "Beta", "Echo", "NEW"})));
  EXPECT_FALSE(std::filesystem::exists(sc.dir / "dtmpfile"));
}

TEST(DeleteScreen, OnlyYDeletes) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
    bool deleted;
  } cases[] = {
      {"y", {"y", kEnter}, true},     {"Y", {"Y", kEnter}, true},       {"x", {"x", kEnter}, false},
      {"n", {"n", kEnter}, false},    {"Enter alone", {kEnter}, false}, {"Up alone", {kUp}, false},
      {"y and Up", {"y", kUp}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), CompanyCards({"Acme", "Beta", "Coda"}));
    DeleteBy(sc.terminal, "b");
    for (const std::string& key : c.answer) sc.terminal.press(key);
    const auto keyWait = sc.mark();
    sc.run();
    EXPECT_EQ(DeletePrompts(sc), std::vector<std::string>{"Beta"});
    EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
    EXPECT_EQ(ReadBytes(sc.cardFile()),
              CardBytes(CompanyCards(c.deleted ? std::vector<std::string>{"Acme", "Coda"}
                                               : std::vector<std::string>{"Acme", "Beta", "Coda"})));
    EXPECT_FALSE(std::filesystem::exists(sc.dir / "dtmpfile"));
  }
}

TEST(DeleteScreen, DeletingTheLastCardLeavesTheOthersInPlace) {
  Scenario sc;
  WriteCards(sc.cardFile(), CompanyCards({"Acme", "Beta", "Coda"}));
  const std::vector<std::uint8_t> before = ReadBytes(sc.cardFile());
  DeleteBy(sc.terminal, "c");
  sc.terminal.type("y").press(kEnter);
  sc.run();
  EXPECT_EQ(ReadBytes(sc.cardFile()),
            std::vector<std::uint8_t>(before.begin(), before.begin() + 2 * kRecordSize));
}

TEST(DeleteScreen, DeletingTheOnlyCardLeavesAnEmptyFile) {
  Scenario sc;
  WriteCards(sc.cardFile(), CompanyCards({"Solo"}));
  DeleteBy(sc.terminal, "s");
  sc.terminal.type("y").press(kEnter);
  const auto keyWait = sc.mark();
  sc.terminal.type(" ");
  const auto menu = sc.mark();
  sc.run();
  EXPECT_TRUE(ScreenIs(sc.waitAt(keyWait),
                       {{8, kDeleteTitle}, {10, CompanyRow(Typed("Solo", 30))}, {24, PressAnyKeyRow()}},
                       {{24, Row('b')}}, 24, 27));
  EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  EXPECT_TRUE(std::filesystem::exists(sc.cardFile()));
  EXPECT_EQ(std::filesystem::file_size(sc.cardFile()), 0u);
  EXPECT_FALSE(std::filesystem::exists(sc.dir / "dtmpfile"));

  // With the count at 0, the next card added is card 1.
  Scenario add;
  WriteCards(add.cardFile(), CompanyCards({"Solo"}));
  DeleteBy(add.terminal, "s");
  add.terminal.type("y").press(kEnter).type(" ").type("a").press(kEnter).type("NEW");
  PressTimes(add.terminal, kEnter, kToSave + 1);
  add.run();
  EXPECT_EQ(ReadBytes(add.cardFile()), CardBytes(CompanyCards({"NEW"})));
}

TEST(DeleteScreen, YThenEscKeepsTheCardAndLeavesAtOnce) {
  Scenario sc;
  WriteCards(sc.cardFile(), FiveCards());
  DeleteBy(sc.terminal, "d");
  sc.terminal.type("y").press(kEsc);
  const auto menu = sc.mark();
  sc.run();
  // No further card, no key wait: the menu with the blank form and a blank title row.
  EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  EXPECT_EQ(DeletePrompts(sc), std::vector<std::string>{"Dingo"});
  EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(FiveCards()));
}

TEST(DeleteScreen, EscAtTheLetterPromptLeavesWithoutAQuestion) {
  Scenario sc;
  WriteCards(sc.cardFile(), FiveCards());
  sc.terminal.type("d").press(kEnter).press(kEsc);
  const auto menu = sc.mark();
  sc.run();
  EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  EXPECT_TRUE(sc.terminal.sounds.empty());
}

// The match rule is the one of find: leading blanks passed over, either case, a blank for a blank
// company; nothing matched or an empty file goes straight to the key wait.
TEST(DeleteScreen, WhichCardsAreShown) {
  const std::string allBlank(30, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> companies;
    const char* letter;
    std::vector<std::string> shown;
  } cases[] = {
      {"leading blanks and lower case", {"  dune", "Echo", "Dart"}, "D", {"Dart", "dune"}},
      {"an all-blank company by one blank", {allBlank, "Echo"}, " ", {""}},
      {"a letter nothing matches", {"Acme", "Beta"}, "z", {}},
      {"an empty file", {}, "a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), CompanyCards(c.companies));
    const std::vector<std::uint8_t> before = ReadBytes(sc.cardFile());
    DeleteBy(sc.terminal, c.letter);
    for (std::size_t i = 0; i < c.shown.size(); ++i) sc.terminal.press(kEnter);
    const auto keyWait = sc.mark();
    sc.run();
    EXPECT_EQ(DeletePrompts(sc), c.shown);
    EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
    EXPECT_EQ(ReadBytes(sc.cardFile()), before);
  }
}

// Deleting a card shown without its leading blanks removes the card as it is on file.
TEST(DeleteScreen, ACardWithLeadingBlanksIsDeletedWhole) {
  Scenario sc;
  WriteCards(sc.cardFile(), CompanyCards({"  dune", "Echo"}));
  DeleteBy(sc.terminal, "d");
  sc.terminal.type("y").press(kEnter);
  sc.run();
  EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(CompanyCards({"Echo"})));
}

}  // namespace
}  // namespace tf::testing
