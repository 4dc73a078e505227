// Deleting on a real terminal: two cards of one letter deleted in one pass, the file compacted and
// renumbered after each, byte for byte, with no temporary file left behind; a deletion killed at
// any moment leaves the cards as they were or as they are after it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "e2e/command_run.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeletePrompt = "Delete This Record Y/N : N";

// Waits until the delete prompt asks about the card whose company is `company`.
bool waitForDeletePrompt(PtySession& session, std::string_view company) {
  std::string field(company);
  field.resize(30, '_');
  return session.waitFor([&] {
    return session.text(10, 15, 30) == field && session.text(24, 15, 26) == kDeletePrompt &&
           session.cursorRow() == 24 && session.cursorColumn() == 40;
  });
}

TEST(DeleteOnTerminal, TwoMatchingCardsDeletedLeaveTheOthersRenumbered) {
  const CardFields apple{.company = "Apple", .contact = "A Ash", .notes = "one"};
  const CardFields bravo{.company = "bravo", .telNo = "01632 960002", .notes = "two"};
  const CardFields cedar{.company = "Cedar", .address = {"3 Mill Lane"}, .notes = "three"};
  const CardFields birch{.company = "Birch", .lastPhoned = {"04", "04", "94"}, .notes = "four"};
  const CardFields delta{.company = "Delta", .phoneBack = {"05", "05", "95"}, .notes = "five"};
  PtySession session({.cardFile = EncodeCardFile({apple, bravo, cedar, birch, delta})});
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send("d\r");
  ASSERT_TRUE(session.waitForText(8, 1, std::string(32, '-') + "Delete Record" + std::string(35, '-')))
      << session.screenDump();
  ASSERT_TRUE(session.waitForText(24, 8, "Enter First Letter Of Company : ")) << session.screenDump();
  session.send("b\r");

  // The highest matching number first: card 4, then card 2 (its company in lower case).
  ASSERT_TRUE(waitForDeletePrompt(session, "Birch")) << session.screenDump();
  EXPECT_EQ(session.text(15, 61, 8), "04/04/94");
  session.send("y\r");

  ASSERT_TRUE(waitForDeletePrompt(session, "bravo")) << session.screenDump();
  // Card 4 is gone and card 5 has moved down into its place, renumbered, before card 2 is shown.
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({apple, bravo, cedar, delta}));
  EXPECT_FALSE(std::filesystem::exists(session.directory() / "dtmpfile"));
  session.send("y\r");

  ASSERT_TRUE(session.waitForText(24, 1, "Press Any Key To Continue " + std::string(54, ' ')))
      << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({apple, cedar, delta}));
  // The deleted card stays on the screen until the key.
  EXPECT_EQ(session.text(10, 15, 5), "bravo");
  session.send("\x1b[B");  // Down arrow: any key goes on

  ASSERT_TRUE(session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) << session.screenDump();
  ExpectScreen(session, MainMenuImage(date));
  EXPECT_EQ(session.bells(), 0);

  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string after = session.readCardFile();
  EXPECT_EQ(after.size(), 3 * kRecordSize);
  EXPECT_EQ(after, EncodeCardFile({apple, cedar, delta}));
  EXPECT_FALSE(std::filesystem::exists(session.directory() / "dtmpfile"));
}

// From the menu to the question about the one card whose company starts with Z.
void askToDeleteZulu(PtySession& session) {
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  session.send("d\r");
  ASSERT_TRUE(session.waitForText(24, 8, "Enter First Letter Of Company : ")) << session.screenDump();
  session.send("z\r");
  ASSERT_TRUE(waitForDeletePrompt(session, "Zulu")) << session.screenDump();
}

// SIGKILL at moments spread from the key that confirms the deletion to past the end of its
// compaction: tfc1 is always every card as before or every card but the first, renumbered (never
// a card numbered 0, never a torn file), and the next start of the screen, or the next import,
// removes a dtmpfile the kill left.
TEST(DeleteOnTerminal, AKillAtAnyMomentLeavesTheCardsBeforeOrAfter) {
  std::vector<CardFields> cards{{.company = "Zulu", .notes = "the one deleted"}};
  for (int i = 2; i <= 50000; ++i) cards.push_back({.company = "Card " + std::to_string(i), .notes = "kept"});
  const std::string before = EncodeCardFile(cards);
  cards.erase(cards.begin());
  const std::string after = EncodeCardFile(cards);
  TempDir directory;
  WriteText(directory.path() / "none.csv", "Company\r\n");
  const fs::path dtmpfile = directory.path() / "dtmpfile";

  // One deletion run to its end: how long the compaction takes here.
  WriteCardFile(directory.path(), before);
  std::chrono::steady_clock::duration whole{};
  {
    PtySession session({.directory = directory.path()});
    askToDeleteZulu(session);
    const auto start = std::chrono::steady_clock::now();
    session.send("y\r");
    ASSERT_TRUE(session.waitForText(24, 1, "Press Any Key To Continue")) << session.screenDump();
    whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(session.readCardFile(), after);
  }

  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  constexpr int kRuns = 16;
  int killedInside = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    WriteCardFile(directory.path(), before);
    {
      PtySession session({.directory = directory.path()});
      askToDeleteZulu(session);
      // One moment in each of kRuns even slots of 1.3 times the compaction's time.
      const double slot = (run + std::uniform_real_distribution<double>(0, 1)(random)) / kRuns;
      session.send("y\r");
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * 1.3 * slot));
      ::kill(session.pid(), SIGKILL);
      EXPECT_EQ(session.waitForExit(), 128 + SIGKILL);
    }
    const std::string left = ReadFile(directory.path() / "tfc1");
    EXPECT_TRUE(left == before || left == after) << "tfc1 holds " << left.size() << " bytes";
    if (fs::exists(dtmpfile)) ++killedInside;
    if (run % 2 == 0) {
      PtySession next({.directory = directory.path()});
      ASSERT_FALSE(WaitForMainMenu(next).empty()) << next.screenDump();
      EXPECT_FALSE(fs::exists(dtmpfile));
      next.send("\x1b");
      EXPECT_EQ(next.waitForExit(), 0);
    } else {
      const PlainRun next = RunCommand(directory.path(), {"import", "none.csv"});
      EXPECT_EQ(next.exitStatus, 0) << next.err;
      EXPECT_FALSE(fs::exists(dtmpfile));
    }
    EXPECT_EQ(ReadFile(directory.path() / "tfc1"), left);
  }
  // Some kills fell inside the compaction, while its new file was being written.
  EXPECT_GT(killedInside, 0);
  RecordProperty("killed inside the compaction", killedInside);
}

}  // namespace
}  // namespace tf::e2e
