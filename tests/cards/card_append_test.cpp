#include "cards/card_append.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

std::vector<CardRecord> Companies(std::initializer_list<const char*> names) {
  std::vector<CardRecord> cards;
  for (const char* name : names) cards.push_back(TypedCard(0, {{Field::company, name}}));
  return cards;
}

struct CardAppendTest : ::testing::Test {
  fs::path tfc1() const { return dir / "tfc1"; }
  TempDir dir;
};

// A torn tail, however long, is no card: the new cards follow the whole records, and the tail,
// which could only show as a broken card, is not copied into the new file.
TEST_F(CardAppendTest, NumbersTheNewCardsOnFromTheLastWholeRecord) {
  struct Case {
    std::size_t tail;  // bytes after two whole records
    std::int32_t count;
  };
  const Case cases[] = {{0, 2}, {100, 2}, {147, 2}, {200, 2}, {293, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    std::vector<std::uint8_t> bytes(2 * kRecordSize + c.tail, 'x');
    WriteBytes(tfc1(), bytes);
    CardAppend file = CardAppend::open(dir.path());
    EXPECT_EQ(file.cardCount(), c.count);
    file.append(Companies({"NEW1", "NEW2"}));
    const std::vector<std::uint8_t> after = ReadBytes(tfc1());
    ASSERT_EQ(after.size(), (c.count + 2) * kRecordSize);
    EXPECT_EQ(decodeCard(after.data() + c.count * kRecordSize).sequence, c.count + 1);
    EXPECT_EQ(decodeCard(after.data() + (c.count + 1) * kRecordSize),
              TypedCard(c.count + 2, {{Field::company, "NEW2"}}));
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * kRecordSize, bytes.begin()));
  }
}

TEST_F(CardAppendTest, ACheckCreatesNothingAndBothMeetTheScreensLock) {
  EXPECT_FALSE(CardAppend::openForCheck(dir.path()).has_value());
  EXPECT_FALSE(fs::exists(tfc1()));
  {
    CardAppend created = CardAppend::open(dir.path());
    EXPECT_EQ(created.cardCount(), 0);
    EXPECT_TRUE(fs::exists(tfc1()));
  }
  CardStore screen;
  screen.directory = dir.path();
  OpenCardFile(screen);
  for (const bool check : {false, true}) {
    try {
      if (check) {
        CardAppend::openForCheck(dir.path());
      } else {
        CardAppend::open(dir.path());
      }
      ADD_FAILURE() << "the lock was not met";
    } catch (const CardFileBusy& error) {
      EXPECT_STREQ(error.what(), "tfc1 is in use by the screen or another command");
    }
  }
}

TEST_F(CardAppendTest, VisitsTheCardsOnFileInOrder) {
  std::vector<CardRecord> cards;
  for (int i = 1; i <= 1000; ++i) cards.push_back(TypedCard(i, {{Field::company, "C" + std::to_string(i)}}));
  WriteCards(tfc1(), cards);
  const std::optional<CardAppend> file = CardAppend::openForCheck(dir.path());
  std::vector<CardRecord> seen;
  file->forEachCard([&](std::int32_t number, const CardRecord& card) {
    EXPECT_EQ(number, static_cast<std::int32_t>(seen.size()) + 1);
    seen.push_back(card);
  });
  EXPECT_EQ(seen, cards);
}

