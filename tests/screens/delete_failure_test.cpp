#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.h"
#include "support/full_disk.h"
#include "support/scenario.h"

namespace tf::testing {
namespace {

// The disk fills while a deletion rewrites the card file: the fatal-error report ends the program
// and "tfc1" holds exactly what it held before. The file size limit stands in for a full disk; the
// card being deleted lies inside it, the rewritten file does not fit.
TEST(DeleteScreen, AFullDiskDuringTheRewriteEndsInTheFatalReportWithTheFileAsItWas) {
  TempDir dir;
  WriteCards(dir / "tfc1",
             {TypedCard(1, {{Field::company, "Alpha"}}), TypedCard(2, {{Field::company, "Bravo"}}),
              TypedCard(3, {{Field::company, "Charlie"}}), TypedCard(4, {{Field::company, "Delta"}}),
              TypedCard(5, {{Field::company, "Echo"}})});
  const std::vector<std::uint8_t> before = ReadBytes(dir / "tfc1");
  FakeTerminal terminal;
  terminal.type("d")
      .press(keys::kEnter)
      .type("b")
      .press(keys::kEnter)
      .type("y")
      .press(keys::kEnter)
      .type(" ");
  EXPECT_EQ(RunOnAFullDisk(terminal, dir.path(), 2 * kRecordSize, "Disk full"), 1);
  EXPECT_EQ(ReadBytes(dir / "tfc1"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "dtmpfile"));
}

}  // namespace
}  // namespace tf::testing
