// The real terminal device on a pseudo-terminal: the wait for the rest of an escape sequence, the
// type-ahead held by a tone, bracketed pastes and the modes switched on and off; and the settings
// taken from TERM and ESCDELAY.
#include "console/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.h"

namespace tf {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A pseudo-terminal with a PosixTerminal on its slave side; the test types on the master side.
class PosixTerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }

  void TearDown() override {
    terminal_.reset();
    ::close(master_);
    ::close(slave_);
  }

  PosixTerminal& start(milliseconds escDelay) {
    terminal_ =
        std::make_unique<PosixTerminal>(slave_, slave_, PosixTerminal::Settings{.escDelay = escDelay});
    return *terminal_;
  }

  // Types bytes as the terminal's keyboard sends them.
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Everything the device has written to the terminal so far.
  std::string written() {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  // The next key, waiting as long as it takes, with its paste mark.
  std::pair<std::string, bool> next() {
    std::string key = terminal_->readKey(std::nullopt);
    return {key, terminal_->lastKeyPasted()};
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<PosixTerminal> terminal_;
};

// The gaps are far inside the delay, and the delay far above a busy machine's hiccups.
TEST_F(PosixTerminalOnPty, ASequenceSplitWithinTheEscDelayIsOneKeyAndALoneEscIsEsc) {
  PosixTerminal& terminal = start(milliseconds(2000));
  type("\x1b");
  EXPECT_EQ(terminal.readKey(milliseconds(100)), "") << "a lone Esc waits for the rest of a sequence";
  type("[");
  std::this_thread::sleep_for(milliseconds(100));
  type("A");
  EXPECT_EQ(terminal.readKey(std::nullopt), keys::kUp);

  type("\x1b");
  EXPECT_EQ(terminal.readKey(std::nullopt), keys::kEsc) << "after the delay the Esc stands alone";
}

// A tone holds what is typed meanwhile up to 15 keys; the rest is dropped, except an Esc.
TEST_F(PosixTerminalOnPty, ATypeAheadOfFifteenKeysOutlastsATone) {
  PosixTerminal& terminal = start(milliseconds(10));
  type("ab");
  terminal.tone(220, microseconds(20000), microseconds(5000));
  EXPECT_EQ(terminal.readKey(std::nullopt), "a");
  EXPECT_EQ(terminal.readKey(std::nullopt), "b");

  std::string flood;
  for (int i = 0; i < 200; ++i) flood += static_cast<char>('a' + i % 26);
  type(flood + "\x1b");
  terminal.tone(220, microseconds(100000), microseconds(10000));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(terminal.readKey(std::nullopt), flood.substr(i, 1)) << i;
  EXPECT_EQ(terminal.readKey(std::nullopt), keys::kEsc);
  EXPECT_EQ(terminal.readKey(milliseconds(50)), "");

  // Without a tone nothing is dropped, however much is typed ahead.
  type(flood);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(terminal.readKey(std::nullopt), flood.substr(i, 1)) << i;
}

TEST_F(PosixTerminalOnPty, KeysOfABracketedPasteAreMarkedAndCanBeDropped) {
  start(milliseconds(10));
  type("\x1b[200~ab\x1b[201~c");
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"a", true}));
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"b", true}));
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"c", false}));

  // Dropping a paste takes what is queued and what is still to come, up to its end marker.
  type("\x1b[200~xyz");
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"x", true}));
  terminal_->dropPaste();
  type("uvw\x1b[201~d\x1b[200~e\x1b[201~");
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"d", false}));
  EXPECT_EQ(next(), (std::pair<std::string, bool>{"e", true})) << "the next paste is a paste of its own";
}

TEST_F(PosixTerminalOnPty, BracketedPasteIsSwitchedOnAndUndoneOnRestore) {
  start(milliseconds(10));
  EXPECT_NE(written().find("\x1b[?2004h"), std::string::npos);
  terminal_->restore();
  EXPECT_NE(written().find("\x1b[?2004l"), std::string::npos);
}

TEST(EscapeDelay, IsFiftyMillisecondsUnlessEscdelayGivesAWholeNumber) {
  struct {
    const char* value;
    long milliseconds;
  } cases[] = {
      {nullptr, 50}, {"", 50},       {"0", 0},
      {"25", 25},    {"1000", 1000}, {"abc", 50},
      {"-5", 50},    {"12ms", 50},   {"99999999999999", 3600000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(escapeDelay(c.value), milliseconds(c.milliseconds));
  }
}

TEST(ScreenRefusal, RefusesOnlyAMissingEmptyOrDumbTerm) {
  for (const char* term :
       {"xterm", "xterm-256color", "linux", "screen", "tmux-256color", "vt100", "dumber"}) {
    EXPECT_EQ(screenRefusal(term), std::nullopt) << term;
  }
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
    const std::optional<std::string> refusal = screenRefusal(term);
    ASSERT_TRUE(refusal.has_value()) << (term ? term : "unset");
    EXPECT_TRUE(refusal->starts_with("telefiler: ")) << *refusal;
    EXPECT_EQ(refusal->find('\n'), refusal->size() - 1) << "one line";
    EXPECT_NE(refusal->find("TERM"), std::string::npos);
  }
}

}  // namespace
}  // namespace tf
