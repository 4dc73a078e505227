// The letter scan of the card store: the card it finds and the card it decodes, the letter masks
// of View All, and the read-ahead of a walk down the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

constexpr auto kBlock = static_cast<std::int32_t>(RecordFile::kBlockRecords);

// Companies of every kind the scan must tell apart, over several blocks.
std::string Company(std::int32_t n) {
  switch (n % 9) {
    case 0:
      return "acme";  // lower case
    case 1:
      return "   Zeta";  // leading blanks
    case 2:
      return std::string(30, ' ');  // blanks only
    case 3:
      return "";  // never typed: "_" across
    case 4:
      return std::string(1, static_cast<char>(200)) + "X";  // a byte the editors never make
    case 5:
      return "9 LIVES";
    default:
      return std::string(1, static_cast<char>('A' + n % 26)) + " LTD";
  }
}

std::vector<CardRecord> Deck(std::int32_t count) {
  std::vector<CardRecord> cards;
  for (std::int32_t n = 1; n <= count; ++n) {
    CardRecord card = TypedCard(n, {{Field::notes, "N" + std::to_string(n)}});
    if (!Company(n).empty()) card.setField(Field::company, Company(n));
    cards.push_back(card);
  }
  return cards;
}

// The scan as first written: every card read, its company stripped, its first character
// upper-cased and compared.
std::int32_t ReferenceFind(const std::vector<CardRecord>& cards, std::int32_t n, char letter,
                           CardRecord& out) {
  for (; n >= 1; --n) {
    CardRecord card = cards[static_cast<std::size_t>(n - 1)];
    card.stripLeadingBlanks(Field::company);
    char first = card.field(Field::company).front();
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    if (first == letter) {
      out = card;
      return n;
    }
  }
  return 0;
}

struct LetterScanTest : ::testing::Test {
  static constexpr std::int32_t kCount = 3 * kBlock + 17;
  LetterScanTest() {
    store.directory = dir.path();
    WriteCards(dir / "tfc1", cards);
    OpenCardFile(store);
  }
  // Walks the whole file for one letter as the screens do, with the masks given.
  std::vector<std::int32_t> Walk(char letter, LetterMasks* masks) {
    std::vector<std::int32_t> found;
    for (std::int32_t n = store.cardCount; n >= 1; --n) {
      n = findCardByLetter(store, n, std::string(1, letter), masks);
      if (n == 0) break;
      found.push_back(n);
      CardRecord expected;
      EXPECT_EQ(ReferenceFind(cards, n, letter, expected), n);
      EXPECT_EQ(store.cardBuffer, expected) << "card " << n;
    }
    return found;
  }
  std::vector<std::int32_t> ReferenceWalk(char letter) {
    std::vector<std::int32_t> found;
    CardRecord ignored;
    for (std::int32_t n = kCount; (n = ReferenceFind(cards, n, letter, ignored)) != 0; --n)
      found.push_back(n);
    return found;
  }
  TempDir dir;
  std::vector<CardRecord> cards = Deck(kCount);
  CardStore store;
};

// Every letter, a blank, a digit and the others find the same cards, decoded and stripped, as
// reading and comparing every card does.
TEST_F(LetterScanTest, FindsWhatReadingEveryCardFinds) {
  for (char letter : std::string("ABCXYZ 9_") + static_cast<char>(200)) {
    SCOPED_TRACE(std::string(1, letter));
    EXPECT_EQ(Walk(letter, nullptr), ReferenceWalk(letter));
  }
  EXPECT_EQ(findCardByLetter(store, kCount, "AB"), 0) << "a letter of two characters matches nothing";
  EXPECT_EQ(findCardByLetter(store, kCount, ""), 0);
}

// View All: the masks recorded by the first letter's walk change no result of the walks after it,
// and stay small.
TEST_F(LetterScanTest, MasksOfViewAllChangeNothingFound) {
  LetterMasks masks;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(std::string(1, letter));
    EXPECT_EQ(Walk(letter, &masks), ReferenceWalk(letter));
    EXPECT_TRUE(masks.complete());
  }
  EXPECT_EQ(masks.bytes(), 4u * 4u) << "one mask of 4 bytes for each of the 4 blocks";
}

