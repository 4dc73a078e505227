// The card file against what people, sync tools and full disks do to it: a failed save put back,
// a tfc1 replaced or removed under the program, a deletion that keeps owner, mode and link, and
// the last card number.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

// n cards numbered 1 to n, with companies "C1" to "Cn".
std::vector<CardRecord> Numbered(std::int32_t n, std::int32_t from = 1) {
  std::vector<CardRecord> cards;
  for (std::int32_t i = from; i < from + n; ++i)
    cards.push_back(TypedCard(i, {{Field::company, "C" + std::to_string(i)}}));
  return cards;
}

// The FileError a call throws as "message (detail)", or "" when it throws none.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FileError& error) {
    return std::string(error.what()) + " (" + error.detail() + ")";
  }
  return "";
}

struct SafetyTest : ::testing::Test {
  SafetyTest() { store.directory = dir.path(); }
  fs::path tfc1() const { return dir / "tfc1"; }
  TempDir dir;
  CardStore store;
};

// A save that fails part way, in the write or in the sync, leaves the file byte for byte as it
// was: no torn card at its end, no half-altered card.
TEST_F(SafetyTest, AFailedSavePutsTheFileBackAsItWas) {
  fake::Reset guard;
  struct Case {
    const char* what;
    bool append;
    const char* failing;
    int callsBefore;
    int errorNumber;
    const char* message;
  } cases[] = {
      {"append, disk full after 100 bytes", true, "pwrite", 1, ENOSPC, "Disk full"},
      {"alteration, disk full after 100 bytes", false, "pwrite", 1, ENOSPC, "Disk full"},
      {"append, the sync fails", true, "fdatasync", 0, EIO, "Device I/O error"},
      {"alteration, the sync fails", false, "fdatasync", 0, EIO, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    CardStore s;
    s.directory = dir.path();
    s.systemCalls = &fake::calls;
    WriteCards(tfc1(), Numbered(3));
    // A partial record at the end, counted as a card, is put back with its very bytes.
    fs::resize_file(tfc1(), 3 * kRecordSize - 100);
    const std::vector<std::uint8_t> before = ReadBytes(tfc1());
    OpenCardFile(s);
    ASSERT_EQ(s.cardCount, 3);
    const std::int32_t n = c.append ? newCardNumber(s) : 3;
    if (c.append) s.cardCount = n;
    s.cardBuffer = Numbered(1, 9)[0];
    fake::chunk = 100;
    fake::failOnce(c.failing, c.errorNumber, c.callsBefore);
    EXPECT_EQ(ErrorOf([&] { WriteCard(s, n); }).rfind(c.message, 0), 0u);
    EXPECT_EQ(ReadBytes(tfc1()), before);
  }
}

// Many cards altered in place (a sync's alterations) are made durable together, one sync for the
// run; a write that fails part way puts every record of the run back, byte for byte.
TEST_F(SafetyTest, CardsAlteredInPlaceAreSyncedTogetherAndAFailurePutsTheirRunBack) {
  fake::Reset guard;
  const auto alter = [&](CardStore& s) {
    std::vector<std::pair<std::int32_t, CardRecord>> changes = {{2, Numbered(1, 8)[0]},
                                                                {4, Numbered(1, 9)[0]}};
    std::size_t next = 0;
    WriteCardsInPlace(s, [&]() -> std::optional<std::pair<std::int32_t, CardRecord>> {
      if (next == changes.size()) return std::nullopt;
      return changes[next++];
    });
  };
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the second write fails" : "both written");
    fake::reset();
    WriteCards(tfc1(), Numbered(5));
    const std::vector<std::uint8_t> before = ReadBytes(tfc1());
    CardStore s;
    s.directory = dir.path();
    s.systemCalls = &fake::calls;
    OpenCardFile(s);
    if (fails) {
      fake::chunk = 100;
      fake::failOnce("pwrite", ENOSPC, 4);  // the second card's second piece, the first written
      EXPECT_EQ(ErrorOf([&] { alter(s); }).rfind("Disk full", 0), 0u);
      EXPECT_EQ(ReadBytes(tfc1()), before);
      continue;
    }
    alter(s);
    EXPECT_EQ(std::count_if(fake::log.begin(), fake::log.end(),
                            [](const std::string& call) { return call.starts_with("fdatasync"); }),
              1);
    std::vector<CardRecord> expected = Numbered(5);
    expected[1] = Numbered(1, 8)[0];
    expected[1].sequence = 2;
    expected[3] = Numbered(1, 9)[0];
    expected[3].sequence = 4;
    EXPECT_EQ(ReadCards(tfc1()), expected);
  }
}

