// The card file: opening and locking "tfc1", reading and writing cards, and the compaction that
// removes a card, including when it is killed or fails part way.
#include "cards/card_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

using Deck = std::vector<std::pair<std::int32_t, std::string>>;

// Cards with the given sequences and company names, every other field untouched.
std::vector<CardRecord> Cards(const Deck& deck) {
  std::vector<CardRecord> cards;
  for (const auto& [sequence, company] : deck)
    cards.push_back(TypedCard(sequence, {{Field::company, company}}));
  return cards;
}

// n cards numbered 1 to n, with companies "C1" to "Cn".
std::vector<CardRecord> Numbered(std::int32_t n) {
  Deck deck;
  for (std::int32_t i = 1; i <= n; ++i) deck.emplace_back(i, "C" + std::to_string(i));
  return Cards(deck);
}

// The message of the FileError a call throws, or "" when it throws none.
std::string ErrorOf(const std::function<void()>& call, std::string* detail = nullptr) {
  try {
    call();
  } catch (const FileError& error) {
    if (detail) *detail = error.detail();
    return error.what();
  }
  return "";
}

bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

struct CardFileTest : ::testing::Test {
  CardFileTest() { store.directory = dir.path(); }
  fs::path tfc1() const { return dir / "tfc1"; }
  TempDir dir;
  CardStore store;
};

TEST_F(CardFileTest, AMissingCardFileIsCreatedEmpty) {
  OpenCardFile(store);
  EXPECT_EQ(store.cardCount, 0);
  EXPECT_TRUE(fs::is_regular_file(tfc1()));
  EXPECT_EQ(fs::file_size(tfc1()), 0u);
}

TEST_F(CardFileTest, CardCountComesFromTheLength) {
  WriteCards(tfc1(), Numbered(5));
  fs::resize_file(tfc1(), 5 * kRecordSize + 147);
  OpenCardFile(store);
  EXPECT_EQ(store.cardCount, 6);
}

TEST_F(CardFileTest, OpeningFailuresEndInTheirMessages) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const char* message;
  } cases[] = {
      {"tfc1 a directory", [&] { fs::create_directory(tfc1()); }, "Path/File access error"},
      {"tfc1 a pipe", [&] { ::mkfifo(tfc1().c_str(), 0666); }, "Path/File access error"},
      {"no such directory", [&] { store.directory = dir / "gone"; }, "File not found"},
      {"the directory a file",
       [&] {
         WriteBytes(dir / "plain", {});
         store.directory = dir / "plain";
       },
       "Path not found"},
      {"a name too long", [&] { store.directory = dir / std::string(300, 'n').c_str(); }, "Bad file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tfc1());
    store.directory = dir.path();
    c.setUp();
    EXPECT_EQ(ErrorOf([&] { OpenCardFile(store); }), c.message);
  }
}

TEST_F(CardFileTest, ASecondCopyInTheSameDirectoryIsRefused) {
  WriteCards(tfc1(), Numbered(2));
  OpenCardFile(store);
  CardStore second;
  second.directory = dir.path();
  std::string detail;
  EXPECT_EQ(ErrorOf([&] { OpenCardFile(second); }, &detail), "Permission denied");
  EXPECT_EQ(detail, "tfc1 is in use by another copy of Telefiler");
  // Once the first copy has let go, the second one may start.
  store.cardFile.close();
  OpenCardFile(second);
  EXPECT_EQ(second.cardCount, 2);
}

TEST_F(CardFileTest, OpeningAgainInOneStoreKeepsItsOwnLock) {
  OpenCardFile(store);
  OpenCardFile(store);
  CardStore second;
  second.directory = dir.path();
  EXPECT_EQ(ErrorOf([&] { OpenCardFile(second); }), "Permission denied");
}

