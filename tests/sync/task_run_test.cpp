// One whole sync with --tasks through the system-call seam: the to-dos joined to the contacts' run
// (a card altered by its contact file and by its to-do written once with both), and each call of
// such a sync failing in turn, after which the next sync ends where one whole sync would have.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cards/card_date.h"
#include "interchange/card_texts.h"
#include "interchange/vtodo.h"
#include "os/file_error.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"
#include "sync/sync_run.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome Sync(const fs::path& root, const SystemCalls& calls) {
  SyncRequest request;
  request.cards = root;
  request.folder = root / "dir";
  request.tasks = root / "tasks";
  request.calls = &calls;
  request.lockWait = {};
  request.verbose = true;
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

CardRecord CardBack(const std::string& company, int day) {
  CardRecord card = TypedCard(1, {{Field::company, company}});
  setCardDate(card, Field::phoneBackDay, {day, 2, 2027});
  return card;
}

// What the card file and TASKDIR hold, whatever the order: each card's company, notes, Last Phoned
// and Phone Back, and each to-do's summary, due and done-ness.
struct Sides {
  std::multiset<std::string> cards;
  std::multiset<std::string> todos;
  bool operator==(const Sides&) const = default;
};

void PrintTo(const Sides& sides, std::ostream* out) {
  for (const std::string& card : sides.cards) *out << card << "; ";
  for (const std::string& todo : sides.todos) *out << todo << "; ";
}

Sides SidesOf(const fs::path& root) {
  Sides sides;
  for (const CardRecord& card : ReadCards(root / "tfc1"))
    sides.cards.insert(exportedText(card, Field::company) + "|" + exportedText(card, Field::notes) + "|" +
                       dateText(card, Field::lastPhonedDay) + "|" + dateText(card, Field::phoneBackDay));
  for (const auto& entry : fs::directory_iterator(root / "tasks")) {
    if (entry.path().extension() != ".ics") continue;
    const std::string text = ReadText(entry.path());
    const TodoFacts facts = readTodo(text);
    const std::size_t at = text.find("SUMMARY:");
    sides.todos.insert(text.substr(at, text.find('\r', at) - at) + "|" +
                       (facts.due ? icalDate(*facts.due) : "") + (facts.done ? "|done" : ""));
  }
  return sides;
}

// The file of TASKDIR that holds `text`.
fs::path TodoHolding(const fs::path& root, const std::string& text) {
  for (const auto& entry : fs::directory_iterator(root / "tasks"))
    if (entry.path().extension() == ".ics" && ReadText(entry.path()).find(text) != std::string::npos)
      return entry.path();
  return {};
}

void MarkDone(const fs::path& file) {
  std::string text = ReadText(file);
  text.replace(text.find("STATUS:NEEDS-ACTION"), 19, "STATUS:COMPLETED\r\nCOMPLETED:20270102T100000Z");
  WriteText(file, text);
}

TEST(TaskRun, ACardAlteredByItsContactFileAndItsTodoIsOneAlterationWithBoth) {
  TempDir scratch("task-run");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5), CardBack("Bolt", 6)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  for (const auto& entry : fs::directory_iterator(root / "dir")) {
    if (entry.path().extension() != ".vcf") continue;
    std::string text = ReadText(entry.path());
    if (text.find("Acme") == std::string::npos) continue;
    text.insert(text.find("END:VCARD"), "NOTE:from the phone\r\n");
    WriteText(entry.path(), text);
  }
  MarkDone(TodoHolding(root, "Acme"));
  const Outcome run = Sync(root, realSystemCalls());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1 file read into cards"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 read back"), std::string::npos) << run.out;
  const std::vector<CardRecord> cards = ReadCards(root / "tfc1");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(exportedText(cards[0], Field::notes), "from the phone");
  EXPECT_EQ(dateText(cards[0], Field::lastPhonedDay), "02/01/27");
  EXPECT_EQ(dateText(cards[0], Field::phoneBackDay), "__/__/__");
  EXPECT_EQ(dateText(cards[1], Field::phoneBackDay), "06/02/27");
  // The contact's file follows in the same sync, the phone's note kept; the next sync is quiet.
  bool followed = false;
  for (const auto& entry : fs::directory_iterator(root / "dir")) {
    if (entry.path().extension() != ".vcf") continue;
    const std::string text = ReadText(entry.path());
    if (text.find("ORG:Acme") == std::string::npos) continue;
    followed = text.find("X-TELEFILER-LAST-PHONED:02/01/27") != std::string::npos &&
               text.find("X-TELEFILER-PHONE-BACK") == std::string::npos &&
               text.find("NOTE:from the phone") != std::string::npos;
  }
  EXPECT_TRUE(followed);
  const Outcome quiet = Sync(root, realSystemCalls());
  EXPECT_NE(quiet.out.find("sync: 0 cards written to the folder, 0 files read into cards"), std::string::npos)
      << quiet.out;
}