// After a sync tool renamed a new file over tfc1, or a person removed or cut it, nothing is
// written: the save and the deletion end in the report, and the new file keeps its cards.
TEST_F(SafetyTest, ATfc1ReplacedRemovedOrCutIsNeverWrittenOver) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* message;
  } cases[] = {
      {"a new file renamed over it",
       [&] {
         WriteCards(dir / "new", Numbered(2, 7));
         fs::rename(dir / "new", tfc1());
       },
       "Path/File access error"},
      {"removed", [&] { fs::remove(tfc1()); }, "File not found"},
      {"cut to fewer cards", [&] { fs::resize_file(tfc1(), 2 * kRecordSize); }, "Path/File access error"},
  };
  const std::vector<std::pair<const char*, std::function<void(CardStore&)>>> writes = {
      {"alter", [](CardStore& s) { WriteCard(s, 1); }},
      {"append",
       [](CardStore& s) {
         s.cardCount = newCardNumber(s);
         WriteCard(s, s.cardCount);
       }},
      {"delete", [](CardStore& s) { CompactCardFile(s, 1); }},
  };
  for (const Case& c : cases) {
    for (const auto& [name, write] : writes) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      fs::remove_all(tfc1());
      CardStore s;
      s.directory = dir.path();
      WriteCards(tfc1(), Numbered(3));
      OpenCardFile(s);
      c.change();
      const bool existed = fs::exists(tfc1());
      const std::vector<std::uint8_t> after = ReadBytes(tfc1());
      s.cardBuffer = Numbered(1, 9)[0];
      EXPECT_EQ(ErrorOf([&] { write(s); }),
                std::string(c.message) + " (tfc1: replaced or removed while in use)");
      EXPECT_EQ(fs::exists(tfc1()), existed);
      EXPECT_EQ(ReadBytes(tfc1()), after);
      EXPECT_FALSE(fs::exists(dir / "dtmpfile"));
    }
  }
}

// A partial last record is rounded as at start-up: it does not make the file look cut.
TEST_F(SafetyTest, APartialLastRecordIsNotTakenForACutFile) {
  WriteCards(tfc1(), Numbered(3));
  fs::resize_file(tfc1(), 3 * kRecordSize - 100);
  OpenCardFile(store);
  store.cardBuffer = Numbered(1, 2)[0];
  WriteCard(store, 2);
  CompactCardFile(store, 1);
  EXPECT_EQ(store.cardCount, 2);
}

struct OwnerCase {
  const char* what;
  uid_t owner;
  gid_t group;
  mode_t mode;
};

