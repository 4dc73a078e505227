// telefiler sync --tasks through the real binary with the real programs around it: Radicale as the
// CalDAV server (a task list made with MKCALENDAR), vdirsyncer keeping the laptop's TASKDIR and a
// phone's folder in step with it, todoman on the phone's folder as the phone's task app, and
// python3-icalendar reading every to-do the sync writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/pty_session.h"
#include "e2e/sync_world.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

// `back` is day, month and two-digit year as text; {} leaves all three empty, a card with no
// phone-back. The telephone number is the same on each card, so the expected export rows can quote
// it.
CardFields Card(const std::string& company, const std::string& contact, std::array<std::string, 3> back) {
  return {.company = company, .contact = contact, .telNo = "0113 496 0000", .phoneBack = std::move(back)};
}

// Today by the clock in UTC (the commands run without TZ), "DD/MM/YY".
std::string TodayText() {
  const time_t now = ::time(nullptr);
  struct tm t {};
  ::gmtime_r(&now, &t);
  char text[16];
  // tm_mon counts from 0 and tm_year from 1900: January 2027 is 0 and 127, printed as 01 and 27.
  // The remainders bound each number to two digits, so the text fits the buffer.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mday % 100, (t.tm_mon + 1) % 100, t.tm_year % 100);
  return text;
}

// The extension test also leaves out the sync's own entries in TASKDIR, .telefiler-tasks and
// .telefiler-kept, so map sizes and comparisons count to-dos alone.
std::map<std::string, std::string> TodosIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".ics") files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

// A file's content lines unfolded.
std::string Unfolded(std::string text) {
  // iCalendar breaks a long line with CRLF and one space. Erasing those three characters rejoins
  // it, so a search can match text that lay across a break.
  for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
  return text;
}

// The one to-do file of the folder that holds `text`; empty when none or several do.
std::string TodoHolding(const fs::path& folder, const std::string& text) {
  // Works on the .ics files as FileHolding does on the vCards. The tests also use the empty result
  // to show that a to-do is gone, which holds only while the text cannot occur in two files.
  std::string found;
  int count = 0;
  for (const auto& [name, content] : TodosIn(folder))
    if (content.find(text) != std::string::npos) found = name, ++count;
  return count == 1 ? found : std::string();
}

