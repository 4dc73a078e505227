// The commands that write tfc1 wait a while for its lock, as cron runs them beside a sync or the
// screen: the lock let go within the wait, held through it, and a --wait that is no number.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/pty_session.h"
#include "support/pty_start.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

// tfc1's lock taken by the test, as the screen or another command takes it, until let go. The
// descriptor is closed on exec, so the commands run meanwhile do not hold it too.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { letGo(); }
  void letGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// One command that writes tfc1, as cron would run it, and what shows that it did its work.
struct Writer {
  std::string name;
  std::vector<std::string> arguments;
  bool writesCards;  // tfc1 changes; otherwise it stays as it was
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"called", {"called", "--date", "15/06/92", "--back", "7", "1"}, true},
      {"import", {"import", "in.csv"}, true},
      {"import", {"import", "--check", "in.csv"}, false},
      {"sync", {"sync", "folder"}, false},
  };
  return writers;
}

// A directory with one card and a file to import.
class LockWait : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // The card and the file to import as they were, and no folder.
  void Reset() {
    WriteCardFile(directory.path(), cards);
    WriteText(directory.path() / "in.csv", "Company\r\nNEW\r\n");
    fs::remove_all(directory.path() / "folder");
  }
  fs::path tfc1() const { return directory.path() / "tfc1"; }
  // The writer's words with more options after them.
  static std::vector<std::string> With(const Writer& writer, const std::vector<std::string>& more) {
    std::vector<std::string> arguments = writer.arguments;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  TempDir directory;
  const std::string cards = EncodeCardFile({{.company = "ACME", .phoneBack = {"01", "06", "92"}}});
};

TEST_F(LockWait, EachCommandThatWritesWaitsForALockLetGoWithinTheWait) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(::testing::PrintToString(writer.arguments));
    Reset();
    HeldLock held(tfc1());
    std::thread letGo([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      held.letGo();
    });
    const PlainRun run = RunCommand(directory.path(), writer.arguments);
    letGo.join();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(tfc1()) != cards, writer.writesCards);
    if (writer.name == "sync") {
      EXPECT_FALSE(fs::is_empty(directory.path() / "folder"));
    }
  }
}

TEST_F(LockWait, EachCommandThatWritesGivesUpWhenTheLockIsHeldThroughTheWait) {
  for (const Writer& writer : Writers()) {
    for (const char* seconds : {"0", "1"}) {
      const std::vector<std::string> arguments = With(writer, {"--wait", seconds});
      SCOPED_TRACE(::testing::PrintToString(arguments));
      HeldLock held(tfc1());
      const PlainRun run = RunCommand(directory.path(), arguments);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "telefiler " + writer.name +
                             ": tfc1 is in use by the screen or another command; see " + "'telefiler " +
                             writer.name + " --help'\n");
      EXPECT_EQ(ReadFile(tfc1()), cards);
      EXPECT_FALSE(fs::exists(directory.path() / "folder"));
    }
  }
}

TEST_F(LockWait, AWaitThatIsNoWholeNumberOfSecondsIsAUsageError) {
  for (const Writer& writer : Writers()) {
    for (const char* seconds : {"x", "-1", "1.5", "", "86401", "99999999999999999999"}) {
      const std::vector<std::string> arguments = With(writer, {"--wait", seconds});
      SCOPED_TRACE(::testing::PrintToString(arguments));
      const PlainRun run = RunCommand(directory.path(), arguments);
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "telefiler " + writer.name + ": --wait '" + seconds +
                             "' is not a whole number of seconds (0 to 86400); see 'telefiler " +
                             writer.name + " --help'\n");
      EXPECT_EQ(ReadFile(tfc1()), cards);
      EXPECT_FALSE(fs::exists(directory.path() / "folder"));
    }
    const PlainRun help = RunCommand(directory.path(), {writer.name, "--help"});
    EXPECT_NE(help.out.find("--wait SECONDS"), std::string::npos) << help.out;
  }
}

// A sync that takes more than a second (here waiting for the lock) shows how far it is on one line
// of its terminal, rewritten in place and wiped before its summary; with standard error on a pipe
// it prints nothing of the kind.
TEST_F(LockWait, ASyncThatTakesAWhileShowsItsProgressOnATerminalOnly) {
  ASSERT_EQ(RunCommand(directory.path(), {"sync", "folder"}).exitStatus, 0);
  const std::string summary =
      "sync: 0 cards written to the folder, 0 files read into cards, 0 files removed, 0 cards removed, 0 "
      "conflicts, 0 refused";
  {
    HeldLock held(tfc1());
    std::thread letGo([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      held.letGo();
    });
    testing::PtyProcess pty = testing::OpenPty(25, 80);
    testing::StartOnPty(pty, TELEFILER_BINARY, directory.path(), "xterm", {"sync", "folder"});
    ::close(pty.slave);
    std::string shown;
    int status = 0;
    for (bool ended = false; !ended;) {
      ended = ::waitpid(pty.pid, &status, WNOHANG) == pty.pid;
      char buffer[4096];
      for (ssize_t n; (n = ::read(pty.master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(pty.master);
    letGo.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("\rsync: reading the folder: 0 files\x1b[K"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\x1b[K" + summary + "\r\n"), std::string::npos) << shown;
  }
  HeldLock held(tfc1());
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    held.letGo();
  });
  const PlainRun piped = RunCommand(directory.path(), {"sync", "folder"});
  letGo.join();
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.out, summary + "\n");
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace tf::e2e