// A deletion gives the new file the old one's owner, group and permission bits, whatever the
// umask; run as root, which may give files away.
TEST_F(SafetyTest, ADeletionKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give tfc1 to another user";
  const OwnerCase cases[] = {
      {"private, under umask 000", 0, 0, 0600},
      {"another user's", 4321, 4322, 0640},
      {"group-writable with the set-group-id bit", 4321, 4322, 02664},
  };
  const mode_t umaskBefore = umask(0);
  for (const OwnerCase& c : cases) {
    SCOPED_TRACE(c.what);
    CardStore s;
    s.directory = dir.path();
    WriteCards(tfc1(), Numbered(3));
    ASSERT_EQ(chown(tfc1().c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(tfc1().c_str(), c.mode), 0);
    OpenCardFile(s);
    CompactCardFile(s, 2);
    struct stat status {};
    ASSERT_EQ(lstat(tfc1().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, c.owner);
    EXPECT_EQ(status.st_gid, c.group);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadCards(tfc1()),
              (std::vector<CardRecord>{Numbered(1)[0], TypedCard(2, {{Field::company, "C3"}})}));
  }
  umask(umaskBefore);
}

// A user who may not give the file to its owner keeps its group and its mode.
TEST_F(SafetyTest, WhereTheOwnerCannotBeKeptGroupAndModeAre) {
  fake::Reset guard;
  store.systemCalls = &fake::calls;
  WriteCards(tfc1(), Numbered(3));
  ASSERT_EQ(chmod(tfc1().c_str(), 0604), 0);
  struct stat old {};
  ASSERT_EQ(stat(tfc1().c_str(), &old), 0);
  OpenCardFile(store);
  fake::failOnce("fchown", EPERM);
  CompactCardFile(store, 1);
  EXPECT_TRUE(fake::failing.empty()) << "the owner was tried first";
  struct stat now {};
  ASSERT_EQ(stat(tfc1().c_str(), &now), 0);
  EXPECT_EQ(now.st_gid, old.st_gid);
  EXPECT_EQ(now.st_mode & 07777, 0604u);
}

// A tfc1 that is a link stays one: the file it leads to is replaced, through a temporary file of
// its own beside it, and another card file in that folder is left alone.
TEST_F(SafetyTest, ATfc1ThatIsALinkStaysALink) {
  fs::create_directory(dir / "shared");
  WriteCards(dir / "shared" / "cards", Numbered(3));
  WriteCards(dir / "shared" / "dtmpfile", Numbered(1, 5));
  const std::vector<std::uint8_t> neighbour = ReadBytes(dir / "shared" / "dtmpfile");
  fs::create_symlink("shared/link2", tfc1());
  fs::create_symlink("cards", dir / "shared" / "link2");
  ASSERT_EQ(chmod((dir / "shared" / "cards").c_str(), 0640), 0);
  OpenCardFile(store);
  CompactCardFile(store, 1);
  EXPECT_TRUE(fs::is_symlink(tfc1()));
  EXPECT_EQ(fs::read_symlink(tfc1()), "shared/link2");
  EXPECT_TRUE(fs::is_symlink(dir / "shared" / "link2"));
  EXPECT_EQ(ReadCards(dir / "shared" / "cards"), (std::vector<CardRecord>{
                                                     TypedCard(1, {{Field::company, "C2"}}),
                                                     TypedCard(2, {{Field::company, "C3"}}),
                                                 }));
  EXPECT_EQ(fs::status(dir / "shared" / "cards").permissions(), fs::perms(0640));
  EXPECT_EQ(ReadBytes(dir / "shared" / "dtmpfile"), neighbour);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 3)
      << "no temporary file is left";
  EXPECT_EQ(store.cardCount, 2);
  // The store goes on working through the link.
  store.cardBuffer = TypedCard(3, {{Field::company, "NEW"}});
  store.cardCount = newCardNumber(store);
  WriteCard(store, store.cardCount);
  EXPECT_EQ(ReadCards(dir / "shared" / "cards").size(), 3u);
}

// A file holding as many cards as can be numbered takes no new card; its length is counted
// without reading it (a sparse file).
TEST_F(SafetyTest, AFileOfTheMostCardsTakesNoNewCard) {
  WriteCards(tfc1(), {});
  fs::resize_file(tfc1(), static_cast<std::uintmax_t>(INT32_MAX) * kRecordSize);
  OpenCardFile(store);
  EXPECT_EQ(store.cardCount, INT32_MAX);
  EXPECT_EQ(ErrorOf([&] { newCardNumber(store); }).rfind("Bad record number (tfc1: ", 0), 0u);
  EXPECT_EQ(fs::file_size(tfc1()), static_cast<std::uintmax_t>(INT32_MAX) * kRecordSize);
  store.cardCount = INT32_MAX - 1;
  EXPECT_EQ(newCardNumber(store), INT32_MAX);
}

}  // namespace
}  // namespace tf::testing