// A contact the phone added with a phone-back becomes a card (read again from its file as it is
// added) and gets its to-do in the same sync, named from that card; the next sync is quiet.
TEST(TaskRun, ACardAddedFromAFileGetsItsTodoInTheSameSync) {
  TempDir scratch("task-added");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  WriteText(root / "dir" / "new.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:new\r\nFN:Dune\r\nORG:Dune\r\n"
            "X-TELEFILER-PHONE-BACK:09/02/27\r\nEND:VCARD\r\n");
  const Outcome run = Sync(root, realSystemCalls());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1 file read into cards"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("to-dos: 1 made"), std::string::npos) << run.out;
  const Sides sides = SidesOf(root);
  EXPECT_EQ(sides.cards, (std::multiset<std::string>{"Acme||__/__/__|05/02/27", "Dune||__/__/__|09/02/27"}));
  EXPECT_EQ(sides.todos,
            (std::multiset<std::string>{"SUMMARY:Ring Acme|20270205", "SUMMARY:Ring Dune|20270209"}));
  const Outcome quiet = Sync(root, realSystemCalls());
  EXPECT_NE(quiet.out.find("sync: 0 cards written to the folder, 0 files read into cards"), std::string::npos)
      << quiet.out;
  EXPECT_NE(quiet.out.find("to-dos: 0 made, 0 completed, 0 changed"), std::string::npos) << quiet.out;
}

// The to-dos' state is written only when it changes: a quiet sync leaves its file as it was, one
// that moves a to-do writes it anew, with every link as the next sync needs it.
TEST(TaskRun, TheToDosStateIsWrittenOnlyWhenItChanges) {
  TempDir scratch("task-state");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5), CardBack("Bolt", 6), CardBack("Crane", 7)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  const fs::path state = root / "tasks" / ".telefiler-tasks";
  const auto figures = [&] {
    struct stat status {};
    EXPECT_EQ(::stat(state.c_str(), &status), 0);
    return std::pair{status.st_ino, status.st_mtim.tv_nsec};
  };
  const auto before = figures();
  const std::string text = ReadText(state);
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  EXPECT_EQ(figures(), before);
  EXPECT_EQ(ReadText(state), text);
  MarkDone(TodoHolding(root, "Bolt"));
  const Outcome moved = Sync(root, realSystemCalls());
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(figures(), before);
  const Outcome quiet = Sync(root, realSystemCalls());
  EXPECT_NE(quiet.out.find("to-dos: 0 made, 0 completed, 0 changed, 0 read back, 0 removed"),
            std::string::npos)
      << quiet.out;
  EXPECT_EQ(SidesOf(root).todos.size(), 3u);
}

// A task list copied back whole (new inodes and times, the same bytes: a backup restored, the
// server's to-dos fetched again) is read once and found unchanged: nothing is written, the to-dos'
// new figures are taken, and the next sync opens none of them.
TEST(TaskRun, ATaskListCopiedBackIsReadOnceAndThenPassedOver) {
  fake::Reset guard;
  TempDir scratch("task-copied");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5), CardBack("Bolt", 6), CardBack("Crane", 7)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  const Sides sides = SidesOf(root);
  fs::copy(root / "tasks", root / "copy", fs::copy_options::recursive);
  fs::remove_all(root / "tasks");
  fs::rename(root / "copy", root / "tasks");
  const auto icsOpened = [] {
    return std::count_if(fake::opened.begin(), fake::opened.end(),
                         [](const std::string& path) { return path.ends_with(".ics"); });
  };
  for (const long reads : {3, 0}) {
    SCOPED_TRACE(reads);
    fake::reset();
    const Outcome run = Sync(root, fake::calls);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("to-dos: 0 made, 0 completed, 0 changed, 0 read back, 0 removed"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(icsOpened(), reads);
    EXPECT_EQ(SidesOf(root), sides);
  }
}

