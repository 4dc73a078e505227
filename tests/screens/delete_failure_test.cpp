#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "console/keys.h"
#include "support/scenario.h"

namespace tf::testing {
namespace {

// The disk fills while a deletion rewrites the card file: the fatal-error report ends the program
// and "tfc1" holds exactly what it held before. The file size limit stands in for a full disk; the
// card being deleted lies inside it, the rewritten file does not fit.
TEST(DeleteScreen, AFullDiskDuringTheRewriteEndsInTheFatalReportWithTheFileAsItWas) {
  TempDir dir;
  WriteCards(dir / "tfc1",
             {TypedCard(1, {{Field::company, "Alpha"}}), TypedCard(2, {{Field::company, "Bravo"}}),
              TypedCard(3, {{Field::company, "Charlie"}}), TypedCard(4, {{Field::company, "Delta"}}),
              TypedCard(5, {{Field::company, "Echo"}})});
  const std::vector<std::uint8_t> before = ReadBytes(dir / "tfc1");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2 * kRecordSize, 2 * kRecordSize};
    setrlimit(RLIMIT_FSIZE, &limit);
    FakeTerminal terminal;
    terminal.type("d")
        .press(keys::kEnter)
        .type("b")
        .press(keys::kEnter)
        .type("y")
        .press(keys::kEnter)
        .type(" ");
    int status = 99;
    try {
      status = RunTelefiler(terminal, dir.path());
      const TextScreen& screen = terminal.lastFrame;
      if (screen.rowText(24).find("Hit any key to return to system") == std::string::npos) status = 98;
      if (screen.rowText(23).find("Disk full") == std::string::npos) status = 97;
      if (!terminal.script.empty()) status = 96;
    } catch (...) {
      status = 95;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadBytes(dir / "tfc1"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "dtmpfile"));
}

}  // namespace
}  // namespace tf::testing
