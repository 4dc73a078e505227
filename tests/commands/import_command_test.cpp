// import on the system-call seam: each call it makes failing in turn, and every call from each
// one on failing, ends in one line with tfc1 as it was and nothing left beside it, or the import
// whole.

#include "commands/import_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/command_table.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"
#include "text/text_lines.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

struct ImportRun {
  int status;
  std::string out;
  std::string err;
};

// `telefiler import in.csv` in the folder, its files through the seam's fake.
ImportRun ImportInto(const fs::path& folder) {
  const std::vector<std::string_view> words = {"import", "in.csv"};
  std::istringstream in;
  std::ostringstream out, err;
  CommandIo io{in, out, err, folder};
  io.systemCalls = &fake::calls;
  const int status = answerCommandLine(parseCommandLine(words, commandTable()), commandTable(), io);
  return {status, out.str(), err.str()};
}

// tfc1 as it was before a run: these bytes, or none.
void PutBack(const fs::path& folder, const std::optional<std::vector<std::uint8_t>>& cards) {
  fs::remove(folder / "tfc1");
  if (cards) WriteBytes(folder / "tfc1", *cards);
}

std::optional<std::vector<std::uint8_t>> CardFileOf(const fs::path& folder) {
  if (!fs::exists(folder / "tfc1")) return std::nullopt;
  return ReadBytes(folder / "tfc1");
}

TEST(ImportSystemCalls, EachFailingCallAndEveryCallFromItOnLeaveTfc1AsItWas) {
  fake::Reset guard;
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> before;
  } cases[] = {
      {"cards on file",
       CardBytes({TypedCard(1, {{Field::company, "OLD"}}), TypedCard(2, {{Field::company, "B"}})})},
      {"no tfc1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "in.csv", {'C', 'o', 'm', 'p', 'a', 'n', 'y', '\n', 'N', 'E', 'W', '\n', 'B', '\n'});
    PutBack(dir.path(), c.before);
    fake::reset();
    const ImportRun whole = ImportInto(dir.path());
    ASSERT_EQ(whole.status, kExitDone) << whole.err;
    const int calls = fake::callsMade;
    const auto after = CardFileOf(dir.path());
    ASSERT_TRUE(after.has_value());
    std::vector<std::string> entriesBefore = {"in.csv"};
    if (c.before) entriesBefore.push_back("tfc1");
    for (const bool fromThere : {false, true}) {
      for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE((fromThere ? "every call from " : "call ") + std::to_string(call));
        PutBack(dir.path(), c.before);
        fake::reset();
        fake::failCall(call, fromThere);
        const ImportRun run = ImportInto(dir.path());
        fake::reset();
        if (run.status == kExitDone) {
          // Only a call whose failure harms nothing may fail unseen: the import is then whole.
          EXPECT_EQ(CardFileOf(dir.path()), after);
          EXPECT_EQ(run.err, whole.err);
          EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"in.csv", "tfc1"}));
          continue;
        }
        EXPECT_EQ(run.status, kExitFailed);
        EXPECT_EQ(run.out, "");
        // The notes of records already on file, as far as the reading got, then the failure.
        ASSERT_TRUE(run.err.ends_with("\n")) << run.err;
        const std::string failure = textLines(run.err.substr(0, run.err.size() - 1)).back();
        EXPECT_TRUE(whole.err.starts_with(run.err.substr(0, run.err.size() - failure.size() - 1))) << run.err;
        EXPECT_TRUE(failure.starts_with("telefiler: ")) << run.err;
        EXPECT_EQ(whole.err.find(failure), std::string::npos) << run.err;
        // Only the directory's sync comes after the rename: the new cards are in, and the
        // failure says that it could not be made sure of.
        const auto left = CardFileOf(dir.path());
        const bool renamed = left == after && failure.find("its directory") != std::string::npos;
        // With every call failing, the empty tfc1 made for the import cannot be removed: still
        // no card.
        const bool emptyMade = fromThere && !c.before && left && left->empty();
        if (!renamed && !emptyMade) {
          EXPECT_EQ(left, c.before) << run.err;
        }
        const std::vector<std::string> entriesAfter = {"in.csv", "tfc1"};
        const std::vector<std::string> entries = FolderEntries(dir.path());
        if (fromThere && !renamed && entries != entriesBefore) {
          // The removals failed with the rest, so the new file, or the empty tfc1 made for the
          // import, may stay; the cards are as they were, and the next import tidies up.
          for (const std::string& entry : entries) {
            const bool allowed = entry == "in.csv" || entry == "dtmpfile" || entry == "tfc1";
            EXPECT_TRUE(allowed) << entry;
          }
          EXPECT_EQ(ImportInto(dir.path()).status, kExitDone);
          EXPECT_EQ(CardFileOf(dir.path()), after);
          EXPECT_EQ(FolderEntries(dir.path()), entriesAfter);
          continue;
        }
        EXPECT_EQ(entries, renamed ? entriesAfter : entriesBefore);
      }
    }
  }
}

}  // namespace
}  // namespace tf::testing