// Later letters read only the blocks that hold them.
TEST(LetterMasks, LaterLettersReadOnlyTheBlocksThatHoldThem) {
  fake::Reset guard;
  TempDir dir;
  std::vector<CardRecord> cards;
  for (std::int32_t n = 1; n <= 4 * kBlock; ++n)
    cards.push_back(TypedCard(n, {{Field::company, n == kBlock + 5 ? "QUEST" : "1 DIGIT"}}));
  WriteCards(dir / "tfc1", cards);
  CardStore store;
  store.directory = dir.path();
  store.systemCalls = &fake::calls;
  OpenCardFile(store);
  LetterMasks masks;
  EXPECT_EQ(findCardByLetter(store, store.cardCount, "A", &masks), 0);
  ASSERT_TRUE(masks.complete());
  fake::preads = 0;
  EXPECT_EQ(findCardByLetter(store, store.cardCount, "Q", &masks), kBlock + 5);
  EXPECT_EQ(store.cardBuffer.field(Field::company).substr(0, 5), "QUEST");
  EXPECT_EQ(findCardByLetter(store, kBlock + 4, "Q", &masks), 0);
  EXPECT_EQ(fake::preads, 1) << "only the second block is read";
  EXPECT_EQ(findCardByLetter(store, store.cardCount, "B", &masks), 0);
  EXPECT_EQ(fake::preads, 1) << "no block holds a B";
}

// Read-ahead asked for by one walk: contiguous pieces going down from `top` to the start of
// the file, each at most ReadAhead::kLargestPiece; "" when they are, else what is wrong.
std::string CheckPieces(const std::vector<std::string>& advice, off_t top) {
  off_t next = top;
  for (const std::string& piece : advice) {
    long long offset = 0, length = 0;
    int kind = 0;
    if (std::sscanf(piece.c_str(), "%lld %lld %d", &offset, &length, &kind) != 3)
      return "unreadable: " + piece;
    if (kind != POSIX_FADV_WILLNEED || offset + length != next || length > ReadAhead::kLargestPiece ||
        length <= 0)
      return "out of place: " + piece + " where the piece ending at " + std::to_string(next) + " was due";
    next = offset;
  }
  return next == 0 ? "" : "the pieces stop at " + std::to_string(next);
}

// The same for read-ahead read on descriptors other than the card file's, each piece a byte a
// page from its start up (on whichever of the read-ahead descriptors), or asked for as advice by
// a reader that could not open one: together the pieces go down from `top` to the start.
std::string CheckReadPieces(const std::vector<std::string>& reads, const std::vector<std::string>& advice,
                            int cardFd, off_t top) {
  const auto page = static_cast<long long>(::sysconf(_SC_PAGESIZE));
  // Each descriptor's run under way: its first and its last offset.
  std::map<int, std::pair<long long, long long>> runs;
  std::vector<std::pair<long long, long long>> pieces;  // offset, length
  for (const std::string& read : reads) {
    int fd = 0;
    long long offset = 0, count = 0;
    if (std::sscanf(read.c_str(), "%d %lld %lld", &fd, &offset, &count) != 3) return "unreadable: " + read;
    if (fd == cardFd) continue;
    if (count != 1) return "not a byte: " + read;
    auto run = runs.find(fd);
    if (run != runs.end() && offset != run->second.second + page) {
      pieces.emplace_back(run->second.first, run->second.second + 1 - run->second.first);
      runs.erase(run);
      run = runs.end();
    }
    if (run == runs.end()) run = runs.emplace(fd, std::make_pair(offset, offset)).first;
    run->second.second = offset;
  }
  for (const auto& [fd, run] : runs) pieces.emplace_back(run.first, run.second + 1 - run.first);
  for (const std::string& piece : advice) {
    long long offset = 0, length = 0;
    int kind = 0;
    if (std::sscanf(piece.c_str(), "%lld %lld %d", &offset, &length, &kind) != 3 ||
        kind != POSIX_FADV_WILLNEED)
      return "not read-ahead advice: " + piece;
    pieces.emplace_back(offset, length);
  }
  if (pieces.empty()) return "nothing was read ahead";
  std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // A piece ends within a page of the next piece's start: round each up to it.
  std::vector<std::string> tiled;
  off_t next = top;
  for (const auto& [offset, length] : pieces) {
    const long long end = offset + length <= next && offset + length + page > next ? next : offset + length;
    tiled.push_back(std::to_string(offset) + " " + std::to_string(end - offset) + " " +
                    std::to_string(POSIX_FADV_WILLNEED));
    next = offset;
  }
  return CheckPieces(tiled, top);
}

