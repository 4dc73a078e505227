// export --output on the system-call seam: a failing call anywhere in the replacement of the
// output ends in one line and exit status 1 with the old file as it was; interruptions and short
// writes give the same file as without.

#include "commands/export_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "interchange/card_csv.h"
#include "interchange/card_vcard.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

struct ExportRun {
  int status;
  std::string out;
  std::string err;
};

// `telefiler export --format vcard --output out.vcf` in the folder, its files through `calls`.
ExportRun ExportTo(const fs::path& folder, const SystemCalls& calls) {
  const std::vector<std::string_view> words = {"export", "--format", "vcard", "--output", "out.vcf"};
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, folder};
  // Only the address is stored, so the calls have to outlive the run. Export below leaves this
  // member as it is.
  io.systemCalls = &calls;
  // Goes through the parser and the command table as a typed command would, so the words, the exit
  // status and the error line are tested together.
  const int status = answerCommandLine(parseCommandLine(words, commandTable()), commandTable(), io);
  return {status, out.str(), err.str()};
}

// `telefiler export` with these words in the folder, on the real system calls.
ExportRun Export(const fs::path& folder, const std::vector<std::string_view>& words) {
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, folder};
  const int status = answerCommandLine(parseCommandLine(words, commandTable()), commandTable(), io);
  return {status, out.str(), err.str()};
}

class ExportOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCards(dir / "tfc1",
               {TypedCard(1, {{Field::company, "ACME"}}), TypedCard(2, {{Field::contact, "Jo"}})});
  }
  TempDir dir;
  // Three bytes that no export of these cards could equal, so an output that was replaced or
  // partly written is told apart from the old one.
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
};

TEST_F(ExportOutput, EachFailingCallLeavesTheOldFileAndNothingBesideIt) {
  fake::Reset guard;
  struct Case {
    const char* failing;
    int errorNumber;
    const char* message;
  } cases[] = {
      {"lstat", EIO, "Device I/O error"},       {"open", EACCES, "Permission denied"},
      {"stat", EIO, "Device I/O error"},        {"fchmod", EPERM, "Permission denied"},
      {"pwrite", ENOSPC, "Disk full"},          {"fsync", EIO, "Device I/O error"},
      {"rename", EXDEV, "Rename across disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    WriteBytes(dir / "out.vcf", old);
    fake::reset();
    // Set after the reset, and for one failure only, so the calls that tidy up after it can still
    // succeed and the folder can be expected to hold nothing extra.
    fake::failOnce(c.failing, c.errorNumber);
    const ExportRun run = ExportTo(dir.path(), fake::calls);
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("telefiler: ", 0), 0u) << run.err;
    // The first newline is also the last character, so the message is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(std::string(": ") + c.message + "\n"), std::string::npos) << run.err;
    // Without this a case could pass although the export never made the call it is meant to see
    // fail.
    EXPECT_TRUE(fake::seen.contains(c.failing)) << "not made through the seam";
    EXPECT_EQ(ReadBytes(dir / "out.vcf"), old);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"out.vcf", "tfc1"}));
  }
}

TEST_F(ExportOutput, InterruptionsAndShortWritesGiveTheSameFile) {
  fake::Reset guard;
  ASSERT_EQ(ExportTo(dir.path(), realSystemCalls()).status, kExitDone);
  const std::vector<std::uint8_t> expected = ReadBytes(dir / "out.vcf");
  // More than 100 bytes at seven to a write means at least 15 writes, so the short transfers below
  // really split the output.
  ASSERT_GT(expected.size(), 100u);
  WriteBytes(dir / "out.vcf", old);
  ::chmod((dir / "out.vcf").c_str(), 0640);
  fake::interrupt = true;
  fake::chunk = 7;
  const ExportRun run = ExportTo(dir.path(), fake::calls);
  EXPECT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(ReadBytes(dir / "out.vcf"), expected);
  // The old file was given mode 0640 before the run, and its replacement has to carry the same
  // mode.
  EXPECT_EQ(fs::status(dir / "out.vcf").permissions(), fs::perms(0640));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"out.vcf", "tfc1"}));
  EXPECT_GT(fake::interruptions, 5);
}

// Cards with every field filled, each different, enough that an export of them is written out in
// several pieces.
std::vector<CardRecord> FullCards(int count) {
  std::vector<CardRecord> cards;
  for (int n = 1; n <= count; ++n) {
    CardRecord card = blankCard();
    card.sequence = n;
    for (const FieldLayout& layout : kFields) {
      // The quotes, comma and semicolon need quoting or escaping in the exported formats, and the
      // bytes above 0x7f need converting. The number differs by card and field: card 1 at offset 4
      // would give 35. A hex escape takes in any hex digits after it, so take care with the
      // letters that follow one.
      std::string text =
          std::to_string(n * 31 + static_cast<int>(layout.offset)) + " Z\x81rich, \x82t\xE1 \"q\";";
      // Cuts the text or pads it with underscores to the exact width, so each field is full. A
      // narrow field may keep little more than the number.
      text.resize(layout.width, '_');
      card.setField(layout.field, text);
    }
    cards.push_back(card);
  }
  return cards;
}

TEST(ExportPieces, AnExportOfMoreThanOnePieceHoldsEveryCardInOrder) {
  TempDir dir;
  const std::vector<CardRecord> cards = FullCards(5000);
  WriteCards(dir / "tfc1", cards);
  // The three bytes are the UTF-8 byte order mark that --bom asks for, and they come once, before
  // the header line.
  std::string csv = "\xEF\xBB\xBF" + csvHeaderLine();
  std::string v3;
  for (std::size_t k = 0; k < cards.size(); ++k) {
    // The record number passed is k + 1, as the first card in the file is record 1.
    csv += csvCardLine(cards[k], static_cast<std::int32_t>(k + 1));
    v3 += vcardOf(cards[k], VcardVersion::v3);
  }
  ASSERT_GT(csv.size(), 1u << 20);  // more than one piece of each is written
  const ExportRun toStdout = Export(dir.path(), {"export", "--bom"});
  EXPECT_EQ(toStdout.status, kExitDone) << toStdout.err;
  // Compared inside EXPECT_TRUE so that a failure prints one short line and not two texts of over
  // a megabyte.
  EXPECT_TRUE(toStdout.out == csv) << "the CSV differs from its cards";
  // The other way out: the CSV above went to standard output, while this export goes through the
  // replacement of a file, so the joining of pieces is checked on both.
  const ExportRun toFile = Export(dir.path(), {"export", "--format", "vcard3", "--output", "out.vcf"});
  EXPECT_EQ(toFile.status, kExitDone) << toFile.err;
  const std::vector<std::uint8_t> file = ReadBytes(dir / "out.vcf");
  EXPECT_TRUE(std::string(file.begin(), file.end()) == v3) << "the vCards differ from their cards";
}

}  // namespace
}  // namespace tf::testing
