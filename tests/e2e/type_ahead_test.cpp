// Keys typed ahead and pasted on a real terminal: a flood of refused keys is absorbed, keys typed
// ahead without a refusal are all taken, and a paste never answers a one-character question.

#include <gtest/gtest.h>

#include "e2e/card_entry.h"
#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// A flood takes its tones before anything else is answered; this only keeps a broken run from
// hanging the suite.
constexpr milliseconds kFloodLimit{60000};

TEST(TypeAheadOnTerminal, TwentyThousandKeysIntoAFieldAreAbsorbedAndEscAfterThemIsAnswered) {
  PtySession session;
  const std::string date = StartCardEntry(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += static_cast<char>('A' + i % 26);
  session.send(flood);
  session.send("\x1b");
  ASSERT_TRUE(session.waitForText(24, 19, "Abandon Option Y/N : ", kFloodLimit)) << session.screenDump();
  // The field took its first 30 characters; everything after them was refused.
  EXPECT_EQ(session.text(10, 15, 30), flood.substr(0, 30));

  session.send("y\r");
  ASSERT_TRUE(session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) << session.screenDump();
  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.readCardFile(), "");
}

TEST(TypeAheadOnTerminal, TwoWholeCardsTypedAheadInOneBurstAreBothSaved) {
  const TypedCard acme = AcmeTyped();
  const CardFields& first = acme.fields;
  const CardFields second{.company = "ZETA LTD", .notes = "SECOND"};
  const std::string secondKeys = "ZETA LTD" + std::string(16, '\r') + "SECOND\r";

  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();
  // The option, both cards and both save answers in one write, long before the first is saved.
  session.send("a\r" + acme.keys + "y\r" + secondKeys + "y\r");
  ASSERT_TRUE(session.waitFor([&] {
    return session.readCardFile() == EncodeCardFile({first, second});
  })) << session.screenDump();
  ASSERT_TRUE(WaitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.bells(), 0);

  EXPECT_EQ(AbandonAndQuit(session, date), 0);
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first, second}));
}

TEST(TypeAheadOnTerminal, ModesForPasteAreSwitchedOnAndUndoneAtTheEnd) {
  PtySession session;
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  EXPECT_NE(session.output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste not switched on";
  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.modesLeftOn(), "");
}

TEST(PasteOnTerminal, APasteNeverAnswersTheOptionPrompt) {
  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send(std::string(kPasteStart) + "a\rI\r" + std::string(kPasteEnd));
  ASSERT_TRUE(session.waitFor([&] { return session.bells() == 1; })) << session.screenDump();
  session.settle();
  EXPECT_EQ(session.bells(), 1) << "one tone for the whole paste";
  ExpectScreen(session, MainMenuImage(date));

  // The option typed by hand is taken as ever.
  session.send("a\r");
  ASSERT_TRUE(WaitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(AbandonAndQuit(session, date), 0);
}

TEST(PasteOnTerminal, EnterInAPasteMovesOnButTheSavePromptWaitsForATypedAnswer) {
  PtySession session;
  const std::string date = StartCardEntry(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  // A whole card with its save answer, and the start of a next card, in one paste.
  const std::string pasted = "ZETA LTD\r2 LOW RD" + std::string(16, '\r') + "y\rMORE\r";
  session.send(std::string(kPasteStart) + pasted + std::string(kPasteEnd));
  ASSERT_TRUE(session.waitFor([&] { return session.bells() == 1; })) << session.screenDump();
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : Y")) << session.screenDump();
  EXPECT_EQ(session.text(10, 15, 30), "ZETA LTD" + std::string(22, '_'));
  EXPECT_EQ(session.text(12, 15, 25), "2 LOW RD" + std::string(17, '_'));
  EXPECT_EQ(session.readCardFile(), "");

  session.send("y\r");
  ASSERT_TRUE(WaitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({{.company = "ZETA LTD", .address = {"2 LOW RD"}}}));
  EXPECT_EQ(session.bells(), 1);
  EXPECT_EQ(AbandonAndQuit(session, date), 0);
}

}  // namespace
}  // namespace tf::e2e
