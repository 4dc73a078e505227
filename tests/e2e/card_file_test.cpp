// Cards typed on a real terminal reach tfc1 byte for byte, each on disk before the next card begins.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Waits until card entry offers a blank card with the cursor in the company field.
bool waitForBlankCard(PtySession& session) {
  return session.waitFor([&] {
    return session.text(10, 15, 30) == std::string(30, '_') && session.cursorRow() == 10 &&
           session.cursorColumn() == 15;
  });
}

TEST(CardFileOnTerminal, TwoCardsAddedAreAppendedInOrder) {
  // Every field is left with Enter; the day and month typed as one digit get their leading zero.
  const std::string firstKeys =
      "ACME\r"
      "1 HIGH ST\r\r\r\r\r"
      "AB1 2CD\r"
      "J SMITH\r"
      "0123 456\r\r"
      "7\r3\r93\r"
      "\r\r\r"
      "CALL MONDAY\r";
  CardFields first{.company = "ACME",
                   .address = {"1 HIGH ST"},
                   .postCode = "AB1 2CD",
                   .contact = "J SMITH",
                   .telNo = "0123 456",
                   .lastPhoned = {"07", "03", "93"},
                   .notes = "CALL MONDAY"};
  const std::string secondKeys = "ZETA LTD" + std::string(17, '\r');
  CardFields second{.company = "ZETA LTD"};

  PtySession session;
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();
  session.send("a\r");
  ASSERT_TRUE(waitForBlankCard(session)) << session.screenDump();

  session.send(firstKeys);
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : Y")) << session.screenDump();
  session.send("\r");  // Enter alone saves
  ASSERT_TRUE(waitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first}));

  session.send(secondKeys);
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : ")) << session.screenDump();
  session.send("y\r");
  ASSERT_TRUE(waitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first, second}));

  session.send("\x1b");
  ASSERT_TRUE(session.waitForText(24, 19, "Abandon Option Y/N : ")) << session.screenDump();
  session.send("y\r");
  ASSERT_TRUE(session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) << session.screenDump();
  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first, second}));
}

}  // namespace
}  // namespace tf::e2e
