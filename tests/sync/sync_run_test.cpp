// One whole sync through the system-call seam: changes on both sides, each call of the sync
// failing in turn, once and from there on. It never crashes, never names a temporary file, loses
// nothing, and a sync run after it ends where one whole sync would have.

#include "sync/sync_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/card_texts.h"
#include "interchange/card_vcard.h"
#include "os/file_error.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

std::string UidIn(const std::string& vcard) {
  const std::size_t at = vcard.find("UID:") + 4;
  return vcard.substr(at, vcard.find('\r', at) - at);
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;  // with a file error's own words
};

Outcome Sync(const fs::path& root, const SystemCalls& calls) {
  SyncRequest request;
  request.cards = root;
  request.folder = root / "dir";
  request.calls = &calls;
  request.lockWait = {};
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  try {
    outcome.status = runSyncOnce(request, out, err);
  } catch (const FileError& error) {
    outcome.status = 1;
    err << error.detail() << ": " << error.what() << '\n';
  }
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// What the two sides hold, whatever the order: each card's company and notes, and each vCard's.
struct Sides {
  std::multiset<std::string> cards;
  std::multiset<std::string> files;
  bool operator==(const Sides&) const = default;
};

Sides SidesOf(const fs::path& root) {
  Sides sides;
  for (const CardRecord& card : ReadCards(root / "tfc1"))
    sides.cards.insert(exportedText(card, Field::company) + "|" + exportedText(card, Field::notes));
  for (const auto& entry : fs::directory_iterator(root / "dir")) {
    if (entry.path().extension() != ".vcf") continue;
    const std::vector<Vcard> vcards = parseVcards(ReadText(entry.path()));
    const CardOrReason made = cardFromValues(valuesFromVcard(vcards.at(0)));
    sides.files.insert(exportedText(made.card, Field::company) + "|" + exportedText(made.card, Field::notes));
  }
  return sides;
}

std::string Vcard(const std::string& uid, const std::string& company, const std::string& notes = "") {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + company + "\r\nORG:" + company +
         (notes.empty() ? "" : "\r\nNOTE:" + notes) + "\r\nEND:VCARD\r\n";
}

// Both sides synced once, then changed: on the card file a card altered, one deleted and `added`
// added; in the folder a file edited, one removed and one added.
void MakeSides(const fs::path& root, int added) {
  WriteCards(root / "tfc1", CompanyCards({"Acme", "Bolt", "Crane", "Dune", "Elm", "Fir", "Gale"}));
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  std::vector<CardRecord> cards = ReadCards(root / "tfc1");
  cards[1].setField(Field::notes, "altered here");
  cards.erase(cards.begin() + 3);
  for (int k = 0; k < added; ++k)
    cards.push_back(TypedCard(0, {{Field::company, "Hill " + std::to_string(k)}}));
  for (std::size_t k = 0; k < cards.size(); ++k) cards[k].sequence = static_cast<std::int32_t>(k + 1);
  WriteCards(root / "tfc1", cards);
  for (const auto& entry : fs::directory_iterator(root / "dir")) {
    const std::string text = ReadText(entry.path());
    if (text.find("ORG:Elm") != std::string::npos)
      WriteText(entry.path(), Vcard(UidIn(text), "Elm", "edited there"));
    if (text.find("ORG:Fir") != std::string::npos) fs::remove(entry.path());
  }
  WriteText(root / "dir" / "new.vcf", Vcard("new", "Ivy"));
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// Each case once with a few files written, each synced on its own, and once with many, made
// durable together.
class SyncSystemCalls : public ::testing::TestWithParam<int> {};

TEST_P(SyncSystemCalls, EachFailingCallLeavesWhatTheNextSyncFinishes) {
  fake::Reset guard;
  TempDir scratch("sync-seam");
  const fs::path start = scratch.path() / "start";
  const fs::path root = scratch.path() / "root";
  fs::create_directory(start);
  MakeSides(start, GetParam());
  CopyTree(start, root);
  fake::reset();
  const Outcome whole = Sync(root, fake::calls);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int calls = fake::callsMade;
  ASSERT_GT(calls, 100) << "a sync of these changes makes more calls than that";
  const Sides done = SidesOf(root);
  ASSERT_EQ(done.cards, done.files);
  for (const char* call : {"stat", "lstat", "fstat", "opendir", "readdir", "getrandom", "renameat2", "mkdir"})
    EXPECT_TRUE(fake::seen.count(call)) << call << " is never called: the seam does not see it";
  EXPECT_EQ(fake::seen.count("syncfs"), GetParam() > 16 ? 1u : 0u);
  for (const bool fromThere : {false, true}) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE((fromThere ? "every call from " : "call ") + std::to_string(call));
      CopyTree(start, root);
      fake::reset();
      fake::failCall(call, fromThere);
      const Outcome failed = Sync(root, fake::calls);
      fake::reset();
      EXPECT_EQ(failed.err.find(".tmp"), std::string::npos) << failed.err;
      if (failed.status == 0) {
        EXPECT_EQ(SidesOf(root), done);
      }
      const Outcome next = Sync(root, realSystemCalls());
      EXPECT_EQ(next.status, 0) << failed.err << next.err;
      EXPECT_EQ(SidesOf(root), done) << failed.err;
      const Outcome quiet = Sync(root, realSystemCalls());
      EXPECT_NE(
          quiet.out.find("sync: 0 cards written to the folder, 0 files read into cards, 0 files removed"),
          std::string::npos)
          << failed.err << quiet.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, SyncSystemCalls, ::testing::Values(1, 20));

// A file is passed over unread only while its inode, size and times are those of the last sync: an
// edit of the same size with its time of modification put back still changes its time of change,
// and is read.
TEST(SyncFigures, AnEditThatKeepsSizeAndModificationTimeIsStillRead) {
  TempDir root("sync-figures");
  WriteCards(root.path() / "tfc1", CompanyCards({"Acme", "Bolt"}));
  ASSERT_EQ(Sync(root.path(), realSystemCalls()).status, 0);
  fs::path acme;
  for (const auto& entry : fs::directory_iterator(root.path() / "dir"))
    if (ReadText(entry.path()).find("ORG:Acme") != std::string::npos) acme = entry.path();
  ASSERT_FALSE(acme.empty());
  struct stat before {};
  ASSERT_EQ(::stat(acme.c_str(), &before), 0);
  std::string text = ReadText(acme);
  text.replace(text.find("ORG:Acme"), 8, "ORG:Acne");
  WriteText(acme, text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, acme.c_str(), times, 0), 0);
  const Outcome run = Sync(root.path(), realSystemCalls());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(exportedText(ReadCards(root.path() / "tfc1").at(0), Field::company), "Acne");
}

// A folder copied back (every file's inode and times new, its bytes the same: a restore, or a
// server's files fetched again) is read once, found unchanged, and its new figures taken: nothing
// is written to either side, and the next sync opens none of its files.
TEST(SyncFigures, AFolderCopiedBackIsReadOnceAndThenPassedOver) {
  fake::Reset guard;
  TempDir root("sync-copied");
  WriteCards(root.path() / "tfc1", CompanyCards({"Acme", "Bolt", "Crane"}));
  ASSERT_EQ(Sync(root.path(), realSystemCalls()).status, 0);
  const std::vector<CardRecord> cards = ReadCards(root.path() / "tfc1");
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(root.path() / "dir"))
    if (entry.path().extension() == ".vcf") files[entry.path().filename()] = ReadText(entry.path());
  CopyTree(root.path() / "dir", root.path() / "copy");
  fs::remove_all(root.path() / "dir");
  fs::rename(root.path() / "copy", root.path() / "dir");
  const auto vcfOpened = [] {
    return std::count_if(fake::opened.begin(), fake::opened.end(),
                         [](const std::string& path) { return path.ends_with(".vcf"); });
  };
  for (const long reads : {3, 0}) {
    SCOPED_TRACE(reads);
    fake::reset();
    const Outcome run = Sync(root.path(), fake::calls);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("sync: 0 cards written to the folder, 0 files read into cards"), std::string::npos)
        << run.out;
    EXPECT_EQ(vcfOpened(), reads);
    EXPECT_EQ(ReadCards(root.path() / "tfc1"), cards);
    for (const auto& [name, text] : files) EXPECT_EQ(ReadText(root.path() / "dir" / name), text) << name;
  }
}

