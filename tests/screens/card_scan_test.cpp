// What the card screens share, run through each screen that uses it: the letter prompt and the
// letter scan of find and delete, and the card prompt of find and the phone-back list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/card_screens.h"

namespace tf::testing {
namespace {

using keys::kEnter;
using keys::kEsc;
using keys::kUp;

// A screen that asks for a letter: its option, its title, and the prompt it puts each card to.
struct LetterScreen {
  const char* option;
  const std::string& title;
  std::string cardPrompt;
  int answerColumn;
};

const LetterScreen kFind{"f", kFindTitle, CardPromptRow(), 41};
const LetterScreen kDelete{"d", kDeleteTitle, DeletePromptRow(), 40};

// The matches are put to the user newest first, each under the screen's title with the screen's
// prompt; the last card shown stays on the screen during the key wait, and any key goes back to the
// menu with the file as it was.
TEST(CardScan, TheMatchesArePutNewestFirstThenAKeyIsAwaited) {
  struct Case {
    const LetterScreen& screen;
    const char* anyKey;
  } cases[] = {{kFind, "z"}, {kDelete, " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.option);
    const int answer = c.screen.answerColumn;
    Scenario sc;
    // Cards 2 and 4 begin with D.
    const std::vector<CardRecord> cards = CompanyCards({"Acme", "Delta", "Beta", "Dingo", "Echo"});
    WriteCards(sc.cardFile(), cards);
    sc.terminal.type(c.screen.option).press(kEnter);
    const auto letterPrompt = sc.mark();
    sc.terminal.type("d").press(kEnter);
    const auto dingo = sc.mark();
    sc.terminal.press(kEnter);
    const auto delta = sc.mark();
    sc.terminal.press(kEnter);
    const auto keyWait = sc.mark();
    sc.terminal.type(c.anyKey);
    const auto menu = sc.mark();
    sc.run();
    ASSERT_TRUE(sc.scriptRanOut);

    EXPECT_TRUE(
        ScreenIs(sc.waitAt(letterPrompt), {{8, c.screen.title}, {24, LetterPromptRow()}}, {}, 24, 40));
    EXPECT_TRUE(
        ScreenIs(sc.waitAt(dingo),
                 {{8, c.screen.title}, {10, CompanyRow(Typed("Dingo", 30))}, {24, c.screen.cardPrompt}},
                 {{24, AnswerCellColours(answer)}}, 24, answer));
    EXPECT_TRUE(
        ScreenIs(sc.waitAt(delta),
                 {{8, c.screen.title}, {10, CompanyRow(Typed("Delta", 30))}, {24, c.screen.cardPrompt}},
                 {{24, AnswerCellColours(answer)}}, 24, answer));
    EXPECT_EQ(PromptedCompanies(sc, c.screen.cardPrompt, answer),
              (std::vector<std::string>{"Dingo", "Delta"}));
    EXPECT_TRUE(ScreenIs(sc.waitAt(keyWait),
                         {{8, c.screen.title}, {10, CompanyRow(Typed("Delta", 30))}, {24, PressAnyKeyRow()}},
                         {{24, Row('b')}}, 24, 27));
    EXPECT_TRUE(ScreenIs(sc.waitAt(menu), {}, {}, 24, 40));
    EXPECT_TRUE(sc.terminal.sounds.empty());
    EXPECT_EQ(ReadBytes(sc.cardFile()), CardBytes(cards));
  }
}

// An empty letter, ended by Enter or Up, beeps and asks again, and the letter then typed scans.
TEST(CardScan, AnEmptyLetterBeepsAndIsAskedForAgain) {
  struct Case {
    const char* name;
    const LetterScreen& screen;
    std::string key;
  } cases[] = {
      {"find, Enter", kFind, kEnter},
      {"find, Up", kFind, kUp},
      {"delete, Enter", kDelete, kEnter},
      {"delete, Up", kDelete, kUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), CompanyCards({"Acme", "Beta", "Echo"}));
    sc.terminal.type(c.screen.option).press(kEnter).press(c.key);
    const auto again = sc.mark();
    sc.terminal.type("b").press(kEnter);
    sc.run();
    ASSERT_EQ(sc.terminal.sounds.size(), 1u);
    EXPECT_EQ(sc.terminal.sounds[0].kind, SoundEvent::Kind::bell);
    EXPECT_EQ(sc.terminal.sounds[0].afterKeys, 3u);
    EXPECT_TRUE(ScreenIs(sc.waitAt(again), {{8, c.screen.title}, {24, LetterPromptRow()}}, {}, 24, 40));
    EXPECT_EQ(PromptedCompanies(sc, c.screen.cardPrompt, c.screen.answerColumn),
              std::vector<std::string>{"Beta"});
  }
}

// Esc at a card prompt asks to abandon: "n" puts the same card again, "y" goes back to the menu at
// once, without the key wait and without the next card.
TEST(CardScan, EscAtACardPromptAsksToAbandon) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // from the menu to the first card
    const std::string& title;
    std::string first;  // the first card shown
  } cases[] = {
      {"find", {"f", kEnter, "o", kEnter}, kFindTitle, "Owl"},
      {"phone-back list", {"t", kEnter}, kToPhoneTitle, "Oak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    WriteCards(sc.cardFile(), {DueCard(1, "Oak", "01/06/92"), DueCard(2, "Owl", "01/06/92")});
    for (const std::string& key : c.keys) sc.terminal.press(key);
    const AbandonMarks marks = DeclineThenAbandon(sc);
    sc.run();
    const std::map<int, std::string> card = {
        {8, c.title}, {10, CompanyRow(Typed(c.first, 30))}, {17, PhoneBackRow("01/06/92")}};
    std::map<int, std::string> asking = card;
    asking[24] = AbandonPromptRow();
    EXPECT_TRUE(ScreenIs(sc.waitAt(marks.question), asking, {}, 24, 40));
    std::map<int, std::string> asked = card;
    asked[24] = CardPromptRow();
    EXPECT_TRUE(ScreenIs(sc.waitAt(marks.again), asked, {{24, AnswerCellColours(41)}}, 24, 41));
    EXPECT_TRUE(ScreenIs(sc.waitAt(marks.menu), {}, {}, 24, 40));
    EXPECT_EQ(PromptedCompanies(sc, CardPromptRow(), 41), (std::vector<std::string>{c.first, c.first}));
    EXPECT_TRUE(sc.terminal.sounds.empty());
  }
}

}  // namespace
}  // namespace tf::testing
