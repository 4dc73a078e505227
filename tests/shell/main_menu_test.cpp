/*
 * Plays scripted keys to the program on a fake terminal and checks the screen, sounds, exit status
 * and card file that result. Keys and files have to be set up before run(), which returns in one
 * of two ways. Either the script runs out while the program still waits for a key, and the screen
 * is then the one it was waiting on, or the program ends by itself and scriptRanOut stays false.
 * Tests that read the exit status therefore script the keys that end the program.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.h"
#include "support/golden.h"
#include "support/scenario.h"

namespace tf::testing {
namespace {

// With no key scripted the run stops at the first wait, so this is the menu as first drawn.
// Starting up also leaves an empty card file behind.
TEST(MainMenu, StartUpDrawsTheWholeMenuAndWaitsAtThePrompt) {
  Scenario sc;
  sc.run();
  ASSERT_TRUE(sc.scriptRanOut);
  EXPECT_EQ(ScreenText(sc.screen()), MenuScreenText());
  EXPECT_EQ(ColourText(sc.screen()), MenuScreenColours());
  EXPECT_EQ(sc.screen().visibleRow(), 24);
  EXPECT_EQ(sc.screen().visibleColumn(), 40);
  EXPECT_TRUE(std::filesystem::exists(sc.cardFile()));
  EXPECT_EQ(std::filesystem::file_size(sc.cardFile()), 0u);
}

TEST(MainMenu, EscQuitsAtOnceLeavingTheMenuOnScreen) {
  Scenario sc;
  sc.terminal.press(keys::kEsc);
  sc.run();
  // False means the program ended on Esc instead of waiting for another key.
  EXPECT_FALSE(sc.scriptRanOut);
  EXPECT_EQ(sc.exitStatus, 0);
  EXPECT_EQ(ScreenText(sc.screen()), MenuScreenText());
  EXPECT_TRUE(sc.screen().cursorVisible());
  EXPECT_EQ(sc.screen().visibleRow(), 24);
  EXPECT_EQ(sc.screen().visibleColumn(), 40);
  EXPECT_EQ(sc.terminal.sounds.size(), 0u);
}

TEST(MainMenu, RefusedOptionsSoundTheErrorToneAndAskAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {
      {"empty answer", {keys::kEnter}},       {"a letter that names no option", {"x", keys::kEnter}},
      {"a digit", {"1", keys::kEnter}},       {"Up with nothing typed", {keys::kUp}},
      {"a typed blank", {" ", keys::kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario sc;
    for (const std::string& key : c.keys) sc.terminal.press(key);
    sc.terminal.press(keys::kEsc);
    sc.run();
    EXPECT_EQ(sc.exitStatus, 0);
    // Asserted, not expected, because sounds[0] is read next.
    ASSERT_EQ(sc.terminal.tones(), 1u);
    EXPECT_EQ(sc.terminal.sounds[0].hertz, 220);
    // The tone comes only once the answer is ended: for "x" and Enter it follows key 2, not the
    // "x".
    EXPECT_EQ(sc.terminal.sounds[0].afterKeys, c.keys.size());
    EXPECT_EQ(ScreenText(sc.screen()), MenuScreenText());
  }
}

TEST(MainMenu, OnlyTheFirstRefusalIsALongTone) {
  Scenario sc;
  sc.terminal.press(keys::kEnter).press(keys::kEnter).press(keys::kEsc);
  sc.run();
  ASSERT_EQ(sc.terminal.tones(), 2u);
  // Sounding and silence together give the length: half a second for the first refusal, an eighth
  // of that for the second.
  EXPECT_EQ(sc.terminal.sounds[0].sounding + sc.terminal.sounds[0].silence,
            std::chrono::microseconds(500000));
  EXPECT_EQ(sc.terminal.sounds[1].sounding + sc.terminal.sounds[1].silence, std::chrono::microseconds(62500));
}

// Days and months are padded to two digits and the year keeps its last two, so 2105 shows as 05
// and 2000 as 00.
TEST(MainMenu, TheDateOnTheHeaderHasTwoDigitParts) {
  struct Case {
    CalendarDate date;
    const char* shown;
  } cases[] = {
      {{15, 6, 1992}, "15/06/92"},
      {{1, 1, 2000}, "01/01/00"},
      {{9, 3, 2026}, "09/03/26"},
      {{31, 12, 2105}, "31/12/05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Scenario sc;
    sc.terminal.date = c.date;
    sc.run();
    EXPECT_EQ(sc.text(1, 65, 15), std::string("Date : ") + c.shown);
  }
}

TEST(MainMenu, CountsTheCardsAlreadyOnFile) {
  Scenario sc;
  WriteCards(sc.cardFile(),
             {TypedCard(1, {{Field::company, "ACME"}}), TypedCard(2, {{Field::company, "BETA"}})});
  sc.terminal.type("a").press(keys::kEnter);
  // Straight through every field and save with Enter: the new card becomes card 3.
  PressTimes(sc.terminal, keys::kEnter, kToSave + 1);
  sc.run();
  const auto cards = ReadCards(sc.cardFile());
  // Guards the index below; the third record must exist before its number is read.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[2].sequence, 3);
}

TEST(MainMenu, ACardFileThatIsADirectoryEndsInTheFatalReport) {
  Scenario sc;
  std::filesystem::create_directory(sc.cardFile());
  // The one key the report waits for; the empty script at the end shows it was taken.
  sc.terminal.type("x");
  sc.run();
  EXPECT_NE(sc.exitStatus, 0);
  EXPECT_FALSE(sc.scriptRanOut);
  // Nothing was drawn before the report: it stands alone on a blank screen in the start colours.
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    Row r;
    if (row == 2) r.put(1, "Path/File access error  (tfc1: opening)");
    if (row == 3) r.put(1, "Hit any key to return to system");
    text += r.str() + "\n";
  }
  EXPECT_EQ(ScreenText(sc.screen()), text);
  std::string colours;
  for (int row = 1; row <= 25; ++row) colours += Row('k').str() + "\n";
  EXPECT_EQ(ColourText(sc.screen()), colours);
  // The cursor rests just after the 31 characters of the key prompt.
  EXPECT_EQ(sc.screen().visibleRow(), 3);
  EXPECT_EQ(sc.screen().visibleColumn(), 32);
  EXPECT_EQ(sc.terminal.script.size(), 0u);
}

TEST(InfoScreen, IsComparedWholeInWhiteOnBlue) {
  Scenario sc;
  sc.terminal.type("i").press(keys::kEnter);
  sc.run();
  ASSERT_TRUE(sc.scriptRanOut);
  EXPECT_EQ(ScreenText(sc.screen()), InfoScreenText());
  EXPECT_EQ(ColourText(sc.screen()), AllBlueColours());
  // This cell holds character 0, not a blank, so it is checked directly.
  EXPECT_EQ(sc.screen().at(1, 10).character, 0);
  EXPECT_EQ(sc.screen().visibleRow(), 25);
  EXPECT_EQ(sc.screen().visibleColumn(), 26);
}

TEST(MainMenu, OnlyTheInformationScreenTakesTheDateAgain) {
  Scenario sc;
  // Midnight passes while the user adds cards: the header keeps the date it was drawn with.
  sc.terminal.dateChanges.push_back({2, CalendarDate{16, 6, 1992}});
  // Esc, "y" and Enter abandon the new card and go back to the menu.
  sc.terminal.type("a").press(keys::kEnter).press(keys::kEsc).type("y").press(keys::kEnter);
  sc.run();
  EXPECT_EQ(sc.text(1, 72, 8), "15/06/92");
  EXPECT_EQ(ScreenText(sc.screen()), MenuScreenText("15/06/92"));

  // The same change of date, but by way of the information screen: the menu drawn afterwards shows
  // the new day.
  Scenario info;
  info.terminal.dateChanges.push_back({2, CalendarDate{16, 6, 1992}});
  info.terminal.type("i").press(keys::kEnter).type(" ");
  info.run();
  EXPECT_EQ(ScreenText(info.screen()), MenuScreenText("16/06/92"));
}

TEST(InfoScreen, AnyKeyReturnsAndTheDateIsTakenAgain) {
  for (const std::string& key : {std::string("q"), keys::kEsc, keys::kUp, keys::function(1)}) {
    Scenario sc;
    sc.terminal.type("I").press(keys::kEnter).press(key);
    sc.run();
    // Even Esc only leaves the information screen: the program is still waiting at the menu, where
    // Esc would have ended it.
    ASSERT_TRUE(sc.scriptRanOut);
    EXPECT_EQ(ScreenText(sc.screen()), MenuScreenText());
  }
}

}  // namespace
}  // namespace tf::testing
