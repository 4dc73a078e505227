// The fatal-error report on a real terminal: the failure's message and "Hit any key to return to
// system" on lines of their own, a key awaited, then a non-zero end with the terminal given back.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// The row whose text begins with `text` at column 1; 0 if none does.
int rowBeginningWith(const PtySession& session, std::string_view text) {
  for (int row = 1; row <= session.rows(); ++row) {
    if (session.rowText(row).starts_with(text)) return row;
  }
  return 0;
}

// A report's two lines as the screen shows them.
struct Report {
  std::string message;  // the whole line of the failure's message, trailing blanks removed
  std::string hitAnyKey;
};

// Waits for the report; its message is the line just above "Hit any key to return to system".
std::optional<Report> waitForReport(PtySession& session) {
  if (!session.waitFor([&] { return rowBeginningWith(session, kHitAnyKey) != 0; })) return std::nullopt;
  session.settle();
  const int row = rowBeginningWith(session, kHitAnyKey);
  if (row < 2) return std::nullopt;
  auto trimmed = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
  return Report{trimmed(session.rowText(row - 1)), trimmed(session.rowText(row))};
}

// Whether the program ends within `limit`; used to check that it waits for a key instead.
bool endsWithin(PtySession& session, milliseconds limit) {
  return session.waitFor([&] { return !session.running(); }, limit);
}

// After the report's key: a non-zero status, the line settings and modes as they were.
void ExpectFatalEnd(PtySession& session) {
  const std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the program did not end after the key\n" << session.screenDump();
  EXPECT_NE(*status, 0);
  EXPECT_EQ(session.termiosChanges(), "");
  EXPECT_EQ(session.modesLeftOn(), "");
  EXPECT_TRUE(session.cursorVisible());
}

TEST(FatalReportOnTerminal, CardFileThatIsADirectory) {
  TempDir directory;
  std::filesystem::create_directory(directory.path() / "tfc1");
  PtySession session({.directory = directory.path()});

  const std::optional<Report> report = waitForReport(session);
  ASSERT_TRUE(report.has_value()) << session.screenDump();
  EXPECT_TRUE(report->message.starts_with("Path/File access error")) << report->message;
  EXPECT_EQ(report->hitAnyKey, kHitAnyKey);
  EXPECT_EQ(rowBeginningWith(session, "Enter Option"), 0) << "the menu is never shown";
  EXPECT_FALSE(endsWithin(session, milliseconds(500))) << "the report must wait for a key";

  session.send("x");
  ExpectFatalEnd(session);
  EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "tfc1"));
  EXPECT_TRUE(std::filesystem::is_empty(directory.path() / "tfc1"));
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "dtmpfile"));
}

// A second copy in the same directory is refused at the start; the first works on, and neither
// touches the cards.
TEST(FatalReportOnTerminal, SecondCopyInTheSameDirectoryIsRefused) {
  TempDir directory;
  const std::string cards = EncodeCardFile({{.company = "Acme", .contact = "J Smith"}, {.company = "Beta"}});
  PtySession first({.cardFile = cards, .directory = directory.path()});
  const std::string date = WaitForMainMenu(first);
  ASSERT_FALSE(date.empty()) << first.screenDump();

  PtySession second({.directory = directory.path()});
  const std::optional<Report> report = waitForReport(second);
  ASSERT_TRUE(report.has_value()) << second.screenDump();
  ASSERT_TRUE(report->message.starts_with("Permission denied")) << report->message;
  EXPECT_GT(report->message.size(), std::string_view("Permission denied").size())
      << "a location text follows the message";
  EXPECT_EQ(report->hitAnyKey, kHitAnyKey);
  EXPECT_FALSE(endsWithin(second, milliseconds(500))) << "the report must wait for a key";

  second.send("\r");
  ExpectFatalEnd(second);
  EXPECT_EQ(second.readCardFile(), cards);

  first.settle();
  ExpectScreen(first, MainMenuImage(date));
  first.send("\x1b");
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(first.termiosChanges(), "");
  EXPECT_EQ(first.readCardFile(), cards);
}

}  // namespace
}  // namespace tf::e2e
