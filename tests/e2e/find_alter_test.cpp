// Find and alter on a real terminal: the cards of a letter newest first, the card prompt, and an
// alteration written back in place, byte for byte.

#include <gtest/gtest.h>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr std::string_view kCardPrompt = "Enter = Next Record, A = Alter Record : ";

// The company field as the card display shows a company typed into a blank field.
std::string companyShown(std::string_view text) {
  std::string field(text);
  field.resize(30, '_');
  return field;
}

// Waits until the card prompt asks about the card whose company is `company`, with the cursor in
// the black answer cell.
bool waitForCardPrompt(PtySession& session, std::string_view company) {
  return session.waitFor([&] {
    return session.text(10, 15, 30) == companyShown(company) && session.text(24, 1, 40) == kCardPrompt &&
           session.cursorRow() == 24 && session.cursorColumn() == 41;
  });
}

class FindAlterOnTerminal : public ::testing::Test {
 protected:
  const CardFields acme{.company = "Acme",
                        .address = {"1 High St", "Porthaven"},
                        .postCode = "PV1 1AA",
                        .contact = "J Smith",
                        .telNo = "01632 960001",
                        .lastPhoned = {"07", "03", "93"},
                        .phoneBack = {"15", "06", "92"},
                        .notes = "Call after lunch"};
  const CardFields alpha{.company = "Alpha", .contact = "A Jones", .notes = "Second card"};
  const CardFields beta{.company = "Beta", .telNo = "01632 960003"};
  const std::string before = EncodeCardFile({acme, alpha, beta});
  PtySession session{{.cardFile = before}};
};

TEST_F(FindAlterOnTerminal, LetterShowsNewestFirstAndAlterRewritesTheCardInPlace) {
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send("f\r");
  ASSERT_TRUE(session.waitForText(8, 1, std::string(34, '-') + "Find Record" + std::string(35, '-')))
      << session.screenDump();
  ASSERT_TRUE(session.waitForText(24, 8, "Enter First Letter Of Company : ")) << session.screenDump();
  session.send("a\r");

  // Card 2 first: the highest number among the cards whose company begins with A.
  ASSERT_TRUE(waitForCardPrompt(session, "Alpha")) << session.screenDump();
  EXPECT_EQ(session.text(10, 57, 21), "A Jones" + std::string(14, '_'));
  EXPECT_EQ(session.cell(24, 41).background, 0);
  EXPECT_EQ(session.cell(24, 40).background, 1);

  session.send("\r");
  ASSERT_TRUE(waitForCardPrompt(session, "Acme")) << session.screenDump();
  EXPECT_EQ(session.text(12, 15, 25), "1 High St" + std::string(16, '_'));
  EXPECT_EQ(session.text(15, 61, 8), "07/03/93");
  EXPECT_EQ(session.text(17, 61, 8), "15/06/92");
  EXPECT_EQ(session.text(10, 57, 21), "J Smith" + std::string(14, '_')) << "no trace of card 2 may stay";

  session.send("a\r");
  // The alteration title keeps the last "-" of the find title in column 80.
  ASSERT_TRUE(session.waitForText(8, 1, std::string(33, '-') + "Alter Record" + std::string(35, '-')))
      << session.screenDump();
  ASSERT_TRUE(session.waitForCursor(10, 15)) << session.screenDump();
  EXPECT_EQ(session.text(10, 15, 30), companyShown("Acme"));

  session.send("X");
  ASSERT_TRUE(session.waitFor([&] {
    return session.text(10, 15, 30) == companyShown("XAcme") && session.cursorColumn() == 16;
  })) << session.screenDump();

  // Enter leaves the company and every one of the sixteen fields after it.
  session.send(std::string(17, '\r'));
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : Y")) << session.screenDump();
  EXPECT_TRUE(session.waitForCursor(24, 40));
  EXPECT_EQ(session.cell(24, 40).background, 0);
  EXPECT_EQ(session.readCardFile(), before) << "nothing is written before the answer";

  session.send("\r");
  // The screen ends at once after an alteration: no more cards, no key wait, back to the menu.
  ASSERT_TRUE(session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) << session.screenDump();
  ExpectScreen(session, MainMenuImage(date));
  EXPECT_TRUE(session.waitForCursor(24, 40));

  CardFields altered = acme;
  altered.company = "XAcme";
  const std::string after = EncodeCardFile({altered, alpha, beta});
  EXPECT_EQ(session.readCardFile().size(), 3 * kRecordSize);
  EXPECT_EQ(session.readCardFile(), after);
  EXPECT_EQ(session.bells(), 0);

  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.readCardFile(), after);
}

}  // namespace
}  // namespace tf::e2e
