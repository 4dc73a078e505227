// Record files: the record count, reads and writes of whole records and of the sequence alone, the
// next record, the read-ahead block, the system-call loops and the failure messages.
#include "cards/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

// The number is part of the company text, so cards made with different numbers compare unequal and
// a record read from or written to the wrong place shows.
CardRecord Card(std::int32_t n) { return TypedCard(n, {{Field::company, "CARD" + std::to_string(n)}}); }

// Element i holds Card(i + 1), because record numbers start at one and vector places at zero. A
// count below one gives an empty vector.
std::vector<CardRecord> Cards(std::int32_t count) {
  std::vector<CardRecord> cards;
  for (std::int32_t n = 1; n <= count; ++n) cards.push_back(Card(n));
  return cards;
}

// A record of bytes that differ from one place to the next, so a shifted write shows.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  // The cast keeps the value modulo 256. With seed 5 the bytes run 5, 36, 67 and so on, and 256 of
  // them in a row all differ because 31 is odd. One record further on, the byte has moved by 294 *
  // 31, which is 154 modulo 256, so neighbouring records differ too.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

TEST(RecordCount, RoundsTheLengthToTheNearestRecordAndAHalfToEven) {
  struct Case {
    off_t length;
    std::int32_t count;
  } cases[] = {
      {0, 0},
      {1, 0},
      {146, 0},
      {147, 0},
      {148, 1},
      {294, 1},
      {441, 2},
      {294 * 5, 5},
      {294 * 5 + 100, 5},
      {294 * 5 + 200, 6},
      {294 * 5 + 147, 6},
      {294 * 4 + 147, 4},
      {294 * 5 + 148, 6},
      {294 * 4 + 146, 4},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The first pass finds nothing to remove, which is no error. Later passes start again from an
    // empty file, and resize_file then fills it to the wanted length with zeros.
    fs::remove(dir / "f");
    WriteBytes(dir / "f", {});
    fs::resize_file(dir / "f", static_cast<std::uintmax_t>(c.length));
    RecordFile file = RecordFile::open(dir / "f");
    EXPECT_EQ(file.recordCount(), c.count);
  }
}