// Only the copy that holds the lock may take a "dtmpfile" for stale: a refused copy leaves it to
// the compaction that may be writing it.
TEST_F(CardFileTest, AStaleTemporaryFileIsRemovedByTheCopyThatHoldsTheLock) {
  WriteCards(dir / "dtmpfile", Numbered(1));
  OpenCardFile(store);
  EXPECT_FALSE(Exists(dir / "dtmpfile"));
  WriteCards(dir / "dtmpfile", Numbered(1));
  CardStore second;
  second.directory = dir.path();
  EXPECT_EQ(ErrorOf([&] { OpenCardFile(second); }), "Permission denied");
  EXPECT_TRUE(Exists(dir / "dtmpfile"));
}

TEST_F(CardFileTest, WriteCardExtendsByOneRecordOrChangesOnlyItsOwn) {
  WriteCards(tfc1(), Numbered(3));
  OpenCardFile(store);
  const std::vector<std::uint8_t> before = ReadBytes(tfc1());
  store.cardBuffer = Cards({{4, "NEW"}})[0];
  WriteCard(store, 4);
  std::vector<std::uint8_t> expected = before;
  const auto added = encodeCard(store.cardBuffer);
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(ReadBytes(tfc1()), expected);

  ReadCard(store, 2);
  store.cardBuffer.setField(Field::notes, "ALTERED");
  WriteCard(store, 2);
  const auto altered = encodeCard(store.cardBuffer);
  std::copy(altered.begin(), altered.end(), expected.begin() + kRecordSize);
  EXPECT_EQ(ReadBytes(tfc1()), expected);
  ReadCard(store, 2);
  EXPECT_EQ(store.cardBuffer.field(Field::notes).substr(0, 8), "ALTERED ");
}

TEST_F(CardFileTest, WriteCardIsOnDiskBeforeItReturns) {
  fake::Reset guard;
  store.systemCalls = &fake::calls;
  OpenCardFile(store);
  fake::log.clear();
  store.cardBuffer = Cards({{1, "ACME"}})[0];
  WriteCard(store, 1);
  const std::string fd = std::to_string(store.cardFile.descriptor());
  ASSERT_GE(fake::log.size(), 2u);
  EXPECT_EQ(fake::log.front(), "pwrite " + fd);
  const std::string last = fake::log.back();
  EXPECT_TRUE(last == "fdatasync " + fd || last == "fsync " + fd) << last;
}

TEST_F(CardFileTest, ReadCardBelowOneIsABadRecordNumber) {
  WriteCards(tfc1(), Numbered(1));
  OpenCardFile(store);
  EXPECT_EQ(ErrorOf([&] { ReadCard(store, 0); }), "Bad record number");
  EXPECT_EQ(ErrorOf([&] { WriteCard(store, -1); }), "Bad record number");
  EXPECT_EQ(ReadCards(tfc1()), Numbered(1));
}

TEST_F(CardFileTest, WriteSequenceAndWriteNextRecordWorkOnAnyRecordFile) {
  RecordFile file = RecordFile::open(dir / "other");
  const std::vector<CardRecord> cards = Numbered(3);
  for (const CardRecord& card : cards) WriteNextRecord(file, card);
  CardRecord mark = blankCard();
  WriteSequence(file, mark, 2);
  file.close();
  std::vector<CardRecord> expected = cards;
  expected[1].sequence = 0;
  EXPECT_EQ(ReadCards(dir / "other"), expected);
}

