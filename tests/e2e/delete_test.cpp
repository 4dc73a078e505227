// Deleting on a real terminal: two cards of one letter deleted in one pass, the file compacted and
// renumbered after each, byte for byte, with no temporary file left behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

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

}  // namespace
}  // namespace tf::e2e
