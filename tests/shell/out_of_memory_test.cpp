// The screen when the memory it asks for is not there: the program's own allocations fail from a
// chosen key on, as they do when the address space is used up, and the run ends in the fatal-error
// report with tfc1 as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/card_screens.h"

namespace {

// While set, every allocation of at least this many bytes fails; 0 lets all through. Large
// blocks are what run out first: the small ones of the report itself still come from what the
// program holds already.
std::atomic<std::size_t> gFailFrom{0};

}  // namespace

// The program's allocations, through malloc, failing as gFailFrom says.
void* operator new(std::size_t size) {
  const std::size_t failFrom = gFailFrom.load();
  if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace tf::testing {
namespace {

using keys::kEnter;

constexpr std::size_t kLargeBlock = 64 * 1024;

// A terminal on which large allocations start failing when the program waits for a chosen key.
class FailingFromKey : public RecordingTerminal {
 public:
  std::size_t failAtWait = 0;
  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override {
    if (waits.size() == failAtWait) gFailFrom = kLargeBlock;
    return RecordingTerminal::readKey(timeout);
  }
};

// The row that begins with `text`; 0 if none does.
int rowBeginningWith(const TextScreen& screen, std::string_view text) {
  for (int row = 1; row <= kRows; ++row) {
    if (screen.rowText(row).starts_with(text)) return row;
  }
  return 0;
}

TEST(OutOfMemory, EndsInTheFatalReportWithTfc1AsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // from the menu
    std::size_t failAtKey;          // the key before which memory runs out
  } cases[] = {
      // The scan's first block of cards is read in after the letter's Enter.
      {"a find's scan", {"f", kEnter, "d", kEnter}, 3},
      // The deletion's copy gets its block after "y" and Enter.
      {"a deletion", {"d", kEnter, "d", kEnter, "y", kEnter}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteCards(dir / "tfc1", CompanyCards({"Acme", "Delta", "Beta"}));
    const std::vector<std::uint8_t> before = ReadBytes(dir / "tfc1");
    FailingFromKey terminal;
    terminal.failAtWait = c.failAtKey;
    for (const std::string& key : c.keys) terminal.press(key);
    terminal.type("x");
    int status = -1;
    try {
      status = RunTelefiler(terminal, dir.path());
    } catch (const ScriptExhausted&) {
    }
    gFailFrom = 0;

    EXPECT_EQ(status, 1);
    const TextScreen& screen = terminal.lastFrame;
    const int hitAnyKey = rowBeginningWith(screen, "Hit any key to return to system");
    ASSERT_GT(hitAnyKey, 1) << ScreenText(screen);
    EXPECT_EQ(screen.rowText(hitAnyKey - 1), Row().put(1, "Out of memory").str());
    EXPECT_EQ(terminal.script.size(), 0u) << "the report waits for its key";
    EXPECT_EQ(ReadBytes(dir / "tfc1"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "dtmpfile"));
  }
}

}  // namespace
}  // namespace tf::testing