// A card is added from a file only as the sync read it: each file is read again as its card is
// added, and one changed since (the phone's edit while the sync ran) adds no card this time. The
// cards after it are numbered on without a gap, their links with them; the next sync adds the
// changed file's card, and the one after is quiet.
TEST(SyncAdditions, AFileChangedBeforeItsCardIsAddedIsLeftForTheNextSync) {
  fake::Reset guard;
  TempDir root("sync-added");
  WriteCards(root.path() / "tfc1", CompanyCards({"Acme"}));
  ASSERT_EQ(Sync(root.path(), realSystemCalls()).status, 0);
  std::vector<CardRecord> cards = ReadCards(root.path() / "tfc1");
  cards.push_back(TypedCard(2, {{Field::company, "Bolt"}}));  // its new file is the sync's last move
  WriteCards(root.path() / "tfc1", cards);
  for (const char* name : {"p1", "p2", "p3", "p4"})
    WriteText(root.path() / "dir" / (std::string(name) + ".vcf"), Vcard(name, std::string("Phone ") + name));
  const fs::path edited = root.path() / "dir" / "p2.vcf";
  fake::reset();
  fake::beforeMove = [&](const char*, const char*) {
    if (ReadText(edited).find("edited") == std::string::npos)
      WriteText(edited, Vcard("p2", "Phone p2", "edited there"));
  };
  const Outcome run = Sync(root.path(), fake::calls);
  fake::beforeMove = {};
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1 card written to the folder, 3 files read into cards"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 file changed while the sync ran"), std::string::npos) << run.out;
  const auto companies = [&] {
    std::vector<std::string> names;
    for (const CardRecord& card : ReadCards(root.path() / "tfc1"))
      names.push_back(exportedText(card, Field::company) + "|" + exportedText(card, Field::notes));
    return names;
  };
  EXPECT_EQ(companies(), (std::vector<std::string>{"Acme|", "Bolt|", "Phone p1|", "Phone p3|", "Phone p4|"}));
  const Outcome next = Sync(root.path(), realSystemCalls());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.out.find("0 cards written to the folder, 1 file read into cards"), std::string::npos)
      << next.out;
  EXPECT_EQ(companies().back(), "Phone p2|edited there");
  const Outcome quiet = Sync(root.path(), realSystemCalls());
  EXPECT_NE(quiet.out.find("0 cards written to the folder, 0 files read into cards, 0 files removed"),
            std::string::npos)
      << quiet.out;
  EXPECT_EQ(SidesOf(root.path()).cards, SidesOf(root.path()).files);
}

