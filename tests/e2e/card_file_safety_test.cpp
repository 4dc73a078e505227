// The card file on a real terminal and a real file system: a save on a full disk leaves tfc1 as
// it was, a tfc1 replaced or removed under the program is never written, the last card number.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e/menu_screen.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// The line above "Hit any key to return to system" once the report shows, trailing blanks cut.
std::string waitForReportMessage(PtySession& session) {
  int row = 0;
  session.waitFor([&] {
    for (row = 2; row <= session.rows(); ++row)
      if (session.rowText(row).starts_with(kHitAnyKey)) return true;
    return false;
  });
  if (row > session.rows()) return "";
  std::string line = session.rowText(row - 1);
  return line.erase(line.find_last_not_of(' ') + 1);
}

// From the menu: a new card with only its company typed, and "Y" to the save question.
void addCard(PtySession& session, std::string_view company) {
  session.send("a\r");
  ASSERT_TRUE(session.waitForText(10, 15, std::string(30, '_'))) << session.screenDump();
  session.send(std::string(company) + std::string(17, '\r'));
  ASSERT_TRUE(session.waitForText(24, 22, "Save Record Y/N : ")) << session.screenDump();
  session.send("y\r");
}

// From the menu: deletes the newest card whose company starts with `letter`.
void deleteCard(PtySession& session, char letter) {
  session.send("d\r");
  ASSERT_TRUE(session.waitForText(24, 8, "Enter First Letter Of Company : ")) << session.screenDump();
  session.send(std::string(1, letter) + "\r");
  ASSERT_TRUE(session.waitForText(24, 15, "Delete This Record Y/N : N")) << session.screenDump();
  session.send("y\r");
}

// The report's key ends the program with a status other than 0.
void expectFatalEnd(PtySession& session) {
  session.send("x");
  const std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
}

// A sync tool renames a new file over tfc1, or a person removes it: the save or the deletion that
// follows ends in the report and writes nothing.
TEST(CardFileSafetyOnTerminal, ATfc1ReplacedOrRemovedIsNeverWritten) {
  const std::string theirs = EncodeCardFile({{.company = "Theirs"}});
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::function<void(PtySession&)> write;
    const char* report;
  } cases[] = {
      {"a new file renamed over it, then a deletion",
       [&](const fs::path& dir) {
         std::ofstream(dir / "new", std::ios::binary) << theirs;
         fs::rename(dir / "new", dir / "tfc1");
       },
       [](PtySession& s) { deleteCard(s, 'b'); },
       "Path/File access error  (tfc1: replaced or removed while in use)"},
      {"a new file renamed over it, then a save",
       [&](const fs::path& dir) {
         std::ofstream(dir / "new", std::ios::binary) << theirs;
         fs::rename(dir / "new", dir / "tfc1");
       },
       [](PtySession& s) { addCard(s, "MINE"); },
       "Path/File access error  (tfc1: replaced or removed while in use)"},
      {"removed, then a save", [](const fs::path& dir) { fs::remove(dir / "tfc1"); },
       [](PtySession& s) { addCard(s, "MINE"); }, "File not found  (tfc1: replaced or removed while in use)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession session({.cardFile = EncodeCardFile({{.company = "Alpha"}, {.company = "Bravo"}})});
    ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
    c.change(session.directory());
    const bool existed = session.cardFileExists();
    const std::string before = session.readCardFile();
    c.write(session);
    EXPECT_EQ(waitForReportMessage(session), c.report) << session.screenDump();
    expectFatalEnd(session);
    EXPECT_EQ(session.cardFileExists(), existed);
    EXPECT_EQ(session.readCardFile(), before);
    EXPECT_FALSE(fs::exists(session.directory() / "dtmpfile"));
  }
}

// A small tmpfs, mounted for one test and taken away after it.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const fs::path& at) : at_(at) {
    mounted_ = geteuid() == 0 && ::mount("tfc-full", at.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// Takes every free byte of the file system that holds `dir`.
void FillUp(const fs::path& dir) {
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// A card that fits only in part: 274 bytes of it find room in the last page of tfc1, the rest
// none. tfc1 keeps its 13 cards, with nothing torn at its end.
TEST(CardFileSafetyOnTerminal, ASaveOnAFullDiskLeavesTfc1AsItWas) {
  TempDir directory;
  SmallTmpfs tmpfs(directory.path());
  if (!tmpfs.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  std::vector<CardFields> cards(13, CardFields{.company = "Kept"});
  const std::string before = EncodeCardFile(cards);
  ASSERT_EQ(before.size() % 4096, 3822u);
  std::ofstream(directory.path() / "tfc1", std::ios::binary) << before;
  FillUp(directory.path());

  PtySession session({.directory = directory.path()});
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  addCard(session, "TORN");
  EXPECT_EQ(waitForReportMessage(session).rfind("Disk full", 0), 0u) << session.screenDump();
  expectFatalEnd(session);
  EXPECT_EQ(session.readCardFile(), before);
}

// Started under a file size limit that the next card passes: the save fails instead of the signal
// killing the program, the card is put back, the report shows and the terminal is restored.
TEST(CardFileSafetyOnTerminal, ASaveAcrossAFileSizeLimitEndsInTheReport) {
  TempDir directory;
  const std::string before = EncodeCardFile(std::vector<CardFields>(3, CardFields{.company = "Kept"}));
  std::ofstream(directory.path() / "tfc1", std::ios::binary) << before;
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limited = old;
  limited.rlim_cur = before.size() + 100;
  // The program inherits the limit; this process takes it back at once.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  PtySession session({.directory = directory.path()});
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  addCard(session, "TOO FAR");
  EXPECT_EQ(waitForReportMessage(session).rfind("Disk full", 0), 0u) << session.screenDump();
  expectFatalEnd(session);
  EXPECT_EQ(session.termiosChanges(), "");
  EXPECT_EQ(session.readCardFile(), before);
}

// A file that holds as many cards as can be numbered takes no new one, and stays as it was.
TEST(CardFileSafetyOnTerminal, TheLastCardNumberIsNeverPassed) {
  TempDir directory;
  const fs::path tfc1 = directory.path() / "tfc1";
  std::ofstream(tfc1, std::ios::binary) << EncodeCardFile({{.company = "First"}});
  const auto length = static_cast<std::uintmax_t>(INT32_MAX) * kRecordSize;
  fs::resize_file(tfc1, length);

  PtySession session({.directory = directory.path()});
  ASSERT_FALSE(WaitForMainMenu(session).empty()) << session.screenDump();
  addCard(session, "ONE TOO MANY");
  EXPECT_EQ(waitForReportMessage(session).rfind("Bad record number", 0), 0u) << session.screenDump();
  expectFatalEnd(session);
  EXPECT_EQ(fs::file_size(tfc1), length);
}

}  // namespace
}  // namespace tf::e2e
