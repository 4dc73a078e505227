// Escape sequences split in transit on a real terminal: the program waits for the rest of a
// sequence as long as ESCDELAY says, and a lone Esc still acts.

#include <gtest/gtest.h>

#include <thread>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Up at the option prompt ends an empty answer, which the menu refuses with a tone; Esc would quit.
TEST(EscapeDelayOnTerminal, AnArrowKeySplitWithinTheDelayIsOneKeyAndALoneEscStillQuits) {
  // The gap is a tenth of the delay, so that a busy machine cannot stretch it past the end; the
  // delay is short because the lone Esc at the end waits all of it out.
  PtySession session({.environment = {"ESCDELAY=1000"}});
  const std::string date = WaitForMainMenu(session);
  ASSERT_FALSE(date.empty()) << session.screenDump();

  session.send("\x1b");
  std::this_thread::sleep_for(milliseconds(100));
  session.send("[A");
  ASSERT_TRUE(session.waitFor([&] { return session.bells() == 1; })) << session.screenDump();
  // After the tone the prompt asks again: the program did not take the Esc as Esc and quit.
  ASSERT_TRUE(session.waitFor([&] { return Shows(session, MainMenuImage(date)); })) << session.screenDump();
  EXPECT_TRUE(session.running());

  session.send("\x1b");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(session.termiosChanges(), "");
}

}  // namespace
}  // namespace tf::e2e
