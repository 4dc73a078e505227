// The whole-transfer loops of the system-call seam: every byte moved through interruptions and
// short transfers, a short read only at the end of the file, and a failure that says how far it got.
#include "os/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

// Bytes that differ from one place to the next, so a shifted transfer shows.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

struct WholeTransfers : ::testing::Test {
  WholeTransfers() {
    WriteBytes(dir / "f", before);
    fd = Descriptor(::open((dir / "f").c_str(), O_RDWR | O_CLOEXEC), realSystemCalls());
  }
  fake::Reset guard;
  TempDir dir;
  const std::vector<std::uint8_t> before = Pattern(1000, 1);
  Descriptor fd;
};

TEST_F(WholeTransfers, EveryByteMovesThroughInterruptionsAndShortTransfers) {
  fake::interrupt = true;
  fake::chunk = 7;
  std::vector<std::uint8_t> buffer(before.size() + 50);
  // Reads stop short, without an error, only where the file ends.
  Transfer got = readAt(fake::calls, fd.get(), buffer.data(), 900, 100);
  EXPECT_EQ(got.bytes, 900u);
  EXPECT_EQ(got.error, 0);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 900, before.begin() + 100));
  got = readOn(fake::calls, fd.get(), buffer.data(), buffer.size());
  EXPECT_EQ(got.bytes, before.size());
  EXPECT_EQ(got.error, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.begin()));
  got = readAt(fake::calls, fd.get(), buffer.data(), 10, 1000);
  EXPECT_EQ(got.bytes, 0u);
  EXPECT_EQ(got.error, 0);

  const std::vector<std::uint8_t> written = Pattern(500, 2);
  got = writeAt(fake::calls, fd.get(), written.data(), written.size(), 800);
  EXPECT_EQ(got.bytes, written.size());
  EXPECT_EQ(got.error, 0);
  EXPECT_GT(fake::interruptions, 300);
  std::vector<std::uint8_t> expected(before.begin(), before.begin() + 800);
  expected.insert(expected.end(), written.begin(), written.end());
  EXPECT_EQ(ReadBytes(dir / "f"), expected);
}

// Random bytes fill the whole buffer through interruptions and short reads: no piece of it is
// left as it was (seven zero bytes from the kernel would come once in 2^56).
TEST_F(WholeTransfers, RandomBytesFillTheWholeBuffer) {
  fake::interrupt = true;
  fake::chunk = 7;
  std::vector<std::uint8_t> buffer(70, 0);
  const Transfer got = readRandom(fake::calls, buffer.data(), buffer.size());
  EXPECT_EQ(got.bytes, buffer.size());
  EXPECT_EQ(got.error, 0);
  EXPECT_GT(fake::interruptions, 5);
  for (std::size_t at = 0; at < buffer.size(); at += 7)
    EXPECT_TRUE(std::any_of(buffer.begin() + at, buffer.begin() + at + 7, [](std::uint8_t b) {
      return b != 0;
    })) << at;
}

TEST_F(WholeTransfers, AFailureSaysHowFarItGot) {
  using Call = std::function<Transfer(std::uint8_t * buffer)>;
  const SystemCalls& calls = fake::calls;
  struct Case {
    const char* failing;
    bool writesNothing;
    Call transfer;
    std::size_t bytes;
    int error;
  } cases[] = {
      {"pread", false, [&](std::uint8_t* b) { return readAt(calls, fd.get(), b, 100, 0); }, 20, EIO},
      {"read", false, [&](std::uint8_t* b) { return readOn(calls, fd.get(), b, 100); }, 20, EIO},
      {"pwrite", false, [&](std::uint8_t* b) { return writeAt(calls, fd.get(), b, 100, 0); }, 20, EIO},
      {"getrandom", false, [&](std::uint8_t* b) { return readRandom(calls, b, 100); }, 20, EIO},
      // A write that moves nothing is a full disk, not a loop for ever.
      {"", true, [&](std::uint8_t* b) { return writeAt(calls, fd.get(), b, 100, 0); }, 0, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    fake::reset();
    fake::interrupt = true;
    fake::chunk = 10;
    fake::failOnce(c.failing, EIO, 2);
    fake::pwriteWritesNothing = c.writesNothing;
    std::vector<std::uint8_t> buffer(100);
    const Transfer got = c.transfer(buffer.data());
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.error, c.error);
  }
}

// The read-ahead passes over a stretch that is cached already, so the answer must follow the cache.
TEST(ResidentPages, TellACachedStretchFromAnEvictedOne) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes(1 << 20, 'x');
  WriteBytes(dir / "file", bytes);
  const int fd = ::open((dir / "file").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const auto length = static_cast<off_t>(bytes.size());
  const SystemCalls& calls = realSystemCalls();
  ASSERT_EQ(::fsync(fd), 0);
  EXPECT_EQ(calls.resident(fd, 0, length), 1) << "just written";
  ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  EXPECT_EQ(calls.resident(fd, 4096 + 100, 8192), 0) << "evicted";
  std::vector<std::uint8_t> back(bytes.size());
  ASSERT_EQ(readAt(calls, fd, back.data(), back.size(), 0).bytes, back.size());
  EXPECT_EQ(calls.resident(fd, 100, length - 100), 1) << "read back";
  ::close(fd);
}

}  // namespace
}  // namespace tf::testing
