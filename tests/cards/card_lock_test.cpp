// The wait for tfc1's lock: tried again after growing sleeps until the deadline, the screen's
// refusal at once, a command's wait for a copy that lets go, and the lock still on the file
// tfc1's name leads to when another program replaced it during the wait.
#include "cards/card_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "cards/card_file.h"
#include "support/card_files.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// n cards numbered 1 to n.
std::vector<CardRecord> Numbered(std::int32_t n) {
  std::vector<CardRecord> cards;
  for (std::int32_t i = 1; i <= n; ++i)
    cards.push_back(TypedCard(i, {{Field::company, "C" + std::to_string(i)}}));
  return cards;
}

TEST(LockBefore, TriesAgainUntilTakenOrTheDeadlineHasPassedWithoutSpinning) {
  const struct {
    const char* what;
    int busyTries;  // the tries that find the lock held
    milliseconds wait;
    bool taken;
    int leastTries;
    int mostTries;
  } cases[] = {
      {"let go after two tries", 2, milliseconds(5000), true, 3, 3},
      {"a deadline already passed: one try, no sleep", 1000000, milliseconds(0), false, 1, 1},
      // Sleeps of 10, 20, 40, 80 and then what is left of 300 ms: a handful of tries, not a spin.
      {"held throughout", 1000000, milliseconds(300), false, 2, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int tries = 0;
    const bool taken = lockBefore([&] { return ++tries > c.busyTries; }, steady_clock::now() + c.wait);
    EXPECT_EQ(taken, c.taken);
    EXPECT_GE(tries, c.leastTries);
    EXPECT_LE(tries, c.mostTries);
  }
}

struct CardLockTest : ::testing::Test {
  CardLockTest() {
    WriteCards(dir / "tfc1", Numbered(2));
    holder.directory = dir.path();
    OpenCardFile(holder);
  }
  // Opens the card file in another store, as a second copy of the program would.
  void Open(CardStore& store, std::optional<milliseconds> lockWait) {
    store.directory = dir.path();
    store.lockWait = lockWait;
    OpenCardFile(store);
  }

  TempDir dir;
  CardStore holder;
};

TEST_F(CardLockTest, TheScreenIsRefusedAtOnceAndACommandOnceItsWaitRunsOut) {
  CardStore screen;
  try {
    Open(screen, std::nullopt);
    ADD_FAILURE() << "the lock was not met";
  } catch (const CardFileBusy&) {
    ADD_FAILURE() << "the screen's refusal is its own";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Permission denied");
    EXPECT_EQ(error.detail(), "tfc1 is in use by another copy of Telefiler");
  }
  for (const milliseconds wait : {milliseconds(0), milliseconds(300)}) {
    SCOPED_TRACE(wait.count());
    CardStore command;
    EXPECT_THROW(Open(command, wait), CardFileBusy);
  }
}

TEST_F(CardLockTest, ACommandTakesTheLockWhenTheHolderLetsGoWithinTheWait) {
  std::thread letGo([&] {
    std::this_thread::sleep_for(milliseconds(300));
    holder.cardFile.close();
  });
  CardStore command;
  Open(command, milliseconds(10000));
  letGo.join();
  EXPECT_EQ(command.cardCount, 2);
  CardStore third;
  EXPECT_THROW(Open(third, milliseconds(0)), CardFileBusy);
}

// The holder's file is replaced (as a compaction or a sync tool replaces it) before it lets go:
// the lock the waiting command then takes on the old file is no lock on tfc1, and it opens again.
TEST_F(CardLockTest, TheLockTakenAfterTheWaitIsOnTheFileTheNameLeadsTo) {
  std::thread replace([&] {
    std::this_thread::sleep_for(milliseconds(300));
    WriteCards(dir / "new", Numbered(5));
    fs::rename(dir / "new", dir / "tfc1");
    holder.cardFile.close();
  });
  CardStore command;
  Open(command, milliseconds(10000));
  replace.join();
  EXPECT_EQ(command.cardCount, 5);
  CardStore third;
  EXPECT_THROW(Open(third, milliseconds(0)), CardFileBusy);
}

}  // namespace
}  // namespace tf::testing
