// To Phone, run as the whole program on the fake terminal, with today fixed at 15 June 1992.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/card_screens.h"

namespace tf::testing {
namespace {

using keys::kDel;
using keys::kEnter;
using keys::kEsc;
using keys::kUp;

std::vector<std::string> CardPrompts(const Scenario& sc) {
  return PromptedCompanies(sc, CardPromptRow(), 41);
}

// Every card is due whose phone-back date is today or earlier, with no century in the year and an
// empty month or year counting 0, and a part counting as its number (a day typed as ".5" is a day);
// a card with no phone-back day never is. Due cards are shown in ascending card number.
TEST(PhoneBack, WhichCardsAreDue) {
  struct Case {
    const char* date;
    bool listed;
  } cases[] = {
      {"16/06/92", false}, {"15/06/92", true},  {"01/07/92", false}, {"01/06/92", true}, {"01/01/93", false},
      {"31/05/92", true},  {"__/05/92", false}, {"31/12/91", true},  {".5/06/92", true}, {"15/06/.5", true},
      {"01/.5/92", true},  {"01/01/05", true},  {"10/__/92", true},  {"10/06/__", true}, {"__/__/__", false},
  };
  Scenario sc;
  std::vector<CardRecord> cards;
  std::vector<std::string> listed;
  for (const Case& c : cases) {
    // The company names the date, in brackets so that no "_" ends it.
    const std::string company = "[" + std::string(c.date) + "]";
    cards.push_back(DueCard(static_cast<std::int32_t>(cards.size() + 1), company, c.date));
    if (c.listed) listed.push_back(company);
  }
  WriteCards(sc.cardFile(), cards);
  sc.terminal.type("t").press(kEnter);
  PressTimes(sc.terminal, kEnter, static_cast<int>(listed.size()));
  const auto keyWait = sc.mark();
  sc.terminal.type(" ");
  const auto menu = sc.mark();
  sc.run();
  EXPECT_EQ(CardPrompts(sc), listed);
  EXPECT_TRUE(ScreenIs(sc.waitAt(keyWait),
                       {{8, kToPhoneTitle},
                        {10, CompanyRow(Typed("[10/06/__]", 30))},
                        {17, PhoneBackRow("10/06/__")},
                        {24, PressAnyKeyRow()}},
                       {{24, Row('b')}}, 24, 27));
  EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(cards));
}

TEST(PhoneBack, ADueCardIsShownWithTheCardPrompt) {
  Scenario sc;
  WriteCards(sc.cardFile(), {DueCard(1, "Later", "16/06/92"), DueCard(2, "Today", "15/06/92")});
  sc.terminal.type("t").press(kEnter);
  const auto shown = sc.mark();
  sc.run();
  EXPECT_TRUE(ScreenIs(sc.waitAt(shown),
                       {{8, kToPhoneTitle},
                        {10, CompanyRow(Typed("Today", 30))},
                        {17, PhoneBackRow("15/06/92")},
                        {24, CardPromptRow()}},
                       {{24, AnswerCellColours(41)}}, 24, 41));
}

TEST(PhoneBack, NothingDueGoesStraightToTheKeyWait) {
  struct Case {
    const char* name;
    std::vector<CardRecord> cards;
  } cases[] = {
      {"an empty file", {}},
      {"no card due", {DueCard(1, "Later", "16/06/92"), DueCard(2, "No day", "__/05/92")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), c.cards);
    sc.terminal.type("t").press(kEnter);
    const auto keyWait = sc.mark();
    sc.terminal.press(kEsc);  // any key, Esc included
    const auto menu = sc.mark();
    sc.run();
    EXPECT_TRUE(
        ScreenIs(sc.waitAt(keyWait), {{8, kToPhoneTitle}, {24, PressAnyKeyRow()}}, {{24, Row('b')}}, 24, 27));
    EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
  }
}

// However an alteration ends, the title comes back and the list goes on with the next due card.
TEST(PhoneBack, AnAlterationReturnsToTheList) {
  struct Case {
    const char* name;
    int entersFirst;
    std::vector<std::string> leave;
    bool saved;
  } cases[] = {
      {"saved", kToSave, {kEnter}, true},
      {"q at the save prompt", kToSave, {"q", kEnter}, false},
      {"abandoned", 0, {kEsc, "y", kEnter}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    const std::vector<CardRecord> cards = {DueCard(1, "One", "01/06/92"), DueCard(2, "Two", "16/06/92"),
                                           DueCard(3, "Three", "31/12/91")};
    WriteCards(sc.cardFile(), cards);
    sc.terminal.type("t").press(kEnter).type("a").press(kEnter);
    const auto altering = sc.mark();
    sc.terminal.type("X");
    PressTimes(sc.terminal, kEnter, c.entersFirst);
    for (const std::string& key : c.leave) sc.terminal.press(key);
    const auto next = sc.mark();
    sc.terminal.press(kEnter);
    const auto keyWait = sc.mark();
    sc.run();
    EXPECT_TRUE(ScreenIs(
        sc.waitAt(altering),
        {{8, kAlterTitle}, {10, CompanyRow(Typed("One", 30))}, {17, PhoneBackRow("01/06/92")}, {24, Row()}},
        {{24, Row('b')}}, 10, 15));
    EXPECT_TRUE(ScreenIs(sc.waitAt(next),
                         {{8, kToPhoneTitle},
                          {10, CompanyRow(Typed("Three", 30))},
                          {17, PhoneBackRow("31/12/91")},
                          {24, CardPromptRow()}},
                         {{24, AnswerCellColours(41)}}, 24, 41));
    EXPECT_EQ(CardPrompts(sc), (std::vector<std::string>{"One", "Three"}));
    EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
    std::vector<CardRecord> after = cards;
    if (c.saved) after[0] = DueCard(1, "XOne", "01/06/92");
    EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(after));
  }
}

// The due tests after the one that showed the card see the card as altered: a card due for its
// earlier year and moved to 01/06/92 is due again by its day, saved or not; moved to 20/06/92 it is not.
TEST(PhoneBack, AnAlteredCardIsShownAgainWhenItIsStillDue) {
  struct Case {
    const char* date;
    bool saved;
    bool shownAgain;
  } cases[] = {
      {"01/06/92", true, true},
      {"20/06/92", true, false},
      {"01/06/92", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + (c.saved ? " saved" : " quit"));
    Scenario sc;
    const std::vector<CardRecord> cards = {DueCard(1, "Old", "01/01/05"), DueCard(2, "Next", "15/06/92")};
    WriteCards(sc.cardFile(), cards);
    sc.terminal.type("t").press(kEnter).type("a").press(kEnter);
    PressTimes(sc.terminal, kEnter, kToPhoneBackDay);
    // Each of the three parts: clear it and type the new one.
    for (int part = 0; part < 3; ++part) {
      sc.terminal.press(kDel).press(kDel).type(std::string(c.date).substr(part * 3, 2)).press(kEnter);
    }
    sc.terminal.press(kEnter);  // notes, then the save prompt
    if (!c.saved) sc.terminal.type("q");
    sc.terminal.press(kEnter);
    const auto afterAlteration = sc.mark();
    PressTimes(sc.terminal, kEnter, c.shownAgain ? 2 : 1);
    const auto keyWait = sc.mark();
    sc.run();
    const std::string shownCompany = c.shownAgain ? "Old" : "Next";
    const std::string shownDate = c.shownAgain ? c.date : "15/06/92";
    EXPECT_TRUE(ScreenIs(sc.waitAt(afterAlteration),
                         {{8, kToPhoneTitle},
                          {10, CompanyRow(Typed(shownCompany, 30))},
                          {17, PhoneBackRow(shownDate)},
                          {24, CardPromptRow()}},
                         {{24, AnswerCellColours(41)}}, 24, 41));
    EXPECT_EQ(CardPrompts(sc), c.shownAgain ? (std::vector<std::string>{"Old", "Old", "Next"})
                                            : (std::vector<std::string>{"Old", "Next"}));
    EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
    std::vector<CardRecord> after = cards;
    if (c.saved) after[0] = DueCard(1, "Old", c.date);
    EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(after));
  }
}

TEST(PhoneBack, UpAtACardPromptMovesOnLikeEnter) {
  Scenario sc;
  WriteCards(sc.cardFile(), {DueCard(1, "One", "01/06/92"), DueCard(2, "Two", "02/06/92")});
  sc.terminal.type("t").press(kEnter).press(kUp);
  const auto second = sc.mark();
  sc.terminal.press(kUp);
  const auto keyWait = sc.mark();
  sc.run();
  EXPECT_EQ(sc.waitAt(second).rowText(10), CompanyRow(Typed("Two", 30)));
  EXPECT_EQ(CardPrompts(sc), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(sc.waitAt(keyWait).rowText(24), PressAnyKeyRow());
}

}  // namespace
}  // namespace tf::testing