// The laptop (tfc1, its contacts' folder and its TASKDIR), a phone's task folder that todoman
// reads, and the server between them.
class TaskWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"radicale", "vdirsyncer", "todoman"})
      ASSERT_TRUE(Installed(program))
          << program << " is missing: ./test installs it (apt-get install " << program << ")";
    ASSERT_EQ(Sh(root(), "/usr/bin/python3 -c 'import icalendar'").status, 0)
        << "python3-icalendar is missing: ./test installs it";
    // The two vdirsyncer configurations get separate status folders, so their records of what was
    // last synced do not mix.
    for (const char* folder : {"storage", "contacts", "tasks", "phone", "status", "task-status"})
      fs::create_directory(root() / folder);
    // A fatal assertion inside Start leaves only Start; this wrapper makes SetUp stop as well.
    // MakeTaskList needs the port that Start stores, so it comes after.
    ASSERT_NO_FATAL_FAILURE(server_.Start(DavKind::radicale, root() / "storage"));
    const std::string list = server_.MakeTaskList();
    WriteText(root() / "contacts.conf",
              VdirsyncerConfiguration(root() / "status", {{"contacts", root() / "contacts"}}, server_.url()));
    // The laptop's and the phone's folders are both paired with the server's list and not with
    // each other, so each change passes through the server.
    WriteText(root() / "tasks.conf",
              TaskVdirsyncerConfiguration(root() / "task-status",
                                          {{"laptop", root() / "tasks"}, {"phone", phone()}}, list));
    WriteText(root() / "todoman.py", "path = \"" + phone().string() + "\"\ndate_format = \"%Y-%m-%d\"\n" +
                                         "time_format = \"%H:%M\"\ndefault_list = \"phone\"\n" +
                                         "cache_path = \"" + (root() / "todoman.sqlite3").string() + "\"\n");
    // vdirsyncer refuses to sync a pair it has not discovered, so this must precede the first
    // Round.
    ASSERT_EQ(Sh(root(), "vdirsyncer -c contacts.conf discover").status, 0);
    ASSERT_EQ(Sh(root(), "vdirsyncer -c tasks.conf discover").status, 0);
  }

  const fs::path& root() const { return directory_.path(); }
  fs::path tasks() const { return root() / "tasks"; }
  fs::path phone() const { return root() / "phone"; }

  void Cards(const std::vector<CardFields>& cards) { WriteCardFile(root(), EncodeCardFile(cards)); }
  std::string CardFile() const { return ReadFile(root() / "tfc1"); }
  // The cards as the CSV export lists them, without the header.
  std::string CardsListed() const {
    std::string csv = RunCommand(root(), {"export"}).out;
    // If the output has no newline, find gives npos and adding 1 wraps to 0, so the whole text is
    // returned and shows up in the failure message.
    return csv.substr(csv.find('\n') + 1);
  }

  void Vdirsyncer(const char* configuration, const char* pair) {
    // A failed assertion here is recorded but ends only this helper; Round carries on with its
    // next step unless the call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const Shell run = Sh(root(), std::string("vdirsyncer -c ") + configuration + " sync " + pair);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // The phone takes the task list as the server has it.
  void PhoneSync() { Vdirsyncer("tasks.conf", "phone"); }

  // One morning's round on the laptop: pull, sync, push.
  PlainRun Round(std::vector<std::string> options = {}) {
    // The pull brings in what the server has. A change made in the phone's folder is not there
    // yet, so tests call PhoneSync before Round when the laptop should see it.
    Vdirsyncer("contacts.conf", "contacts");
    Vdirsyncer("tasks.conf", "laptop");
    // The extra options go between the fixed ones and the folder: {"--verbose"} becomes sync
    // --tasks tasks --verbose contacts.
    options.insert(options.begin(), {"sync", "--tasks", "tasks"});
    options.push_back("contacts");
    PlainRun run = RunCommand(root(), options);
    // The push runs whatever the sync's exit status was, so tests can check that a stopped or
    // conflicting sync passed nothing wrong on to the phone. The phone comes last because it can
    // only take what the laptop has already sent up.
    Vdirsyncer("contacts.conf", "contacts");
    Vdirsyncer("tasks.conf", "laptop");
    PhoneSync();
    return run;
  }

  Shell Todoman(const std::string& arguments) {
    // The configuration path is relative to root(), where the command runs. Without `--color
    // never`, escape codes could split the text that tests search for.
    return Sh(root(), "TODOMAN_CONFIG=todoman.py todoman --color never " + arguments);
  }
  // todoman's number of the to-do whose summary is given.
  std::string TodoId(const std::string& summary) {
    const Shell listed = Todoman("list --status ANY");
    for (std::size_t at = 0; at < listed.output.size();) {
      const std::size_t end = listed.output.find('\n', at);
      const std::string line = listed.output.substr(at, end - at);
      if (line.find(summary) != std::string::npos) return std::to_string(std::stoi(line.substr(4)));
      at = end == std::string::npos ? listed.output.size() : end + 1;
    }
    // ADD_FAILURE does not leave the function, so a value must still be returned; the test is
    // already marked as failed.
    ADD_FAILURE() << summary << " not in todoman's list:\n" << listed.output;
    return "0";
  }

  // Every to-do of the folder read by python3-icalendar: "SUMMARY|DUE|STATUS|X-TELEFILER-CARD" a line.
  std::string ReadByIcalendar(const fs::path& folder) {
    // Lines follow the order of the file names. A missing DUE prints as an empty field, any other
    // missing property as "None". A DUE with a time would print more than the date, so
    // "|2027-01-05|" also shows that it is a plain date. A file without a VTODO makes the script
    // fail.
    const Shell read =
        Sh(folder,
           "/usr/bin/python3 -c 'import glob, icalendar\n"
           "for name in sorted(glob.glob(\"*.ics\")):\n"
           "  todo = icalendar.Calendar.from_ical(open(name, \"rb\").read()).walk(\"VTODO\")[0]\n"
           "  due = todo.get(\"DUE\")\n"
           "  print(\"|\".join([str(todo.get(\"SUMMARY\")), due.dt.isoformat() if due else \"\",\n"
           "                   str(todo.get(\"STATUS\")), str(todo.get(\"X-TELEFILER-CARD\"))]))'");
    EXPECT_EQ(read.status, 0) << read.output;
    return read.output;
  }

  TempDir directory_{"tasks"};
  DavServer server_;  // stopped before its storage goes
};