// The number of threads of this process.
int ThreadCount() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  int threads = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
  if (status) std::fclose(status);
  return threads;
}

// The number of threads once those that have been joined are gone: the kernel drops a thread from
// the count a moment after the join has returned, so the count is read again for up to 2 s while
// it is above `expected`.
int SettledThreadCount(int expected) {
  int threads = ThreadCount();
  for (int tries = 0; tries < 200 && threads > expected; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads = ThreadCount();
  }
  return threads;
}

// A card file of 40 MB (more than two read-ahead pieces) where no company starts with a letter,
// open through the fake system calls.
class LetterScanReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<CardRecord> cards(static_cast<std::size_t>(count), TypedCard(0, {{Field::company, "1"}}));
    WriteCards(dir / "tfc1", cards);
    store.directory = dir.path();
    store.systemCalls = &fake::calls;
    OpenCardFile(store);
  }

  fake::Reset guard;
  TempDir dir;
  const std::int32_t count = 300 * kBlock;
  CardStore store;
};

// A walk down the file has the stretch below it read ahead, piece by piece down to the start,
// and again on the next walk; a walk up leaves read-ahead to the kernel. The pieces are read on a
// descriptor of their own, or asked for as advice where none can be opened, and no thread is
// left once the walk is over.
TEST_F(LetterScanReadAhead, EveryWalkDownAsksForTheStretchBelowIt) {
  for (std::int32_t n = 1; n <= count; n += kBlock) ReadCard(store, n);
  EXPECT_TRUE(fake::advice.empty());
  const int threads = ThreadCount();
  // The walk starts in the top block, already loaded; the first block it loads is the next one.
  const off_t belowTop = static_cast<off_t>(count - 2 * kBlock) * static_cast<off_t>(kRecordSize);
  for (const bool ownDescriptor : {true, false}) {
    SCOPED_TRACE(ownDescriptor ? "read" : "advised");
    fake::reads.clear();
    if (!ownDescriptor) {
      fake::failing = "open";
      fake::failingError = ENOENT;
    }
    EXPECT_EQ(findCardByLetter(store, count, "A"), 0);
    EXPECT_EQ(SettledThreadCount(threads), threads);
    EXPECT_EQ(CheckReadPieces(fake::reads, fake::advice, store.cardFile.descriptor(), belowTop), "");
    // The readers share the pieces; one that cannot open a descriptor of its own gives advice.
    EXPECT_EQ(fake::advice.empty(), ownDescriptor);
    fake::advice.clear();
    ReadCard(store, count);
  }
}

// A scan of a file that is in the page cache already reads nothing ahead: the walk alone reads it.
TEST_F(LetterScanReadAhead, AStretchAlreadyCachedIsNotReadAgain) {
  fake::residentAnswer = 1;
  fake::reads.clear();
  EXPECT_EQ(findCardByLetter(store, count, "A"), 0);
  const std::string walk = std::to_string(store.cardFile.descriptor()) + " ";
  for (const std::string& read : fake::reads) EXPECT_EQ(read.rfind(walk, 0), 0u) << read;
  EXPECT_EQ(fake::reads.size(), static_cast<std::size_t>(count / kBlock)) << "one read a block, by the walk";
  EXPECT_TRUE(fake::advice.empty());
}

// The old card file is closed once the compaction is over, off the path to the next card.
TEST(ReplacedCardFile, IsClosedAfterTheCompaction) {
  fake::Reset guard;
  TempDir dir;
  WriteCards(dir / "tfc1", Deck(3));
  CardStore store;
  store.directory = dir.path();
  store.systemCalls = &fake::calls;
  OpenCardFile(store);
  const int old = store.cardFile.descriptor();
  CompactCardFile(store, 1);
  store.replacedFiles.wait();
  EXPECT_NE(store.cardFile.descriptor(), old);
  EXPECT_LT(::fcntl(old, F_GETFD), 0) << "the old descriptor is closed";
}

}  // namespace
}  // namespace tf::testing