TEST(RecordFileOpen, CreatesAMissingFileEmptyWithTheUmasksMode) {
  TempDir dir;
  // The mask belongs to the whole process, so it is put back straight after the open, before any
  // check. A mode of 0666 less 027 is the 0640 expected below.
  const mode_t old = ::umask(027);
  RecordFile file = RecordFile::open(dir / "tfc1");
  ::umask(old);
  EXPECT_EQ(file.recordCount(), 0);
  EXPECT_EQ(fs::file_size(dir / "tfc1"), 0u);
  struct stat status {};
  // An assertion, because the mode checked next means nothing if stat did not fill the structure.
  ASSERT_EQ(::stat((dir / "tfc1").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // With this flag the descriptor closes on exec, so a program started from this one does not
  // inherit the open card file.
  EXPECT_NE(::fcntl(file.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(RecordFileOpen, AnExistingFileKeepsItsContents) {
  TempDir dir;
  WriteCards(dir / "tfc1", Cards(3));
  RecordFile file = RecordFile::open(dir / "tfc1");
  EXPECT_EQ(file.recordCount(), 3);
  EXPECT_EQ(file.read(2), Card(2));
  // Reads the file again by its path, so opening and reading through the RecordFile are shown to
  // have changed nothing on disk.
  EXPECT_EQ(ReadCards(dir / "tfc1"), Cards(3));
}

// The tail of the last block is 0 past the end, also after the block held a full block of cards.
TEST(RecordFileRead, BytesPastTheEndReadAsZero) {
  TempDir dir;
  const std::size_t full = RecordFile::kBlockBytes;
  // One full block, one whole record and 200 bytes of another. As 200 is more than half of 294,
  // the last part counts as a record, which makes the count kBlockRecords + 2.
  WriteBytes(dir / "f", std::vector<std::uint8_t>(full + kRecordSize + 200, 'x'));
  const auto last = static_cast<std::int32_t>(RecordFile::kBlockRecords) + 2;
  RecordFile file = RecordFile::open(dir / "f");
  ASSERT_EQ(file.recordCount(), last);
  // This read comes first so that a block full of 'x' (0x78) has been loaded before the short one.
  // Bytes left over from it would show up in the zeros checked below.
  EXPECT_EQ(file.read(1).sequence, 0x78787878);
  const auto tail = encodeCard(file.read(last));
  EXPECT_EQ(std::vector<std::uint8_t>(tail.begin(), tail.begin() + 200), std::vector<std::uint8_t>(200, 'x'));
  EXPECT_EQ(std::vector<std::uint8_t>(tail.begin() + 200, tail.end()), std::vector<std::uint8_t>(94, 0));
  // Record numbers past the end are no error: they read as a record of zeros. The last number lies
  // more than a block beyond the end of the file.
  for (std::int32_t n : {last + 1, last + 9, 3 * last}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(encodeCard(file.read(n)), encodeCard(CardRecord{}));
  }
  // Reading never makes the file longer.
  EXPECT_EQ(fs::file_size(dir / "f"), full + kRecordSize + 200);
}

// The file starts with three records, so writing record 4 appends and writing record 2 replaces in
// place. Records 1 and 3 hold pattern bytes that must come through both writes unchanged.
TEST(RecordFileWrite, OnePastTheLastExtendsByOneRecordAndOthersStay) {
  TempDir dir;
  const std::vector<std::uint8_t> before = Pattern(3 * kRecordSize, 5);
  WriteBytes(dir / "f", before);
  RecordFile file = RecordFile::open(dir / "f");
  file.write(4, Card(4));
  file.write(2, Card(2));
  std::vector<std::uint8_t> expected = before;
  const auto two = encodeCard(Card(2));
  const auto four = encodeCard(Card(4));
  // Record n starts at byte (n - 1) * 294, so record 2 begins one record size into the file.
  std::copy(two.begin(), two.end(), expected.begin() + kRecordSize);
  expected.insert(expected.end(), four.begin(), four.end());
  EXPECT_EQ(ReadBytes(dir / "f"), expected);
  EXPECT_EQ(file.recordCount(), 4);
}

TEST(RecordFileWrite, TheSequenceAloneLeavesBytes4To293) {
  TempDir dir;
  const std::vector<std::uint8_t> before = Pattern(3 * kRecordSize, 9);
  WriteBytes(dir / "f", before);
  RecordFile file = RecordFile::open(dir / "f");
  file.writeSequence(2, 0);
  file.writeSequence(3, -2);
  std::vector<std::uint8_t> expected = before;
  std::fill(expected.begin() + kRecordSize, expected.begin() + kRecordSize + 4, 0);
  // The sequence is the first four bytes of a record, low byte first, in two's complement, so -2
  // is stored as fe ff ff ff.
  const std::uint8_t minusTwo[] = {0xfe, 0xff, 0xff, 0xff};
  std::copy(std::begin(minusTwo), std::end(minusTwo), expected.begin() + 2 * kRecordSize);
  EXPECT_EQ(ReadBytes(dir / "f"), expected);
}

TEST(RecordFileWriteNext, WritesRecordsOneTwoThreeAfterOpening) {
  TempDir dir;
  RecordFile file = RecordFile::open(dir / "f");
  for (std::int32_t n = 1; n <= 3; ++n) file.writeNext(Card(n));
  // writeNext may hold records back, and ReadCards looks at the file by its path, so they have to
  // be flushed before the comparison.
  file.flush();
  EXPECT_EQ(ReadCards(dir / "f"), Cards(3));
}

// Each call moves the place where writeNext goes on. Reading 2 puts Card(30) at 3, writing 4 puts
// Card(50) at 5, and writing the sequence of 1 puts Card(20) at 2, although records beyond it were
// written earlier.
TEST(RecordFileWriteNext, FollowsTheLastRecordReadOrWritten) {
  TempDir dir;
  WriteCards(dir / "f", Cards(5));
  RecordFile file = RecordFile::open(dir / "f");
  file.read(2);
  file.writeNext(Card(30));
  file.write(4, Card(40));
  file.writeNext(Card(50));
  // Record 1 is still expected to equal Card(1) afterwards, so this call serves only to move the
  // position back to the start.
  file.writeSequence(1, 1);
  file.writeNext(Card(20));
  file.close();
  EXPECT_EQ(ReadCards(dir / "f"), (std::vector<CardRecord>{Card(1), Card(20), Card(30), Card(40), Card(50)}));
}

// Records held back by writeNext are on the file, whole and in order, once flushed, across many
// blocks and a partial last one.
TEST(RecordFileWriteNext, HeldBackRecordsReachTheFileInOrder) {
  TempDir dir;
  // Two whole blocks and seven records, so the held-back records fill blocks and also leave a
  // partial one to be written at the end.
  const std::int32_t count = 2 * static_cast<std::int32_t>(RecordFile::kBlockRecords) + 7;
  {
    RecordFile file = RecordFile::open(dir / "f");
    for (std::int32_t n = 1; n <= count; ++n) file.writeNext(Card(n));
    // A read in between sees what was held back.
    EXPECT_EQ(file.read(count), Card(count));
    // The read of the last record leaves the position just after it, so this card becomes record
    // count + 1.
    file.writeNext(Card(count + 1));
    file.sync();
  }
  EXPECT_EQ(ReadCards(dir / "f"), Cards(count + 1));
}

// Numbers start at one, so zero and negatives must be refused before anything is written, and the
// file is compared at the end to show it. INT32_MIN is tried because subtracting one from it
// overflows 32 bits.
TEST(RecordFile, ARecordNumberBelowOneIsABadRecordNumber) {
  TempDir dir;
  WriteCards(dir / "tfc1", Cards(2));
  RecordFile file = RecordFile::open(dir / "tfc1");
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"read 0", [&] { file.read(0); }},
      {"read -1", [&] { file.read(-1); }},
      {"write 0", [&] { file.write(0, Card(1)); }},
      {"sequence at INT32_MIN", [&] { file.writeSequence(INT32_MIN, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), "Bad record number");
      // rfind with position 0 can match only at the start, so this asks whether the detail begins
      // with the bare file name, without its directory.
      EXPECT_EQ(error.detail().rfind("tfc1: ", 0), 0u) << error.detail();
    }
  }
  EXPECT_EQ(ReadCards(dir / "tfc1"), Cards(2));
}

TEST(RecordFileSystemCalls, InterruptionsAndShortTransfersLoseNothing) {
  fake::Reset guard;
  TempDir dir;
  const std::int32_t count = static_cast<std::int32_t>(RecordFile::kBlockRecords) + 3;
  WriteCards(dir / "f", Cards(count));
  fake::interrupt = true;
  // 7001 is not a multiple of 294, so transfers stop in the middle of records and the reading loop
  // has to go on from the exact byte reached.
  fake::chunk = 7001;
  RecordFile file = RecordFile::open(dir / "f", fake::calls);
  // Reads fill whole blocks through many short, interrupted transfers.
  EXPECT_EQ(file.read(1), Card(1));
  EXPECT_EQ(file.read(count), Card(count));
  // Five bytes at a time, a whole record takes 59 transfers, the last of four bytes. A loop that
  // lost its place would leave a shifted record.
  fake::chunk = 5;
  file.write(2, Card(200));
  file.writeSequence(3, 300);
  // The sequence write above was to record 3, so these cards go to records 4, 5 and 6.
  for (std::int32_t n = 4; n <= 6; ++n) file.writeNext(Card(n * 100));
  file.sync();
  file.syncData();
  // Shows that the interruptions really happened. Without this check the test would also pass if
  // the fake had never stepped in.
  EXPECT_GT(fake::interruptions, 10);
  fake::reset();
  std::vector<CardRecord> expected = Cards(count);
  expected[1] = Card(200);
  expected[2].sequence = 300;
  // Places 3 to 5 of the vector are records 4 to 6, which hold Card(400), Card(500) and Card(600).
  for (std::size_t i = 3; i < 6; ++i) expected[i] = Card(static_cast<std::int32_t>(i + 1) * 100);
  EXPECT_EQ(ReadCards(dir / "f"), expected);
}

// A write that moves no bytes at all must end in an error, not loop for ever.
TEST(RecordFileSystemCalls, AWriteThatMovesNothingIsDiskFull) {
  fake::Reset guard;
  TempDir dir;
  RecordFile file = RecordFile::open(dir / "f", fake::calls);
  // A pwrite that returns 0 reports no error number, so the writing loop has to treat the lack of
  // progress itself as a failure.
  fake::pwriteWritesNothing = true;
  try {
    file.write(1, Card(1));
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Disk full");
    EXPECT_EQ(error.detail(), "f: writing card 1");
  }
}

TEST(RecordFileSystemCalls, FailuresNameTheFileAndTheOperation) {
  fake::Reset guard;
  TempDir dir;
  RecordFile file = RecordFile::open(dir / "tfc1", fake::calls);
  struct Case {
    // Points at the fake's setting for one system call. The loop sets it for a single case and
    // clears it afterwards, so no case inherits the failure of the one before.
    int* knob;
    int errorNumber;
    std::function<void()> call;
    const char* message;
    const char* detail;
  } cases[] = {
      {&fake::pwriteError, ENOSPC, [&] { file.write(12, Card(12)); }, "Disk full", "tfc1: writing card 12"},
      {&fake::pwriteError, EIO, [&] { file.writeSequence(3, 0); }, "Device I/O error",
       "tfc1: writing card 3"},
      {&fake::pwriteError, EDQUOT,
       [&] {
         // The card may be held back here and fail only in the flush, so both calls belong to the
         // case. The detail names card 1: the failed writes to records 12 and 3 have not moved the
         // position.
         file.writeNext(Card(1));
         file.flush();
       },
       "Disk full", "tfc1: writing card 1"},
      {&fake::fsyncError, EIO, [&] { file.sync(); }, "Device I/O error", "tfc1: saving to disk"},
      {&fake::fsyncError, ENOSPC, [&] { file.syncData(); }, "Disk full", "tfc1: saving to disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    *c.knob = c.errorNumber;
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_EQ(error.detail(), c.detail);
    }
    *c.knob = 0;
  }
}

// A write that fails part way leaves the read-ahead block unsure of the file: it must read again.
TEST(RecordFileSystemCalls, AFailedWriteDoesNotLeaveStaleRecordsInTheBlock) {
  fake::Reset guard;
  TempDir dir;
  WriteCards(dir / "f", Cards(4));
  RecordFile file = RecordFile::open(dir / "f", fake::calls);
  EXPECT_EQ(file.read(2), Card(2));
  // The first 100 bytes reach the file, then the disk is full.
  fake::chunk = 100;
  // One pwrite goes through, cut to 100 bytes, and the next one fails. That leaves 100 bytes of
  // the new card followed by 194 of the old one.
  fake::pwritesBeforeError = 1;
  fake::pwriteError = ENOSPC;
  EXPECT_THROW(file.write(2, Card(20)), FileError);
  fake::pwriteError = 0;
  const CardRecord onDisk = ReadCards(dir / "f")[1];
  // If the torn record happened to equal the old card, a stale block would go unnoticed in the
  // last check, so the test stops here in that case.
  ASSERT_NE(onDisk, Card(2));
  EXPECT_EQ(file.read(2), onDisk);
}

// Each error number the program names has its own message; every other one, from 0 up, is a
// device error.
TEST(FileErrorMessage, NamesEachFailureInTheProgramsWords) {
  const std::map<int, std::string> named = {
      {ENOENT, "File not found"},
      {ENOTDIR, "Path not found"},
      {EACCES, "Permission denied"},
      {EPERM, "Permission denied"},
      {EROFS, "Permission denied"},
      {EWOULDBLOCK, "Permission denied"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EFBIG, "Disk full"},
      {EIO, "Device I/O error"},
      {EMFILE, "Too many files"},
      {ENFILE, "Too many files"},
      {ENAMETOOLONG, "Bad file name"},
      {EXDEV, "Rename across disks"},
      {EISDIR, "Path/File access error"},
      {ELOOP, "Path/File access error"},
      {EEXIST, "Path/File access error"},
      {ENOTEMPTY, "Path/File access error"},
      {EBUSY, "Path/File access error"},
      {ETXTBSY, "Path/File access error"},
      {ENOLCK, "Path/File access error"},
      {ENXIO, "Disk not ready"},
      {ENODEV, "Disk not ready"},
      {ENOMEDIUM, "Disk not ready"},
      {ESTALE, "Disk not ready"},
      {EBADMSG, "Disk-media error"},
      {EUCLEAN, "Disk-media error"},
  };
  for (int errorNumber = 0; errorNumber < 200; ++errorNumber) {
    SCOPED_TRACE(std::to_string(errorNumber) + " " + std::strerror(errorNumber));
    // A number without an entry falls back to the device error. EIO is listed although its words
    // are the same as the fallback's.
    const auto it = named.find(errorNumber);
    EXPECT_EQ(fileErrorMessage(errorNumber), it == named.end() ? "Device I/O error" : it->second);
  }
}

// A file of several blocks, and a check of every read against the file's own bytes.
class ReadAhead : public ::testing::Test {
 protected:
  // Two whole blocks and 900 records more, so a scan of the file has to cross from one block to
  // another in either direction.
  static constexpr std::int32_t kCount = 2 * static_cast<std::int32_t>(RecordFile::kBlockRecords) + 900;
  void SetUp() override {
    WriteCards(dir / "f", Cards(kCount));
    file = RecordFile::open(dir / "f");
  }
  // Reads the whole file afresh on each call, past the open RecordFile and its block. The full
  // scans load the file once instead.
  CardRecord OnDisk(std::int32_t n) const { return ReadCards(dir / "f").at(static_cast<std::size_t>(n - 1)); }
  // Members are destroyed in reverse order, so the RecordFile goes before the directory its file
  // lies in. Keep the two in this order.
  TempDir dir;
  RecordFile file;
};

TEST_F(ReadAhead, DescendingAndAscendingScansMatchTheFile) {
  const std::vector<CardRecord> onDisk = ReadCards(dir / "f");
  // Assertions end the test at the first mismatch, where expectations could print a failure for
  // thousands of records.
  for (std::int32_t n = kCount; n >= 1; --n) ASSERT_EQ(file.read(n), onDisk[n - 1]) << n;
  for (std::int32_t n = 1; n <= kCount; ++n) ASSERT_EQ(file.read(n), onDisk[n - 1]) << n;
}

// A descending scan that rewrites cards ahead of itself, in the block it stands in and in the
// next one down, reads what it wrote.
TEST_F(ReadAhead, WritesAheadOfADescendingScanAreRead) {
  for (std::int32_t n = kCount; n >= 1; --n) {
    const CardRecord card = file.read(n);
    // The last record is never rewritten, since each step changes only the one below it, and
    // multiples of three are left alone. At n = 9 the scan rewrites 8 with sequence -8 and reads
    // that next; at n = 10 it leaves 9 as it was.
    ASSERT_EQ(card.sequence, n == kCount || n % 3 == 0 ? n : -n) << n;
    if (n > 1 && (n - 1) % 3 != 0) {
      CardRecord changed = Card(n - 1);
      changed.sequence = -(n - 1);
      file.write(n - 1, changed);
    }
  }
}

TEST_F(ReadAhead, WritesInsideTheLoadedBlockAreSeen) {
  const std::int32_t n = static_cast<std::int32_t>(RecordFile::kBlockRecords) + 10;
  EXPECT_EQ(file.read(n), Card(n));
  file.write(n + 1, Card(7));
  file.writeSequence(n + 2, 0);
  EXPECT_EQ(file.read(n + 1), Card(7));
  EXPECT_EQ(file.read(n + 2).sequence, 0);
  EXPECT_EQ(file.read(n + 2).text, Card(n + 2).text);
  // The reads above could be answered from the loaded block alone, so the same records are also
  // compared with the file: a write has to reach both.
  EXPECT_EQ(file.read(n + 1), OnDisk(n + 1));
  EXPECT_EQ(file.read(n + 2), OnDisk(n + 2));
}

// The last block holds zeros past the end; appending there and reading back gives the new cards.
TEST_F(ReadAhead, AppendsIntoTheLastBlockAreSeen) {
  EXPECT_EQ(file.read(kCount), Card(kCount));
  // Reading one past the end first makes sure the zeros have been seen before the append, so a
  // block that is not updated would still give them below.
  EXPECT_EQ(file.read(kCount + 1).sequence, 0);
  file.write(kCount + 1, Card(kCount + 1));
  for (std::int32_t n = kCount + 2; n <= kCount + 4; ++n) file.writeNext(Card(n));
  for (std::int32_t n = kCount - 1; n <= kCount + 4; ++n) EXPECT_EQ(file.read(n), Card(n)) << n;
  EXPECT_EQ(file.recordCount(), kCount + 4);
  EXPECT_EQ(encodeCard(file.read(kCount + 5)), encodeCard(CardRecord{}));
}

// Following a link would overwrite the victim, or create the missing file where the link leads
// nowhere. Each case therefore checks that the name itself has become a regular file and that both
// possible targets are as before.
TEST(CreateFresh, ReplacesAStaleFileAndNeverWritesThroughALink) {
  TempDir dir;
  WriteBytes(dir / "victim", {'k', 'e', 'e', 'p'});
  struct Case {
    const char* what;
    std::function<void()> setUp;
  } cases[] = {
      {"nothing there", [] {}},
      {"a stale file", [&] { WriteCards(dir / "dtmpfile", Cards(3)); }},
      {"a link to another file", [&] { fs::create_symlink(dir / "victim", dir / "dtmpfile"); }},
      {"a link to nowhere", [&] { fs::create_symlink(dir / "missing", dir / "dtmpfile"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself and not what it points to, so the victim lasts through all the cases.
    fs::remove(dir / "dtmpfile");
    c.setUp();
    RecordFile file = RecordFile::createFresh(dir / "dtmpfile");
    EXPECT_EQ(file.recordCount(), 0);
    file.writeNext(Card(1));
    file.sync();
    // symlink_status does not follow links, so a link left in place fails here even if it leads to
    // a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "dtmpfile")));
    EXPECT_EQ(ReadCards(dir / "dtmpfile"), Cards(1));
    EXPECT_EQ(ReadBytes(dir / "victim"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(dir / "missing"));
  }
}

TEST(CreateFresh, ADirectoryInItsPlaceIsAnAccessError) {
  TempDir dir;
  fs::create_directory(dir / "dtmpfile");
  try {
    RecordFile::createFresh(dir / "dtmpfile");
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Path/File access error");
  }
  // The refusal must leave the directory standing, not clear it away to make room.
  EXPECT_TRUE(fs::is_directory(dir / "dtmpfile"));
}

}  // namespace
}  // namespace tf::testing