// Whatever order the cards are asked for in (the file's own, as an export comes back, or any
// other), each is found as a card on file equal to it in every field but its number, and a card
// that differs anywhere is not on file. Asked in the file's order, each card is found as itself;
// otherwise as the first card equal to it.
TEST_F(CardAppendTest, FindsEachCardOnFileInAnyOrder) {
  constexpr int kCards = 300;  // several blocks of the cards a match is confirmed against
  std::vector<CardRecord> cards;
  for (int i = 1; i <= kCards; ++i)
    cards.push_back(TypedCard(i, {{Field::company, "C" + std::to_string(i % 250)}}));
  WriteCards(tfc1(), cards);
  std::vector<int> inOrder(kCards);
  for (int i = 0; i < kCards; ++i) inOrder[i] = i + 1;
  std::vector<int> reversed(inOrder.rbegin(), inOrder.rend());
  std::vector<int> strided;
  for (int i = 0; i < kCards; ++i) strided.push_back(i * 97 % kCards + 1);
  std::vector<int> repeated;  // each card twice, then one from 150 cards before it
  for (int i = 1; i <= kCards; ++i) repeated.insert(repeated.end(), {i, i, i > 150 ? i - 150 : i});
  const struct Case {
    const char* what;
    const std::vector<int>& order;
  } cases[] = {{"in order", inOrder}, {"reversed", reversed}, {"strided", strided}, {"repeated", repeated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<CardAppend> file = CardAppend::openForCheck(dir.path());
    file->readCardsOnFile();
    for (const int number : c.order) {
      CardRecord asked = cards[static_cast<std::size_t>(number - 1)];
      asked.sequence = 0;
      // Cards 251 to 300 are cards 1 to 50 again: the first of the two is the one found, unless
      // the walk through the file in order comes to the second.
      const bool walk = &c.order == &inOrder;
      ASSERT_EQ(file->cardOnFile(asked), number > 250 && !walk ? number - 250 : number) << number;
      asked.text[kTextSize - 1] = 'x';
      ASSERT_EQ(file->cardOnFile(asked), 0) << number;
    }
  }
}

// A disk that fills part-way through the new cards: the file is cut back and the short tail the
// first new card covered is written back, so tfc1 holds exactly its old bytes.
TEST_F(CardAppendTest, AFullDiskPutsTheFileBackAsItWas) {
  std::vector<std::uint8_t> bytes(3 * kRecordSize + 50);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(tfc1(), bytes);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{5 * kRecordSize, 5 * kRecordSize};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 3;
    try {
      CardAppend::open(dir.path()).append(Companies({"A", "B", "C", "D"}));
    } catch (const FileError& error) {
      status = std::string(error.what()) == "Disk full" ? 0 : 2;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(tfc1()), bytes);
}

// What an import, or a check, makes of the directory: the cards on file it visits, and tfc1's
// bytes after it appended two cards.
std::pair<std::vector<CardRecord>, std::vector<std::uint8_t>> Imported(const fs::path& directory, bool check,
                                                                       const SystemCalls& calls) {
  std::vector<CardRecord> visited;
  std::optional<CardAppend> file =
      check ? CardAppend::openForCheck(directory, calls) : std::optional(CardAppend::open(directory, calls));
  if (file) {
    file->forEachCard([&](std::int32_t, const CardRecord& card) { visited.push_back(card); });
    if (!check) file->append(Companies({"NEW1", "NEW2"}));
  }
  file.reset();
  return {visited,
          fs::exists(directory / "tfc1") ? ReadBytes(directory / "tfc1") : std::vector<std::uint8_t>{}};
}

// Every call interrupted once and every transfer short: the same cards visited and the same file as
// without, each call through the seam.
TEST(CardAppendSystemCalls, InterruptionsAndShortTransfersGiveTheSameFile) {
  fake::Reset guard;
  std::vector<std::uint8_t> onFile(2 * kRecordSize + 200);
  for (std::size_t i = 0; i < onFile.size(); ++i) onFile[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    const char* what;
    bool exists;
    bool check;
    std::set<std::string> calls;
  } cases[] = {
      {"an import over a short tail",
       true,
       false,
       {"lstat", "open", "flock", "fstat", "stat", "pread", "pwrite", "fsync", "close", "fchown", "fchmod",
        "rename", "unlink"}},
      // The new tfc1's directory entry is synced as well.
      {"an import that creates tfc1",
       false,
       false,
       {"lstat", "open", "flock", "fstat", "stat", "pwrite", "fsync", "close", "fchown", "fchmod", "rename",
        "unlink"}},
      {"a check", true, true, {"open", "flock", "fstat", "stat", "pread", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir plain;
    TempDir faulty;
    if (c.exists) {
      WriteBytes(plain / "tfc1", onFile);
      WriteBytes(faulty / "tfc1", onFile);
    }
    const auto expected = Imported(plain.path(), c.check, realSystemCalls());
    fake::reset();
    fake::interrupt = true;
    fake::chunk = 100;
    EXPECT_EQ(Imported(faulty.path(), c.check, fake::calls), expected);
    EXPECT_EQ(fake::seen, c.calls);
    EXPECT_GT(fake::interruptions, 8);
  }
}

// Whichever call fails, through interruptions and short transfers, tfc1 is left with exactly its
// old bytes, the error says what was being done, and the file is closed.
TEST(CardAppendSystemCalls, AnyFailureLeavesTheFileAsItWas) {
  fake::Reset guard;
  TempDir dir;
  std::vector<std::uint8_t> bytes(3 * kRecordSize + 50);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(dir / "tfc1", bytes);
  struct Case {
    const char* what;
    const char* failing;
    int callsBefore;
    int errorNumber;
    const char* message;
    const char* detail;
  } cases[] = {
      {"opening", "open", 0, EACCES, "Permission denied", "tfc1: opening"},
      {"locking", "flock", 0, ENOLCK, "Path/File access error", "tfc1: locking"},
      {"measuring", "fstat", 0, EIO, "Device I/O error", "tfc1: measuring"},
      {"reading the short tail", "pread", 0, EIO, "Device I/O error", "tfc1: reading"},
      {"the disk full after 100 bytes", "pwrite", 1, ENOSPC, "Disk full", "tfc1: adding cards"},
      {"the disk full after the first new card", "pwrite", 3, EDQUOT, "Disk full", "tfc1: adding cards"},
      {"the sync", "fsync", 0, EIO, "Device I/O error", "dtmpfile: saving to disk"},
      {"the rename", "rename", 0, EXDEV, "Rename across disks", "dtmpfile: renaming to tfc1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    fake::interrupt = true;
    fake::chunk = 100;
    fake::failOnce(c.failing, c.errorNumber, c.callsBefore);
    try {
      CardAppend::open(dir.path(), fake::calls).append(Companies({"A", "B", "C"}));
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_EQ(error.detail(), c.detail);
    }
    EXPECT_EQ(fake::seen.count("close"), std::string(c.failing) == "open" ? 0u : 1u);
    EXPECT_EQ(ReadBytes(dir / "tfc1"), bytes);
    EXPECT_FALSE(fs::exists(dir / "dtmpfile"));
  }
}

}  // namespace
}  // namespace tf::testing
