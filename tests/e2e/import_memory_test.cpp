// An import under a limit on its address space (setrlimit), run as the plain build of the program:
// a large input within a bound smaller than itself, and every limit too small for it a one-line
// report with tfc1 as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/command_run.h"
#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kKilobyte = 1024;
constexpr unsigned long kMegabyte = 1024 * kKilobyte;

// A CSV of `cards` new cards, each about 85 bytes.
void WriteNewCards(const fs::path& path, int cards) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "Company,Contact,Notes\r\n";
  const std::string notes(60, 'n');
  for (int i = 0; i < cards; ++i) file << "NEW " << i << ",Jo Bloggs," << notes << "\r\n";
}

// Cards on file before the import.
std::string OldCards(int cards) {
  std::string bytes;
  for (int i = 0; i < cards; ++i) bytes += EncodeCard(i + 1, {.company = "OLD " + std::to_string(i)});
  return bytes;
}

// An input larger than the limit comes in whole: the import never holds its input, only a piece.
TEST(ImportMemory, AnInputLargerThanTheLimitComesInWithinIt) {
  TempDir directory;
  const std::string before = OldCards(2000);
  WriteCardFile(directory.path(), before);
  constexpr int kNewCards = 460000;
  WriteNewCards(directory.path() / "in.csv", kNewCards);
  constexpr unsigned long kLimit = 32 * kMegabyte;
  ASSERT_GT(fs::file_size(directory.path() / "in.csv"), kLimit);

  const PlainRun run = RunCommand(directory.path(), {"import", "in.csv"}, {.memoryLimit = kLimit});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "in.csv: 460000 cards added as cards 2001 to 462000, 0 already on file, 0 refused\n");
  const std::string after = ReadFile(directory.path() / "tfc1");
  ASSERT_EQ(after.size(), (2000 + kNewCards) * kRecordSize);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_FALSE(fs::exists(directory.path() / "dtmpfile"));
}

// From the least memory the program starts in, each limit up to the one the import fits in gives
// "out of memory" in one line, exit 1, tfc1 byte for byte as before and nothing beside it.
TEST(ImportMemory, EveryLimitTooSmallIsOneLineWithTfc1AsItWas) {
  TempDir directory;
  const std::string before = OldCards(20000);
  WriteCardFile(directory.path(), before);
  WriteNewCards(directory.path() / "in.csv", 20000);
  constexpr unsigned long kStep = 128 * kKilobyte;
  unsigned long limit = 2 * kMegabyte;
  while (limit < 64 * kMegabyte &&
         RunCommand(directory.path(), {"--version"}, {.memoryLimit = limit}).exitStatus != 0) {
    limit += kStep;
  }
  ASSERT_LT(limit, 64 * kMegabyte) << "the program never started";
  int refusals = 0;
  for (; limit < 64 * kMegabyte; limit += kStep) {
    SCOPED_TRACE(limit);
    const PlainRun run = RunCommand(directory.path(), {"import", "in.csv"}, {.memoryLimit = limit});
    if (run.exitStatus == 0) break;
    ++refusals;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "telefiler: out of memory\n");
    ASSERT_EQ(ReadFile(directory.path() / "tfc1"), before);
    ASSERT_FALSE(fs::exists(directory.path() / "dtmpfile"));
  }
  EXPECT_GT(refusals, 0) << "no limit let the program start and not the import";
  ASSERT_LT(limit, 64 * kMegabyte) << "the import never fitted";
  EXPECT_EQ(ReadFile(directory.path() / "tfc1").size(), 40000 * kRecordSize);
}

}  // namespace
}  // namespace tf::e2e