TEST_F(TaskWorld, FirstSyncMakesOneTodoPerCalendarDayThatTodomanAndIcalendarRead) {
  // The cards cover three cases: Acme and Dune have full dates, Bolt has no phone-back, and
  // Crane's day is known but not its month. Two to-dos are therefore made, and only Crane is
  // reported as no calendar day.
  Cards({Card("Acme", "Ann Ash", {"05", "01", "27"}), Card("Bolt", "Bob Birch", {}),
         Card("Crane", "Cy Cedar", {"10", "__", "27"}), Card("Dune", "Di Dale", {"07", "01", "27"})});
  const PlainRun run = Round({"--verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("card 3 (Crane): its phone back 10/__/27 is no day of the calendar; no to-do"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("; to-dos: 2 made, 0 completed, 0 changed, 0 read back, 0 removed; 1 phone-back no "
                         "day of the calendar: no to-do\n"),
            std::string::npos)
      << run.out;
  // Each to-do is linked with its contact's UID, as the contacts' folder names it.
  const std::string acme = FileHolding(root() / "contacts", "ORG:Acme");
  ASSERT_FALSE(acme.empty());
  // The file is named after the UID, so dropping the four characters of ".vcf" leaves the UID that
  // X-TELEFILER-CARD and ALTREP must carry.
  const std::string acmeUid = acme.substr(0, acme.size() - 4);
  const std::string read = ReadByIcalendar(phone());
  EXPECT_NE(read.find("Ring Ann Ash, Acme|2027-01-05|NEEDS-ACTION|" + acmeUid + "\n"), std::string::npos)
      << read;
  EXPECT_NE(read.find("Ring Di Dale, Dune|2027-01-07|NEEDS-ACTION|"), std::string::npos) << read;
  EXPECT_EQ(TodosIn(phone()).size(), 2u);
  const std::string file = TodoHolding(tasks(), "Acme");
  // The line is long enough to be folded, so it is unfolded before the search. Commas inside an
  // iCalendar text value are escaped with a backslash.
  EXPECT_NE(Unfolded(ReadFile(tasks() / file))
                .find("CONTACT;ALTREP=\"urn:uuid:" + acmeUid + "\":Ann Ash\\, Acme\\, 0113 4"),
            std::string::npos);
  const Shell listed = Todoman("list");
  EXPECT_NE(listed.output.find("2027-01-05 Ring Ann Ash, Acme"), std::string::npos) << listed.output;
  // Nothing changed: nothing written in TASKDIR, its state included.
  const auto before = fs::last_write_time(tasks() / ".telefiler-tasks");
  // Contents alone would not reveal a file rewritten with the same bytes, so the state file's
  // modification time is compared as well.
  const std::map<std::string, std::string> files = TodosIn(tasks());
  const PlainRun again = Round();
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_NE(again.out.find("to-dos: 0 made, 0 completed, 0 changed, 0 read back, 0 removed"),
            std::string::npos);
  EXPECT_EQ(TodosIn(tasks()), files);
  EXPECT_EQ(fs::last_write_time(tasks() / ".telefiler-tasks"), before);
}