// A sync of many writes: more than are drafted while their contents are made on a thread of their
// own, and a state larger than the window its texts are read through. Every card of a bulk edit
// beside a deletion keeps its own file, rewritten from the last sync's text; the old version of
// each file is kept; the next sync is quiet.
TEST(SyncMany, ABulkEditOfManyCardsRewritesEachFileOnceAndKeepsTheOld) {
  TempDir root("sync-many");
  constexpr int kCards = 1'300;
  constexpr int kDeleted = 5;
  std::vector<std::string> companies;
  for (int n = 1; n <= kCards; ++n) companies.push_back("Firm " + std::to_string(n));
  WriteCards(root.path() / "tfc1", CompanyCards(companies));
  ASSERT_EQ(Sync(root.path(), realSystemCalls()).status, 0);
  std::map<std::string, std::string> before;  // file by company
  for (const auto& entry : fs::directory_iterator(root.path() / "dir")) {
    if (entry.path().extension() != ".vcf") continue;
    const std::string text = ReadText(entry.path());
    const std::size_t org = text.find("ORG:");
    before[text.substr(org + 4, text.find('\r', org) - org - 4)] = entry.path().filename();
  }
  ASSERT_EQ(before.size(), static_cast<std::size_t>(kCards));
  ASSERT_GT(fs::file_size(root.path() / "dir" / ".telefiler-sync"), std::size_t{1} << 18);
  std::vector<CardRecord> cards;
  for (int n = 1; n <= kCards; ++n) {
    if (n == kDeleted) continue;
    const std::string company = "Firm " + std::to_string(n);
    cards.push_back(TypedCard(static_cast<std::int32_t>(cards.size() + 1),
                              {{Field::company, company}, {Field::notes, "bulk " + company}}));
  }
  WriteCards(root.path() / "tfc1", cards);

  const Outcome bulk = Sync(root.path(), realSystemCalls());
  EXPECT_EQ(bulk.status, 0) << bulk.err;
  EXPECT_NE(bulk.out.find("sync: " + std::to_string(kCards - 1) +
                          " cards written to the folder, 0 files read "
                          "into cards, 1 file removed"),
            std::string::npos)
      << bulk.out;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(root.path() / "dir")) {
    if (entry.path().extension() != ".vcf") continue;
    ++files;
    const std::string text = ReadText(entry.path());
    const std::size_t org = text.find("ORG:");
    const std::string company = text.substr(org + 4, text.find('\r', org) - org - 4);
    EXPECT_EQ(before.at(company), entry.path().filename()) << "each card in its own file";
    EXPECT_NE(text.find("NOTE:bulk " + company + "\r\n"), std::string::npos) << company;
  }
  EXPECT_EQ(files, static_cast<std::size_t>(kCards - 1));
  std::size_t kept = 0;
  for (const auto& day : fs::directory_iterator(root.path() / "dir" / ".telefiler-kept"))
    for (const auto& entry : fs::directory_iterator(day.path())) {
      ++kept;
      EXPECT_EQ(ReadText(entry.path()).find("NOTE:"), std::string::npos) << "the old version";
    }
  EXPECT_EQ(kept, static_cast<std::size_t>(kCards));
  for (const auto& entry : fs::recursive_directory_iterator(root.path() / "dir"))
    EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary left: " << entry.path();
  const Outcome quiet = Sync(root.path(), realSystemCalls());
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_NE(quiet.out.find("sync: 0 cards written to the folder, 0 files read into cards, 0 files removed"),
            std::string::npos)
      << quiet.out;
}

}  // namespace
}  // namespace tf::testing
