// Signals on a real terminal: a termination signal gives the terminal back and the program dies of
// it; the keys that would raise signals in a cooked terminal are only keys in raw mode.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// The status the harness gives for a program that died of `signal` (it exits with no such code of
// its own), so that a match means the program did not catch the signal and exit normally.
constexpr int killedBy(int signal) { return 128 + signal; }

TEST(SignalsOnTerminal, TerminationSignalsRestoreTheTerminalAndKill) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    PtySession session({.cardFile = EncodeCardFile({{.company = "Acme"}})});
    const std::string date = WaitForMainMenu(session);
    ASSERT_FALSE(date.empty()) << session.screenDump();
    session.settle();
    ASSERT_NE(session.termiosChanges(), "") << "the program should have put the terminal in raw mode";

    ASSERT_EQ(kill(session.pid(), signal), 0);
    const std::optional<int> status = session.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, killedBy(signal));
    EXPECT_EQ(session.termiosChanges(), "");
    EXPECT_EQ(session.modesLeftOn(), "");
    EXPECT_TRUE(session.cursorVisible());
    // The last screen stays: nothing is cleared on the way out.
    ExpectScreen(session, MainMenuImage(date));
    EXPECT_EQ(session.readCardFile(), EncodeCardFile({{.company = "Acme"}}));
  }
}

// Ctrl-C, Ctrl-Z and Ctrl-\ are control characters to the option field: no signal, no tone, nothing
// inserted (the letter typed next lands in the field's first cell), and Esc still quits cleanly.
TEST(SignalsOnTerminal, ControlKeysAreKeysNotSignals) {
  struct {
    const char* name;
    const char* key;
  } cases[] = {{"Ctrl-C", "\x03"}, {"Ctrl-Z", "\x1a"}, {"Ctrl-\\", "\x1c"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    const std::string date = WaitForMainMenu(session);
    ASSERT_FALSE(date.empty()) << session.screenDump();

    session.send(c.key);
    session.send("q");
    ASSERT_TRUE(session.waitFor([&] {
      return session.text(24, 40, 1) == "q" && session.cursorRow() == 24 && session.cursorColumn() == 41;
    })) << session.screenDump();
    session.settle();
    EXPECT_EQ(session.text(24, 25, 17), "Enter Option : q ");
    EXPECT_EQ(session.bells(), 0);

    session.send("\x1b");
    const std::optional<int> status = session.waitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.termiosChanges(), "");
    EXPECT_EQ(session.modesLeftOn(), "");
  }
}

}  // namespace
}  // namespace tf::e2e
