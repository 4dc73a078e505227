// The read-only card reader: whole records only, never a file created, never a lock waited for.

#include "cards/card_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "cards/card_file.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf {
namespace {

using testing::TempDir;

std::vector<CardRecord> NumberedCards(int count) {
  std::vector<CardRecord> cards;
  for (int n = 1; n <= count; ++n)
    cards.push_back(testing::TypedCard(n, {{Field::company, "CARD " + std::to_string(n)}}));
  return cards;
}

TEST(CardReader, CountsOnlyWholeRecords) {
  struct {
    std::size_t length;
    std::int32_t cards;
  } cases[] = {
      {0, 0},
      {293, 0},
      {294, 1},
      {294 * 5 + 100, 5},
      {294 * 5 + 147, 5},
      {294 * 5 + 200, 5},
      {294 * 5 + 293, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    testing::WriteBytes(dir / "tfc1", std::vector<std::uint8_t>(c.length, '_'));
    std::optional<CardReader> reader = CardReader::open(dir / "tfc1");
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->cardCount(), c.cards);
    CardRecord card;
    std::int32_t read = 0;
    while (reader->next(card)) ++read;
    EXPECT_EQ(read, c.cards);
  }
}

TEST(CardReader, AMissingFileIsNoneAndIsNotCreated) {
  TempDir dir;
  EXPECT_FALSE(CardReader::open(dir / "tfc1").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "tfc1"));
}

TEST(CardReader, ADirectoryInItsPlaceIsAFileError) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tfc1");
  try {
    CardReader::open(dir / "tfc1");
    FAIL() << "a directory opened as a card file";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Path/File access error");
    EXPECT_EQ(error.detail(), "tfc1: opening: not a plain file");
  }
}

// More cards than one read-ahead block holds, read while a copy of the program holds the lock.
TEST(CardReader, ReadsEveryCardInOrderBesideTheLockHolder) {
  TempDir dir;
  const int count = static_cast<int>(RecordFile::kBlockRecords) * 2 + 3;
  const std::vector<CardRecord> cards = NumberedCards(count);
  testing::WriteCards(dir / "tfc1", cards);
  CardStore screen;
  screen.directory = dir.path();
  OpenCardFile(screen);

  std::optional<CardReader> reader = CardReader::open(dir / "tfc1");
  ASSERT_TRUE(reader.has_value());
  CardRecord card;
  for (int n = 1; n <= count; ++n) {
    ASSERT_TRUE(reader->next(card)) << n;
    ASSERT_EQ(reader->cardNumber(), n);
    ASSERT_EQ(card, cards[static_cast<std::size_t>(n - 1)]) << n;
  }
  EXPECT_FALSE(reader->next(card));
}

// Records in whole blocks, after single cards and between them: every card once, in order, under
// its number, and a block never longer than the read-ahead block.
TEST(CardReader, GivesTheRecordsInBlocksNumberedOnFromTheLastCardGiven) {
  TempDir dir;
  const int count = static_cast<int>(RecordFile::kBlockRecords) * 2 + 3;
  const std::vector<CardRecord> cards = NumberedCards(count);
  testing::WriteCards(dir / "tfc1", cards);
  std::optional<CardReader> reader = CardReader::open(dir / "tfc1");
  ASSERT_TRUE(reader.has_value());
  CardRecord card;
  std::vector<CardRecord> read;
  std::vector<std::int32_t> firsts;
  ASSERT_TRUE(reader->next(card));  // card 1 alone: the first block gives the rest of its block
  read.push_back(card);
  for (int step = 0;; ++step) {
    if (step == 1) {  // one card alone between two blocks
      ASSERT_TRUE(reader->next(card));
      read.push_back(card);
      firsts.push_back(reader->cardNumber());
    }
    const CardReader::Records records = reader->nextRecords();
    if (records.bytes.empty()) break;
    ASSERT_EQ(records.bytes.size() % kRecordSize, 0u);
    ASSERT_LE(records.bytes.size(), RecordFile::kBlockBytes);
    firsts.push_back(records.first);
    for (std::size_t at = 0; at < records.bytes.size(); at += kRecordSize)
      read.push_back(decodeCard(records.bytes.data() + at));
    EXPECT_EQ(reader->cardNumber(), static_cast<std::int32_t>(read.size()));
  }
  EXPECT_EQ(read, cards);
  EXPECT_EQ(firsts, (std::vector<std::int32_t>{2, 449, 450, 897}));
  EXPECT_FALSE(reader->next(card));
}

// Every call interrupted once and every read short: the same cards, each call through the seam.
TEST(CardReaderSystemCalls, InterruptionsAndShortReadsGiveTheSameCards) {
  testing::fake::Reset guard;
  TempDir dir;
  const std::vector<CardRecord> cards = NumberedCards(static_cast<int>(RecordFile::kBlockRecords) * 2 + 3);
  testing::WriteCards(dir / "tfc1", cards);
  testing::fake::interrupt = true;
  testing::fake::chunk = 7001;
  std::vector<CardRecord> read;
  {
    std::optional<CardReader> reader = CardReader::open(dir / "tfc1", testing::fake::calls);
    ASSERT_TRUE(reader.has_value());
    CardRecord card;
    while (reader->next(card)) read.push_back(card);
  }
  EXPECT_EQ(read, cards);
  EXPECT_EQ(testing::fake::seen, (std::set<std::string>{"open", "fstat", "fadvise", "pread", "close"}));
  EXPECT_GT(testing::fake::interruptions, 30);
}

// A failure names the file, what was being done and the card a read stopped at, and the file is
// closed whatever failed after it was opened.
TEST(CardReaderSystemCalls, FailuresNameTheFileAndTheCard) {
  testing::fake::Reset guard;
  TempDir dir;
  testing::WriteCards(dir / "tfc1", NumberedCards(static_cast<int>(RecordFile::kBlockRecords) + 5));
  struct Case {
    const char* failing;
    int errorNumber;
    int callsBefore;
    std::size_t chunk;
    const char* message;
    const char* detail;
  } cases[] = {
      {"open", EACCES, 0, 0, "Permission denied", "tfc1: opening"},
      {"fstat", EIO, 0, 0, "Device I/O error", "tfc1: opening"},
      // Two reads of two records and 10 bytes each: the fifth card is the one not read whole.
      {"pread", EIO, 2, 2 * kRecordSize + 10, "Device I/O error", "tfc1: reading card 5"},
      // The second block starts at card 449.
      {"pread", EIO, 1, 0, "Device I/O error", "tfc1: reading card 449"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    testing::fake::reset();
    testing::fake::failOnce(c.failing, c.errorNumber, c.callsBefore);
    testing::fake::chunk = c.chunk;
    try {
      std::optional<CardReader> reader = CardReader::open(dir / "tfc1", testing::fake::calls);
      CardRecord card;
      while (reader->next(card)) {
      }
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_EQ(error.detail(), c.detail);
    }
    EXPECT_EQ(testing::fake::seen.count("close"), std::string(c.failing) == "open" ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tf
