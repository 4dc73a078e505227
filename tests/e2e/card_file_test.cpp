// Cards typed on a real terminal reach tfc1 byte for byte, each on disk before the next card begins.

#include <gtest/gtest.h>

#include "e2e/card_entry.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

TEST(CardFileOnTerminal, TwoCardsAddedAreAppendedInOrder) {
  const TypedCard acme = AcmeTyped();
  const CardFields& first = acme.fields;
  const std::string secondKeys = "ZETA LTD" + std::string(17, '\r');
  CardFields second{.company = "ZETA LTD"};

  PtySession session;
  const std::string date = StartCardEntry(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send(acme.keys);
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : Y")) << session.screenDump();
  session.send("\r");  // Enter alone saves
  ASSERT_TRUE(WaitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first}));

  session.send(secondKeys);
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : ")) << session.screenDump();
  session.send("y\r");
  ASSERT_TRUE(WaitForBlankCard(session)) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first, second}));

  EXPECT_EQ(AbandonAndQuit(session, date), 0) << session.screenDump();
  EXPECT_EQ(session.readCardFile(), EncodeCardFile({first, second}));
}

}  // namespace
}  // namespace tf::e2e