TEST_F(TaskWorld, DoneOnThePhoneCallsTheCardADueMovedThereMovesItAndCalledBackReopensIt) {
  Cards({Card("Acme", "Ann Ash", {"05", "01", "27"}), Card("Dune", "Di Dale", {"07", "01", "27"})});
  ASSERT_EQ(Round().exitStatus, 0);
  ASSERT_EQ(Todoman("done " + TodoId("Ring Ann Ash")).status, 0);
  ASSERT_EQ(Todoman("edit " + TodoId("Ring Di Dale") + " --due 2027-01-20").status, 0);
  // Another client adds a category and an alarm of its own to Dune's to-do.
  const std::string dune = TodoHolding(phone(), "Di Dale");
  std::string text = ReadFile(phone() / dune);
  // The lines go in just before END:VTODO, so they belong to the to-do itself. If that text were
  // missing, find would give npos and insert would throw.
  text.insert(text.find("END:VTODO"),
              "CATEGORIES:calls\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:mine\r\n"
              "TRIGGER:-PT15M\r\nEND:VALARM\r\n");
  WriteText(phone() / dune, text);
  PhoneSync();
  const PlainRun run = Round({"--verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("card 1 (Acme) called " + TodayText() + " from "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("card 2 (Dune) phone back 20/01/27 from "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 read back"), std::string::npos) << run.out;
  // The called date stands one column before the phone-back. Acme's done to-do fills the first and
  // clears the second; Dune's moved due changes only the second.
  const std::string listed = CardsListed();
  EXPECT_NE(listed.find("1,Acme,Ann Ash,,,,,,,0113 496 0000,," + TodayText() + ",,"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("2,Dune,Di Dale,,,,,,,0113 496 0000,,,20/01/27,"), std::string::npos) << listed;
  // called --back 14 here reopens the to-do with the new due; the phone's category and alarm stay.
  ASSERT_EQ(RunCommand(root(), {"called", "--date", "03/01/27", "--back", "14", "Acme"}).exitStatus, 0);
  ASSERT_EQ(RunCommand(root(), {"called", "--date", "03/01/27", "--back-on", "25/01/27", "Dune"}).exitStatus,
            0);
  // Acme was called on 03/01/27 with 14 days to go, so its phone-back is 17/01/27. With --remind
  // 09:30 the alarm falls on 20270117T093000Z, in UTC because the commands run without TZ.
  const PlainRun reopened = Round({"--remind", "09:30"});
  EXPECT_EQ(reopened.exitStatus, 0) << reopened.err;
  const std::string read = ReadByIcalendar(phone());
  EXPECT_NE(read.find("Ring Ann Ash, Acme|2027-01-17|NEEDS-ACTION|"), std::string::npos) << read;
  EXPECT_NE(read.find("Ring Di Dale, Dune|2027-01-25|NEEDS-ACTION|"), std::string::npos) << read;
  const std::string acme = ReadFile(phone() / TodoHolding(phone(), "Ann Ash"));
  // Marking the to-do done added these properties; reopening must remove them along with the
  // status. The colon keeps the search to the COMPLETED property, since a status value has none
  // after it.
  EXPECT_EQ(acme.find("COMPLETED:"), std::string::npos) << acme;
  EXPECT_EQ(acme.find("PERCENT-COMPLETE"), std::string::npos) << acme;
  EXPECT_NE(acme.find("TRIGGER;VALUE=DATE-TIME:20270117T093000Z"), std::string::npos) << acme;
  const std::string duneNow = ReadFile(phone() / TodoHolding(phone(), "Di Dale"));
  // The sync rewrote this to-do with a new due, so these checks show that it edits the file in
  // place of what it knows and keeps the rest.
  EXPECT_NE(duneNow.find("CATEGORIES:calls"), std::string::npos) << duneNow;
  EXPECT_NE(duneNow.find("DESCRIPTION:mine"), std::string::npos) << duneNow;
  EXPECT_NE(Todoman("list").output.find("2027-01-17 Ring Ann Ash, Acme"), std::string::npos);
}

TEST_F(TaskWorld, ADeletedCardRemovesItsTodoAndTheUsersOwnTodoIsLeftAlone) {
  Cards({Card("Acme", "Ann Ash", {"05", "01", "27"}), Card("Bolt", "Bob Birch", {"06", "01", "27"}),
         Card("Crane", "Cy Cedar", {"07", "01", "27"})});
  ASSERT_EQ(Round().exitStatus, 0);
  const Shell made = Todoman("new 'Buy milk' --due 2027-01-04");
  ASSERT_EQ(made.status, 0) << made.output;
  PhoneSync();
  ASSERT_EQ(Round().exitStatus, 0);
  const std::string milk = TodoHolding(tasks(), "Buy milk");
  ASSERT_FALSE(milk.empty());
  const std::string milkBytes = ReadFile(tasks() / milk);
  const std::string bolt = TodoHolding(tasks(), "Bob Birch");
  const std::string boltBytes = ReadFile(tasks() / bolt);
  // Deleting card 1 shifts Bolt from 2 to 1 and Crane from 3 to 2, so a link by card number would
  // now point at the wrong to-do.
  ASSERT_EQ(RunCommand(root(), {"delete", "1"}).exitStatus, 0) << "the card Acme deleted";
  const PlainRun run = Round({"--verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("removed: its card is gone"), std::string::npos) << run.out;
  EXPECT_TRUE(TodoHolding(phone(), "Ann Ash").empty());
  EXPECT_EQ(ReadFile(tasks() / milk), milkBytes);
  // The renumbering moves no to-do: Bolt, now card 1, keeps its own, untouched.
  EXPECT_EQ(ReadFile(tasks() / bolt), boltBytes);
  // A contact removed on the phone removes its card, and so its to-do.
  const std::string crane = FileHolding(root() / "contacts", "ORG:Crane");
  ASSERT_FALSE(crane.empty());
  fs::remove(root() / "contacts" / crane);
  // Carries the deletion to the server first, so the round begins with the contact gone from both
  // sides, as after a removal on a phone.
  ASSERT_NO_FATAL_FAILURE(Vdirsyncer("contacts.conf", "contacts"));
  const PlainRun removed = Round();
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  EXPECT_NE(removed.out.find("1 card removed"), std::string::npos) << removed.out;
  EXPECT_TRUE(TodoHolding(phone(), "Cy Cedar").empty());
  EXPECT_EQ(ReadFile(tasks() / bolt), boltBytes);
  // Removing the user's own to-do on the phone changes no card and stops nothing.
  ASSERT_EQ(Todoman("delete --yes " + TodoId("Buy milk")).status, 0);
  PhoneSync();
  const std::string cards = CardFile();
  EXPECT_EQ(Round().exitStatus, 0);
  EXPECT_EQ(CardFile(), cards);
  // What the sync removed is kept.
  bool kept = false;
  // The search goes through subfolders and looks at contents, so it does not depend on how kept
  // files are named or arranged.
  for (const auto& entry : fs::recursive_directory_iterator(tasks() / ".telefiler-kept"))
    if (entry.is_regular_file() && ReadFile(entry.path()).find("Ann Ash") != std::string::npos) kept = true;
  EXPECT_TRUE(kept);
}

TEST_F(TaskWorld, APhoneBackChangedOnBothSidesIsAConflictUntilPreferSettlesIt) {
  Cards({Card("Acme", "Ann Ash", {"05", "01", "27"})});
  ASSERT_EQ(Round().exitStatus, 0);
  ASSERT_EQ(Todoman("edit " + TodoId("Ring Ann Ash") + " --due 2027-01-20").status, 0);
  PhoneSync();
  // Both sides started from 05/01/27: the to-do now says 20/01/27 and the card 12/01/27, so
  // neither can be taken as the unchanged one.
  ASSERT_EQ(RunCommand(root(), {"called", "--date", "03/01/27", "--back-on", "12/01/27", "1"}).exitStatus, 0);
  const std::string cards = CardFile();
  const PlainRun run = Round();
  EXPECT_EQ(run.exitStatus, 1);
  const std::string file = TodoHolding(tasks(), "Ann Ash");
  EXPECT_NE(run.err.find("telefiler sync: conflict: card 1 (Acme) and " + file +
                         ": the card's phone back changed here, the to-do's due moved there; both left"),
            std::string::npos)
      << run.err;
  // The round pushed after the conflict, yet the phone still has its own date: the card's 12/01/27
  // was not written over it.
  EXPECT_NE(ReadByIcalendar(phone()).find("|2027-01-20|"), std::string::npos);
  // `--prefer folder` takes the to-do's date, 20/01/27, but the card keeps its called date
  // 03/01/27, which only the card had. The plain round below then shows that the conflict does not
  // return.
  const PlainRun settled = Round({"--prefer", "folder"});
  EXPECT_EQ(settled.exitStatus, 0) << settled.err;
  EXPECT_NE(CardsListed().find(",03/01/27,20/01/27,"), std::string::npos) << CardsListed();
  EXPECT_EQ(Round().exitStatus, 0);
}

TEST_F(TaskWorld, AnEmptiedTaskListStopsTheWholeSyncUntilForceDelete) {
  std::vector<CardFields> cards;
  // Firm 0 to Firm 5 get phone-backs from 10/01/27 to 15/01/27. Deleting the to-dos of Firm 0 to 3
  // takes away 4 of 6, which trips the guard.
  for (int k = 0; k < 6; ++k)
    cards.push_back(Card("Firm " + std::to_string(k), "", {"1" + std::to_string(k), "01", "27"}));
  Cards(cards);
  ASSERT_EQ(Round().exitStatus, 0);
  for (int k = 0; k < 4; ++k)
    ASSERT_EQ(Todoman("delete --yes " + TodoId("Firm " + std::to_string(k))).status, 0);
  PhoneSync();
  // A card altered here is not written either while the guard holds.
  ASSERT_EQ(RunCommand(root(), {"called", "--date", "03/01/27", "Firm 5"}).exitStatus, 0);
  // Taken after the `called` command, so the card file already holds Firm 5's change. The cards
  // and both state files must come through the stopped sync byte for byte.
  const std::string before = CardFile();
  const std::string contactsState = ReadFile(root() / "contacts" / ".telefiler-sync");
  const std::string tasksState = ReadFile(tasks() / ".telefiler-tasks");
  const PlainRun stopped = Round();
  EXPECT_EQ(stopped.exitStatus, 1);
  EXPECT_NE(stopped.err.find("4 of 6 to-dos gone from the task list"), std::string::npos) << stopped.err;
  EXPECT_EQ(stopped.out, "sync: stopped by a guard, nothing written on either side\n");
  EXPECT_EQ(CardFile(), before);
  EXPECT_EQ(ReadFile(root() / "contacts" / ".telefiler-sync"), contactsState);
  EXPECT_EQ(ReadFile(tasks() / ".telefiler-tasks"), tasksState);
  // Firm 5 was called here, which would complete its to-do; an open one on the phone shows that
  // the guard held back this unrelated change too.
  EXPECT_FALSE(TodoHolding(phone(), "Firm 5").empty());
  EXPECT_EQ(ReadByIcalendar(phone()).find("COMPLETED"), std::string::npos);
  const PlainRun forced = Round({"--force-delete"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  // The one completed to-do is Firm 5's. The four read back are the deleted ones: their cards stay
  // and only lose the phone-back, while Firm 4 keeps 14/01/27.
  EXPECT_NE(forced.out.find("1 completed, 0 changed, 4 read back"), std::string::npos) << forced.out;
  const std::string listed = CardsListed();
  EXPECT_NE(listed.find("1,Firm 0,,,,,,,,0113 496 0000,,,,"), std::string::npos) << listed;
  EXPECT_NE(listed.find("5,Firm 4,,,,,,,,0113 496 0000,,,14/01/27,"), std::string::npos) << listed;
}

TEST(TaskSyncOptions, ADryRunWritesNothingAndABadOptionIsAUsageError) {
  TempDir directory("tasks-options");
  const fs::path root = directory.path();
  WriteCardFile(root, EncodeCardFile({Card("Acme", "Ann Ash", {"05", "01", "27"})}));
  // Neither folder exists beforehand, so their absence afterwards shows that the dry run creates
  // nothing, though it reports the to-do it would make.
  const PlainRun dry = RunCommand(root, {"sync", "--dry-run", "--tasks", "tasks", "contacts"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.err;
  EXPECT_NE(dry.out.find(".ics written for card 1 (Acme): due 05/01/27\n"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("to-dos: 1 made,"), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(root / "tasks"));
  EXPECT_FALSE(fs::exists(root / "contacts"));
  struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"sync", "--tasks", "tasks", "--remind", "9:30", "contacts"},
       "--remind takes HH:MM (00:00 to 23:59), not '9:30'"},
      {{"sync", "--tasks", "tasks", "--remind", "24:00", "contacts"},
       "--remind takes HH:MM (00:00 to 23:59), not '24:00'"},
      {{"sync", "--remind", "09:30", "contacts"}, "--remind goes with --tasks"},
      {{"sync", "--tasks", "contacts", "contacts"}, "TASKDIR and DIR are one folder"},
      {{"sync", "--tasks", "", "contacts"}, "TASKDIR is empty"},
  };
  // Usage errors exit with 2, unlike the 1 of a conflict or a guard. Comparing the whole of stderr
  // also shows that one line is printed and nothing more.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const PlainRun run = RunCommand(root, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, std::string("telefiler sync: ") + c.says + "; see 'telefiler sync --help'\n")
        << run.err;
  }
  EXPECT_FALSE(fs::exists(root / "tasks"));
}

TEST(TaskSyncKilled, ASecondSyncEndsWhereOneSyncWould) {
  int interrupted = 0;
  // Where a kill lands depends on the machine's speed, so several delays are tried, each in a
  // fresh folder; `interrupted` counts those that left work for the second sync.
  for (int delay : {5, 20, 40, 60, 90, 130, 180}) {
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    TempDir directory("tasks-kill");
    const fs::path root = directory.path();
    std::vector<CardFields> cards;
    for (int k = 0; k < 200; ++k)
      cards.push_back({.company = "Card " + std::to_string(k),
                       .telNo = std::to_string(k),
                       .phoneBack = {"10", "02", "27"}});
    WriteCardFile(root, EncodeCardFile(cards));
    ASSERT_EQ(RunCommand(root, {"sync", "--tasks", "tasks", "dir"}).exitStatus, 0);
    // Here cards 0 to 59 get a new phone-back; there the to-dos of cards 100 to 159 are done.
    for (int k = 0; k < 60; ++k) cards[static_cast<std::size_t>(k)].phoneBack = {"20", "03", "27"};
    // The cards changed here and the to-dos changed there do not overlap, so no conflict can arise
    // and there is a single right result.
    WriteCardFile(root, EncodeCardFile(cards));
    int done = 0;
    for (const auto& [name, content] : TodosIn(root / "tasks")) {
      const std::size_t at = content.find("SUMMARY:Ring Card ");
      // "SUMMARY:Ring Card " is 18 characters long, so stoi starts at the card's number and stops
      // at the line's end. File names give no such number.
      const int k = std::stoi(content.substr(at + 18));
      if (k < 100 || k >= 160) continue;
      std::string text = content;
      // The 19 characters of "STATUS:NEEDS-ACTION" become two properties, as a task app leaves
      // them; the COMPLETED time is where the called date 02/01/27 checked below comes from.
      text.replace(text.find("STATUS:NEEDS-ACTION"), 19, "STATUS:COMPLETED\r\nCOMPLETED:20270102T100000Z");
      WriteText(root / "tasks" / name, text);
      ++done;
    }
    ASSERT_EQ(done, 60);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(root.c_str()) != 0) ::_exit(126);
      ::execl(TELEFILER_BINARY, "telefiler", "sync", "--tasks", "tasks", "dir", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // SIGKILL cannot be caught, so the sync gets no chance to tidy up. If it has already ended, it
    // stays a zombie until waitpid, so its pid cannot have passed to another process.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const PlainRun second = RunCommand(root, {"sync", "--tasks", "tasks", "dir"});
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    // All zeros mean that the killed sync had already finished its to-dos. Anything else means
    // that the second sync had work left, including when the kill came before the first write.
    if (second.out.find("to-dos: 0 made, 0 completed, 0 changed, 0 read back") == std::string::npos)
      ++interrupted;
    EXPECT_EQ(
        RunCommand(root, {"sync", "--tasks", "tasks", "dir"}).out,
        "sync: 0 cards written to the folder, 0 files read into cards, 0 files removed, 0 cards removed, 0 "
        "conflicts, 0 refused; to-dos: 0 made, 0 completed, 0 changed, 0 read back, 0 removed\n");
    const std::string listed = RunCommand(root, {"export"}).out;
    // One card from each group: Card 0 has its new phone-back, Card 100 is called on the
    // completion date with its phone-back cleared, and Card 199 is as it began.
    EXPECT_NE(listed.find(",Card 0,,,,,,,,0,,,20/03/27,"), std::string::npos);
    EXPECT_NE(listed.find(",Card 100,,,,,,,,100,,02/01/27,,"), std::string::npos);
    EXPECT_NE(listed.find(",Card 199,,,,,,,,199,,,10/02/27,"), std::string::npos);
    const std::map<std::string, std::string> todos = TodosIn(root / "tasks");
    // Still 200 files: the interrupted run neither lost a to-do nor made a second one for a card.
    // Exactly 60 carry the date set here, 20/03/27.
    EXPECT_EQ(todos.size(), 200u);
    int reopenedDue = 0;
    for (const auto& [name, content] : todos)
      if (content.find("DUE;VALUE=DATE:20270320") != std::string::npos) ++reopenedDue;
    EXPECT_EQ(reopenedDue, 60);
  }
  // If each sync had finished before its kill, the checks above would pass without testing
  // recovery, so at least one delay must have left work.
  EXPECT_GT(interrupted, 0) << "no kill fell inside a sync";
}

}  // namespace
}  // namespace tf::e2e