// A to-do done on the phone at the last moment before the sync's rewrite of it (its card's
// phone-back moved here) is left as the phone made it, and the to-dos' state stays the last sync's:
// the next sync finds both sides changed and reports the conflict; nothing of either side is lost.
TEST(TaskRun, ATodoChangedWhileItIsRewrittenIsLeftForTheNextSync) {
  fake::Reset guard;
  TempDir scratch("task-raced");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5), CardBack("Bolt", 6)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  const fs::path state = root / "tasks" / ".telefiler-tasks";
  const std::string lastState = ReadText(state);
  std::vector<CardRecord> cards = ReadCards(root / "tfc1");
  setCardDate(cards[0], Field::phoneBackDay, {9, 2, 2027});
  WriteCards(root / "tfc1", cards);
  const fs::path acme = TodoHolding(root, "Acme");
  fake::reset();
  fake::beforeMove = [&](const char*, const char*) {
    if (ReadText(acme).find("STATUS:COMPLETED") == std::string::npos) MarkDone(acme);
  };
  const Outcome raced = Sync(root, fake::calls);
  fake::beforeMove = {};
  EXPECT_EQ(raced.status, 0) << raced.err;
  EXPECT_NE(raced.out.find("1 file changed while the sync ran, left for the next"), std::string::npos)
      << raced.out;
  EXPECT_EQ(ReadText(state), lastState);
  EXPECT_NE(ReadText(acme).find("STATUS:COMPLETED"), std::string::npos);
  const Outcome next = Sync(root, realSystemCalls());
  EXPECT_EQ(next.status, 1) << next.out << next.err;
  EXPECT_NE(next.err.find("conflict: card 1 (Acme)"), std::string::npos) << next.err;
  const Sides sides = SidesOf(root);
  EXPECT_TRUE(sides.cards.count("Acme||__/__/__|09/02/27")) << ::testing::PrintToString(sides);
  EXPECT_TRUE(sides.todos.count("SUMMARY:Ring Acme|20270205|done")) << ::testing::PrintToString(sides);
}

TEST(TaskRun, AStateOfTheToDosThatCannotBeReadStopsTheSyncBeforeAnyWrite) {
  TempDir scratch("task-run");
  const fs::path root = scratch.path();
  WriteCards(root / "tfc1", {CardBack("Acme", 5)});
  fs::create_directory(root / "tasks");
  WriteText(root / "tasks" / ".telefiler-tasks", "telefiler-tasks 9\n");
  const Outcome run = Sync(root, realSystemCalls());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(".telefiler-tasks: written by a newer telefiler; nothing written"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(root / "dir"));
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// Both sides synced once, then changed: here a phone-back moved, one cleared, a card deleted and
// one added; there a to-do done and one's due moved.
void MakeSides(const fs::path& root) {
  WriteCards(root / "tfc1", {CardBack("Acme", 5), CardBack("Bolt", 6), CardBack("Crane", 7),
                             CardBack("Dune", 8), CardBack("Elm", 9), CardBack("Fir", 10)});
  ASSERT_EQ(Sync(root, realSystemCalls()).status, 0);
  std::vector<CardRecord> cards = ReadCards(root / "tfc1");
  setCardDate(cards[0], Field::phoneBackDay, {20, 2, 2027});
  clearCardDate(cards[1], Field::phoneBackDay);
  cards.erase(cards.begin() + 2);
  cards.push_back(CardBack("Gale", 11));
  for (std::size_t k = 0; k < cards.size(); ++k) cards[k].sequence = static_cast<std::int32_t>(k + 1);
  WriteCards(root / "tfc1", cards);
  MarkDone(TodoHolding(root, "Dune"));
  const fs::path elm = TodoHolding(root, "Elm");
  std::string text = ReadText(elm);
  text.replace(text.find("DUE;VALUE=DATE:20270209"), 23, "DUE;VALUE=DATE:20270222");
  WriteText(elm, text);
}

TEST(TaskRun, EachFailingCallLeavesWhatTheNextSyncFinishes) {
  fake::Reset guard;
  TempDir scratch("task-seam");
  const fs::path start = scratch.path() / "start";
  const fs::path root = scratch.path() / "root";
  fs::create_directory(start);
  MakeSides(start);
  CopyTree(start, root);
  fake::reset();
  const Outcome whole = Sync(root, fake::calls);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const int calls = fake::callsMade;
  const Sides done = SidesOf(root);
  EXPECT_EQ(done.cards, (std::multiset<std::string>{"Acme||__/__/__|20/02/27", "Bolt||__/__/__|__/__/__",
                                                    "Dune||02/01/27|__/__/__", "Elm||__/__/__|22/02/27",
                                                    "Fir||__/__/__|10/02/27", "Gale||__/__/__|11/02/27"}));
  EXPECT_EQ(done.todos.size(), 6u) << "Crane's to-do removed, Gale's made";
  for (const bool fromThere : {false, true}) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE((fromThere ? "every call from " : "call ") + std::to_string(call));
      CopyTree(start, root);
      fake::reset();
      fake::failCall(call, fromThere);
      const Outcome failed = Sync(root, fake::calls);
      fake::reset();
      EXPECT_EQ(failed.err.find(".tmp"), std::string::npos) << failed.err;
      const Outcome next = Sync(root, realSystemCalls());
      EXPECT_EQ(next.status, 0) << failed.err << next.err;
      EXPECT_EQ(SidesOf(root), done) << failed.out << failed.err << "NEXT " << next.out << next.err;
      const Outcome quiet = Sync(root, realSystemCalls());
      EXPECT_NE(quiet.out.find("to-dos: 0 made, 0 completed, 0 changed, 0 read back, 0 removed"),
                std::string::npos)
          << failed.err << quiet.out;
    }
  }
}

}  // namespace
}  // namespace tf::testing