TEST_F(CardFileTest, CompactionRemovesTheCardAndNumbersTheRestByPlace) {
  struct Case {
    const char* what;
    Deck before;
    std::int32_t k;
    Deck after;
  } cases[] = {
      {"first", {{1, "A"}, {2, "B"}, {3, "C"}}, 1, {{1, "B"}, {2, "C"}}},
      {"middle", {{1, "A"}, {2, "B"}, {3, "C"}}, 2, {{1, "A"}, {2, "C"}}},
      {"last: nothing renumbered", {{1, "A"}, {2, "B"}, {3, "C"}}, 3, {{1, "A"}, {2, "B"}}},
      {"the only card", {{1, "A"}}, 1, {}},
      {"a card left marked earlier goes too",
       {{1, "A"}, {0, "B"}, {3, "C"}, {4, "D"}, {5, "E"}},
       4,
       {{1, "A"}, {2, "C"}, {3, "E"}}},
      {"two cards left marked", {{0, "A"}, {2, "B"}, {0, "C"}, {4, "D"}, {5, "E"}}, 5, {{1, "B"}, {2, "D"}}},
      {"a sequence of 1 after the removed card is kept",
       {{7, "A"}, {1, "B"}, {9, "C"}},
       1,
       {{1, "B"}, {2, "C"}}},
      {"a sequence below 0 is never copied",
       {{1, "A"}, {-5, "B"}, {3, "C"}, {4, "D"}},
       4,
       {{1, "A"}, {2, "C"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardStore s;
    s.directory = dir.path();
    WriteCards(tfc1(), Cards(c.before));
    OpenCardFile(s);
    CompactCardFile(s, c.k);
    EXPECT_EQ(ReadCards(tfc1()), Cards(c.after));
    EXPECT_EQ(fs::file_size(tfc1()), c.after.size() * kRecordSize);
    EXPECT_EQ(s.cardCount, static_cast<std::int32_t>(c.after.size()));
    EXPECT_FALSE(Exists(dir / "dtmpfile"));
  }
}

// The renumbering as first written: on from the first card marked 0, then every card above 0
// loses 1 and a card left at 0 is dropped.
std::vector<CardRecord> FirstWrittenCompaction(std::vector<CardRecord> cards, std::int32_t k) {
  cards[k - 1].sequence = 0;
  bool renumbering = false;
  std::vector<CardRecord> kept;
  for (CardRecord card : cards) {
    if (card.sequence == 0) renumbering = true;
    if (card.sequence > 0 && renumbering) --card.sequence;
    if (card.sequence > 0) kept.push_back(card);
  }
  return kept;
}

// For a card file this program wrote, numbering by place is the same as the first written form.
TEST_F(CardFileTest, OnItsOwnFilesTheCompactionMatchesTheFirstWrittenForm) {
  const std::vector<CardRecord> cards = Numbered(6);
  for (std::int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    CardStore s;
    s.directory = dir.path();
    WriteCards(tfc1(), cards);
    OpenCardFile(s);
    CompactCardFile(s, k);
    EXPECT_EQ(ReadCards(tfc1()), FirstWrittenCompaction(cards, k));
  }
}

TEST_F(CardFileTest, TwoDeletionsInARowAndTheStoreAfterwards) {
  WriteCards(tfc1(), Numbered(5));
  OpenCardFile(store);
  CompactCardFile(store, 2);
  CompactCardFile(store, 3);
  EXPECT_EQ(ReadCards(tfc1()), Cards({{1, "C1"}, {2, "C3"}, {3, "C5"}}));
  EXPECT_EQ(store.cardCount, 3);
  // cardBuffer holds the last card read by the copy, with its new number.
  EXPECT_EQ(store.cardBuffer, Cards({{3, "C5"}})[0]);
  // The card file is open again and still this copy's alone.
  ReadCard(store, 2);
  EXPECT_EQ(store.cardBuffer, Cards({{2, "C3"}})[0]);
  store.cardBuffer = Cards({{4, "NEW"}})[0];
  WriteCard(store, 4);
  EXPECT_EQ(ReadCards(tfc1()), Cards({{1, "C1"}, {2, "C3"}, {3, "C5"}, {4, "NEW"}}));
  CardStore second;
  second.directory = dir.path();
  EXPECT_EQ(ErrorOf([&] { OpenCardFile(second); }), "Permission denied");
}

// Many read-ahead blocks and many written blocks, a card removed at a block's edge.
TEST_F(CardFileTest, CompactionOfAFileOfManyBlocks) {
  const auto blockRecords = static_cast<std::int32_t>(RecordFile::kBlockRecords);
  const std::int32_t count = 2 * blockRecords + 100;
  const std::vector<CardRecord> cards = Numbered(count);
  WriteCards(tfc1(), cards);
  OpenCardFile(store);
  CompactCardFile(store, blockRecords + 1);
  std::vector<CardRecord> expected = cards;
  expected.erase(expected.begin() + blockRecords);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i].sequence = static_cast<std::int32_t>(i + 1);
  EXPECT_EQ(ReadCards(tfc1()), expected);
  EXPECT_EQ(store.cardCount, count - 1);
}

TEST_F(CardFileTest, AStaleTemporaryFileOrALinkInItsPlaceIsNeverWrittenInto) {
  WriteBytes(dir / "victim", {'k', 'e', 'e', 'p'});
  struct Case {
    const char* what;
    std::function<void()> setUp;
  } cases[] = {
      {"a stale file longer than the result", [&] { WriteCards(dir / "dtmpfile", Numbered(9)); }},
      {"a link to another file", [&] { fs::create_symlink(dir / "victim", dir / "dtmpfile"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardStore s;
    s.directory = dir.path();
    WriteCards(tfc1(), Numbered(3));
    OpenCardFile(s);
    // Left behind while this copy runs, after the start-up has cleared the directory.
    c.setUp();
    CompactCardFile(s, 1);
    EXPECT_EQ(ReadCards(tfc1()), Cards({{1, "C2"}, {2, "C3"}}));
    EXPECT_EQ(fs::file_size(tfc1()), 2 * kRecordSize);
    EXPECT_FALSE(Exists(dir / "dtmpfile"));
    EXPECT_EQ(ReadBytes(dir / "victim"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  }
}

TEST_F(CardFileTest, CompactionStepsComeInOrderWithEachFileSyncedInTime) {
  fake::Reset guard;
  store.systemCalls = &fake::calls;
  WriteCards(tfc1(), Numbered(4));
  OpenCardFile(store);
  fake::log.clear();
  std::vector<std::string> steps;
  std::vector<std::size_t> logAt;
  store.compactionStep = [&](std::string_view step) {
    steps.emplace_back(step);
    logAt.push_back(fake::log.size());
  };
  CompactCardFile(store, 2);
  ASSERT_EQ(steps, std::vector<std::string>(kCompactionSteps.begin(), kCompactionSteps.end()));
  const std::string newFile = std::to_string(store.cardFile.descriptor());
  const auto& log = fake::log;
  const auto lastWrite = std::find(log.rbegin(), log.rend(), "pwrite " + newFile);
  const auto newFileSync = std::find(log.begin(), log.end(), "fsync " + newFile);
  ASSERT_NE(lastWrite, log.rend());
  ASSERT_NE(newFileSync, log.end());
  // The new file is written and synced before "synced", and nothing touches it after.
  EXPECT_LT(static_cast<std::size_t>(log.rend() - lastWrite - 1),
            static_cast<std::size_t>(newFileSync - log.begin()));
  EXPECT_LT(static_cast<std::size_t>(newFileSync - log.begin()), logAt[3]);
  // Between "renamed" and "directory synced" comes exactly one sync, of another descriptor: the
  // directory's.
  ASSERT_EQ(logAt[5] - logAt[4], 1u);
  EXPECT_EQ(log[logAt[4]].rfind("fsync ", 0), 0u);
  EXPECT_NE(log[logAt[4]], "fsync " + newFile);
}

// A copy killed at each step leaves "tfc1" whole: byte for byte as before (no card marked in it),
// or the compacted file; the next start clears what it left and deletes again.
TEST(CompactionCrash, KilledAtEveryStepLeavesTheOldCardsOrTheNew) {
  const std::vector<CardRecord> before = Numbered(4);
  const std::vector<CardRecord> compacted = Cards({{1, "C1"}, {2, "C3"}, {3, "C4"}});
  bool replacedYet = false;
  for (std::string_view step : kCompactionSteps) {
    SCOPED_TRACE(std::string(step));
    replacedYet = replacedYet || step == "renamed";
    TempDir dir;
    WriteCards(dir / "tfc1", before);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 2;
      try {
        CardStore store;
        store.directory = dir.path();
        OpenCardFile(store);
        store.compactionStep = [step](std::string_view reached) {
          if (reached == step) raise(SIGKILL);
        };
        CompactCardFile(store, 2);
      } catch (...) {
        status = 3;
      }
      _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadCards(dir / "tfc1"), replacedYet ? compacted : before);
    EXPECT_EQ(fs::file_size(dir / "tfc1") % kRecordSize, 0u);

    CardStore next;
    next.directory = dir.path();
    OpenCardFile(next);
    EXPECT_FALSE(Exists(dir / "dtmpfile"));
    EXPECT_EQ(next.cardCount, replacedYet ? 3 : 4);
    // The next deletion takes only the card it is asked for.
    CompactCardFile(next, 1);
    EXPECT_EQ(ReadCards(dir / "tfc1"),
              replacedYet ? Cards({{1, "C3"}, {2, "C4"}}) : Cards({{1, "C2"}, {2, "C3"}, {3, "C4"}}));
  }
}

// A failing write or sync while the compaction builds "dtmpfile" leaves "tfc1" byte for byte as it
// was, no "dtmpfile", and the store still open and locked.
TEST_F(CardFileTest, AFailingCompactionLeavesTheCardFileAsItWas) {
  fake::Reset guard;
  struct Case {
    const char* what;
    int* knob;
    int errorNumber;
    const char* message;
  } cases[] = {
      {"disk full while copying", &fake::pwriteError, ENOSPC, "Disk full"},
      {"quota reached while copying", &fake::pwriteError, EDQUOT, "Disk full"},
      {"the sync fails", &fake::fsyncError, EIO, "Device I/O error"},
  };
  const std::int32_t count = static_cast<std::int32_t>(RecordFile::kBlockRecords) + 500;
  const std::vector<CardRecord> cards = Numbered(count);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardStore s;
    s.directory = dir.path();
    s.systemCalls = &fake::calls;
    WriteCards(tfc1(), cards);
    const std::vector<std::uint8_t> before = ReadBytes(tfc1());
    OpenCardFile(s);
    fake::spared = s.cardFile.descriptor();
    *c.knob = c.errorNumber;
    std::string detail;
    EXPECT_EQ(ErrorOf([&] { CompactCardFile(s, 7); }, &detail), c.message);
    EXPECT_EQ(detail.rfind("dtmpfile: ", 0), 0u) << detail;
    *c.knob = 0;
    EXPECT_EQ(ReadBytes(tfc1()), before);
    EXPECT_FALSE(Exists(dir / "dtmpfile"));
    EXPECT_EQ(s.cardCount, count);
    ReadCard(s, 7);
    EXPECT_EQ(s.cardBuffer, cards[6]);
    CardStore second;
    second.directory = dir.path();
    EXPECT_EQ(ErrorOf([&] { OpenCardFile(second); }), "Permission denied");
  }
}

// Every system call of a start, a save and a deletion goes through the seam: each one is
// interrupted once and the cards come out as without interruptions.
TEST_F(CardFileTest, EveryCallOfTheStoreSurvivesAnInterruption) {
  fake::Reset guard;
  store.systemCalls = &fake::calls;
  fake::interrupt = true;
  WriteCards(tfc1(), Numbered(3));
  OpenCardFile(store);
  store.cardBuffer = Cards({{4, "C4"}})[0];
  store.cardCount = 4;
  WriteCard(store, 4);
  CompactCardFile(store, 2);
  store.cardFile.close();
  EXPECT_EQ(ReadCards(tfc1()), Cards({{1, "C1"}, {2, "C3"}, {3, "C4"}}));
  EXPECT_GT(fake::interruptions, 10);
  for (const char* call : {"open", "close", "pread", "pwrite", "fsync", "fdatasync", "fstat", "stat", "lstat",
                           "flock", "rename", "unlink"}) {
    EXPECT_TRUE(fake::seen.contains(call)) << call << " was not made through the seam";
  }
}

TEST_F(CardFileTest, CompactingACardOutsideTheFileIsABadRecordNumber) {
  WriteCards(tfc1(), Numbered(3));
  OpenCardFile(store);
  for (std::int32_t k : {0, -1, 4}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ErrorOf([&] { CompactCardFile(store, k); }), "Bad record number");
    EXPECT_EQ(ReadCards(tfc1()), Numbered(3));
    EXPECT_EQ(fs::file_size(tfc1()), 3 * kRecordSize);
    EXPECT_FALSE(Exists(dir / "dtmpfile"));
  }
}

}  // namespace
}  // namespace tf::testing
