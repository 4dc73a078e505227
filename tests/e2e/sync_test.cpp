// telefiler sync through the real binary with the real programs around it: a Radicale CardDAV
// server on a free port of 127.0.0.1 (storage in a temporary folder, no authentication), vdirsyncer
// keeping the laptop's folder and a phone's folder in step with it, and khard reading the folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The four companies differ and so do the numbers, so FileHolding can find a card's file by its
// company and a test can replace a number by searching for it.
const CardFields kAcme{.company = "Acme", .contact = "Ann Ash", .telNo = "0113 1", .notes = "hello"};
const CardFields kBolt{.company = "Bolt", .contact = "Bob Birch", .telNo = "0113 2"};
const CardFields kCrane{.company = "Crane", .contact = "Cy Cedar", .telNo = "0113 3"};
// The number is in faxNo here, so the deletion test also carries a card that has no telephone.
const CardFields kDune{.company = "Dune", .contact = "Di Dale", .faxNo = "0113 4"};

// The laptop (tfc1 and its folder), a phone (a folder of its own) and the server between them.
class SyncWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"radicale", "vdirsyncer", "khard"})
      ASSERT_TRUE(Installed(program))
          << program << " is missing: ./test installs it (apt-get install " << program << ")";
    for (const char* folder : {"storage", "laptop", "phone", "status"}) fs::create_directory(root() / folder);
    ASSERT_NO_FATAL_FAILURE(server_.Start(DavKind::radicale, root() / "storage"));
    WriteConfigurations();
    ASSERT_EQ(Sh(root(), "vdirsyncer -c vdirsyncer.conf discover").status, 0);
  }

  const fs::path& root() const { return directory_.path(); }
  fs::path laptop() const { return root() / "laptop"; }
  fs::path phone() const { return root() / "phone"; }

  void WriteConfigurations() {
    WriteText(root() / "vdirsyncer.conf",
              VdirsyncerConfiguration(root() / "status", {{"laptop", laptop()}, {"phone", phone()}},
                                      server_.url()));
    WriteText(root() / "khard.conf", "[addressbooks]\n[[cards]]\npath = " + laptop().string() +
                                         "/\n[general]\ndefault_action = list\neditor = /bin/false\n"
                                         "merge_editor = /bin/false\n");
  }

  // Replaces the whole card file: a card left out of the list is a deleted card, and a card's
  // number is its place in the list.
  void Cards(const std::vector<CardFields>& cards) { WriteCardFile(root(), EncodeCardFile(cards)); }
  std::string CardFile() const { return ReadFile(root() / "tfc1"); }
  // The cards as the CSV export lists them, without the header.
  std::string CardsListed() const {
    std::string csv = RunCommand(root(), {"export"}).out;
    // Without a line break, find gives npos and npos + 1 wraps to 0, so the whole output is
    // returned and shows up in the failure message.
    return csv.substr(csv.find('\n') + 1);
  }

  void Vdirsyncer(const char* pair) {
    // One pair is synced at a time, so a change on the phone needs a run for "phone" to reach the
    // server and another for "laptop" to reach the laptop's folder.
    const Shell run = Sh(root(), std::string("vdirsyncer -c vdirsyncer.conf sync ") + pair);
    ASSERT_EQ(run.status, 0) << run.output;
  }

  // One round on the laptop: pull, sync the cards, push.
  PlainRun Round(std::vector<std::string> options = {}) {
    // The first run brings in what the phone sent to the server, and the second sends up what
    // telefiler wrote. The phone's folder sees none of it until the test calls
    // Vdirsyncer("phone").
    Vdirsyncer("laptop");
    // The options go between the command and the folder: {"--prefer", "folder"} becomes `sync
    // --prefer folder laptop`.
    options.insert(options.begin(), "sync");
    options.push_back("laptop");
    PlainRun run = RunCommand(root(), options);
    Vdirsyncer("laptop");
    return run;
  }

  TempDir directory_{"sync"};
  DavServer server_;  // stopped before its storage goes
};

TEST_F(SyncWorld, FirstSyncGoesBothWaysAndKhardReadsTheFolder) {
  Cards({kAcme, kBolt});
  WriteText(phone() / "p1.vcf",
            "BEGIN:VCARD\nVERSION:3.0\nUID:p1\nFN:Pat Pine\nN:Pine;Pat;;;\nORG:Pine & Co\n"
            "TEL;TYPE=work,voice:0113 9\nEMAIL:pat@example.org\nEND:VCARD\n");
  // The phone's contact has to be on the server before Round pulls, or the first sync would have
  // no file to read.
  Vdirsyncer("phone");
  const PlainRun run = Round();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "sync: 2 cards written to the folder, 1 file read into cards, 0 files removed, 0 cards "
            "removed, 0 conflicts, 0 refused\n");
  // The contact from the phone comes after the two existing cards, so it is card 3.
  EXPECT_NE(CardsListed().find("3,Pine & Co,Pat Pine,,,,,,,0113 9,"), std::string::npos) << CardsListed();
  Vdirsyncer("phone");
  EXPECT_EQ(VcardsIn(phone()).size(), 3u);
  EXPECT_NE(ReadFile(phone() / "p1.vcf").find("EMAIL:pat@example.org"), std::string::npos);
  // Each new file is named by its UID, and khard takes every card.
  for (const auto& [name, content] : VcardsIn(laptop())) {
    // Taking off the four characters of ".vcf" leaves the UID: p1.vcf must contain "UID:p1".
    EXPECT_NE(content.find("UID:" + name.substr(0, name.size() - 4)), std::string::npos) << name;
  }
  const Shell listed = Sh(root(), "khard -c khard.conf list -p");
  EXPECT_EQ(listed.status, 0) << listed.output;
  for (const char* name : {"Ann Ash", "Bob Birch", "Pat Pine"})
    EXPECT_NE(listed.output.find(name), std::string::npos);
  // Nothing changed: nothing written, the state included.
  const auto before = fs::last_write_time(laptop() / ".telefiler-sync");
  const std::string cards = CardFile();
  const PlainRun again = Round();
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(CardFile(), cards);
  // An equal time shows that the state file was not written again, which comparing its contents
  // could not show if the same bytes had been rewritten.
  EXPECT_EQ(fs::last_write_time(laptop() / ".telefiler-sync"), before);
}

TEST_F(SyncWorld, ADeletionOnTheCardFileKeepsEveryOtherIdentityOnThePhone) {
  Cards({kAcme, kBolt, kCrane, kDune});
  ASSERT_EQ(Round().exitStatus, 0);
  Vdirsyncer("phone");
  const std::map<std::string, std::string> before = VcardsIn(phone());
  // Looked up while Bolt still exists, since the name cannot be found by its content after the
  // deletion.
  const std::string boltFile = FileHolding(phone(), "Bolt");
  CardFields crane = kCrane;
  crane.telNo = "0113 333";
  // Crane moves from 3 to 2 and Dune from 4 to 3. A sync that matched files to cards by number
  // would write Crane into Bolt's file, which the checks below would show.
  Cards({kAcme, crane, kDune});  // Bolt deleted, the cards after it renumbered, Crane altered
  const PlainRun run = Round({"--verbose"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  Vdirsyncer("phone");
  std::map<std::string, std::string> after = VcardsIn(phone());
  EXPECT_EQ(after.count(boltFile), 0u);
  const std::string craneFile = FileHolding(phone(), "Crane");
  EXPECT_NE(after[craneFile].find("0113 333"), std::string::npos);
  EXPECT_EQ(after.size(), 3u);
  for (const auto& [name, content] : after) {
    // Acme and Dune must be byte for byte what they were, under the same names. `at` throws for a
    // name that was not there before, so a file removed and made again under a new name fails too.
    if (name != craneFile) {
      EXPECT_EQ(content, before.at(name)) << name;
    }
  }
}

TEST_F(SyncWorld, ThePhonesEditAdditionAndDeletionReachTheCardFileAndItsEmailStays) {
  Cards({kAcme, kBolt, kCrane});
  ASSERT_EQ(Round().exitStatus, 0);
  Vdirsyncer("phone");
  // These paths are used again after the second round, so the test also requires that the phone's
  // files keep their names.
  const fs::path acme = phone() / FileHolding(phone(), "Acme");
  const fs::path bolt = phone() / FileHolding(phone(), "Bolt");
  std::string text = ReadFile(acme);
  text.insert(text.find("END:VCARD"), "EMAIL;TYPE=work:ann@example.org\r\nitem1.X-ABLABEL:desk\r\n");
  WriteText(acme, text);
  text = ReadFile(bolt);
  // The six characters of "0113 2" give way to a number written with spaces, which the card is
  // expected to hold as +441134960000.
  text.replace(text.find("0113 2"), 6, "+44 113 496 0000");
  WriteText(bolt, text);
  fs::remove(phone() / FileHolding(phone(), "Crane"));
  WriteText(phone() / "new.vcf", "BEGIN:VCARD\nVERSION:3.0\nUID:new\nFN:Nia North\nORG:North\nEND:VCARD\n");
  Vdirsyncer("phone");
  const PlainRun run = Round();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Crane's removal on the phone deletes card 3, and the new contact North then takes that number.
  EXPECT_EQ(CardsListed(),
            "1,Acme,Ann Ash,,,,,,,0113 1,,,,hello\r\n2,Bolt,Bob Birch,,,,,,,+441134960000,,,,\r\n"
            "3,North,Nia North,,,,,,,,,,,\r\n");
  // A change on the card file rewrites only what the card holds: the e-mail and the phone's own
  // spelling of the other number stay.
  Cards({{.company = "Acme", .contact = "Ann Ash", .telNo = "0113 111", .notes = "hello"},
         {.company = "Bolt", .contact = "Bob Birch", .telNo = "+441134960000", .notes = "new note"},
         {.company = "North", .contact = "Nia North"}});
  EXPECT_EQ(Round().exitStatus, 0);
  Vdirsyncer("phone");
  const std::string acmeNow = ReadFile(acme);
  EXPECT_NE(acmeNow.find("EMAIL;TYPE=work:ann@example.org"), std::string::npos) << acmeNow;
  EXPECT_NE(acmeNow.find("item1.X-ABLABEL:desk"), std::string::npos) << acmeNow;
  EXPECT_NE(acmeNow.find("0113 111"), std::string::npos) << acmeNow;
  // Bolt's note was changed so that its file has to be rewritten; without that, finding the old
  // spelling of the number would prove nothing.
  EXPECT_NE(ReadFile(bolt).find("+44 113 496 0000"), std::string::npos) << ReadFile(bolt);
  EXPECT_NE(ReadFile(bolt).find("NOTE:new note"), std::string::npos);
  const Shell emails = Sh(root(), "khard -c khard.conf email -p");
  EXPECT_NE(emails.output.find("ann@example.org"), std::string::npos) << emails.output;
}

TEST_F(SyncWorld, AConflictKeepsBothSidesUntilPreferSettlesIt) {
  Cards({kAcme, kBolt});
  ASSERT_EQ(Round().exitStatus, 0);
  Vdirsyncer("phone");
  const fs::path bolt = phone() / FileHolding(phone(), "Bolt");
  std::string text = ReadFile(bolt);
  // Searching with the semicolon finds the name in the structured property and not in FN, while
  // the length of 9 leaves the semicolon in place. FN is changed next, so that both properties
  // give the same name.
  text.replace(text.find("Bob Birch;"), 9, "Bob Beech");
  text.replace(text.find("FN:Bob Birch"), 12, "FN:Bob Beech");
  WriteText(bolt, text);
  Vdirsyncer("phone");
  // The card changes its telephone while the file changed its contact. Different fields of one
  // card still count as a conflict, as the expected message shows.
  Cards({kAcme, {.company = "Bolt", .contact = "Bob Birch", .telNo = "0113 999"}});
  const std::string cards = CardFile();
  const PlainRun run = Round();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("conflict: card 2 (Bolt) and "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the card's telephone changed here, the file's contact changed there"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(CardFile(), cards);
  EXPECT_EQ(Round().exitStatus, 1);  // still there, still reported
  const PlainRun settled = Round({"--prefer", "folder"});
  EXPECT_EQ(settled.exitStatus, 0) << settled.err;
  // The preferred side wins for the whole card and not field by field: the contact becomes Bob
  // Beech, and the telephone goes back from 0113 999 to the file's 0113 2.
  EXPECT_NE(CardsListed().find("2,Bolt,Bob Beech,,,,,,,0113 2,"), std::string::npos) << CardsListed();
}

TEST_F(SyncWorld, AnEmptiedFolderOrCardFileRemovesNothingWithoutForceDelete) {
  Cards({kAcme, kBolt, kCrane});
  ASSERT_EQ(Round().exitStatus, 0);
  const std::string cards = CardFile();
  const std::map<std::string, std::string> files = VcardsIn(laptop());
  // VcardsIn lists only vCards, so the state file survives and the next sync sees three known
  // files gone, not a folder it has never met. From here on RunCommand replaces Round, which keeps
  // vdirsyncer from changing the folder in between.
  for (const auto& [name, content] : files) fs::remove(laptop() / name);
  const PlainRun run = RunCommand(root(), {"sync", "laptop"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("3 of 3 cards not deleted"), std::string::npos) << run.err;
  EXPECT_EQ(CardFile(), cards);
  EXPECT_EQ(RunCommand(root(), {"sync", "laptop"}).exitStatus, 1);                // held again, not forgotten
  for (const auto& [name, content] : files) WriteText(laptop() / name, content);  // a good download
  EXPECT_EQ(RunCommand(root(), {"sync", "laptop"}).exitStatus, 0);
  EXPECT_EQ(CardFile(), cards);
  // The other way: an emptied tfc1 removes no file.
  WriteCardFile(root(), "");
  const PlainRun emptied = RunCommand(root(), {"sync", "laptop"});
  EXPECT_EQ(emptied.exitStatus, 1);
  EXPECT_NE(emptied.err.find("3 of 3 files not removed"), std::string::npos) << emptied.err;
  EXPECT_EQ(VcardsIn(laptop()).size(), 3u);
  // A removed tfc1 is an error, not a new empty card file.
  fs::remove(root() / "tfc1");
  const PlainRun missing = RunCommand(root(), {"sync", "laptop"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_FALSE(fs::exists(root() / "tfc1"));
  EXPECT_NE(missing.err.find("--help"), std::string::npos);
}

TEST_F(SyncWorld, AContactThatDoesNotFitIsRefusedAndTheRestSyncs) {
  Cards({kAcme});
  WriteText(phone() / "long.vcf",
            "BEGIN:VCARD\nVERSION:3.0\nUID:long\nFN:Lee Long\nORG:" + std::string(40, 'L') + "\nEND:VCARD\n");
  WriteText(phone() / "fits.vcf", "BEGIN:VCARD\nVERSION:3.0\nUID:fits\nFN:Fay Fit\nORG:Fit\nEND:VCARD\n");
  Vdirsyncer("phone");
  const PlainRun run = Round();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("long.vcf refused: the company is 40 characters long; the field holds 30"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(CardsListed(), "1,Acme,Ann Ash,,,,,,,0113 1,,,,hello\r\n2,Fit,Fay Fit,,,,,,,,,,,\r\n");
  // Left as it is, it is set aside: counted, named under --verbose, and no longer a failure.
  const PlainRun again = Round({"--verbose"});
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_NE(again.out.find("long.vcf set aside: the company is 40 characters long"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("; 1 contact set aside: it does not fit a card\n"), std::string::npos)
      << again.out;
  EXPECT_EQ(VcardsIn(laptop()).size(), 3u);  // nothing doubled, the refused file left
  // Changed, and still too long, it is reported again.
  std::string changed = ReadFile(phone() / "long.vcf");
  changed.replace(changed.find("ORG:"), 4, "ORG:L");
  WriteText(phone() / "long.vcf", changed);
  Vdirsyncer("phone");
  EXPECT_EQ(Round().exitStatus, 1);
}

TEST_F(SyncWorld, TheScreensLockRefusesTheSyncAndADryRunWritesNothing) {
  Cards({kAcme});
  const PlainRun dry = RunCommand(root(), {"sync", "--dry-run", "laptop"});
  EXPECT_EQ(dry.exitStatus, 0) << dry.err;
  EXPECT_NE(dry.out.find(".vcf written for card 1 (Acme)"), std::string::npos) << dry.out;
  EXPECT_TRUE(VcardsIn(laptop()).empty());
  const int fd = ::open((root() / "tfc1").c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const PlainRun run = RunCommand(root(), {"sync", "--wait", "0", "laptop"});
  ::close(fd);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(laptop() / ".telefiler-sync"));
  EXPECT_TRUE(VcardsIn(laptop()).empty());
}

// A sync of many changes killed at several moments, then run again, ends as one whole sync: as
// many cards as contacts, each with one file, nothing doubled, and a third sync finds nothing.
TEST(SyncKilled, ASecondSyncEndsWhereOneSyncWould) {
  constexpr const char* kNothing =
      "sync: 0 cards written to the folder, 0 files read into cards, 0 files removed, 0 cards removed, 0 "
      "conflicts, 0 refused\n";
  int interrupted = 0;
  // How far a sync gets in a given time depends on the machine, so the delays are spread out, and
  // each starts from a new folder and card file.
  for (int delay : {5, 20, 35, 50, 65, 80, 100, 130, 170}) {
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    TempDir directory("sync-kill");
    const fs::path root = directory.path();
    std::vector<CardFields> cards;
    for (int k = 0; k < 150; ++k)
      cards.push_back({.company = "Card " + std::to_string(k), .telNo = std::to_string(k)});
    WriteCardFile(root, EncodeCardFile(cards));
    ASSERT_EQ(RunCommand(root, {"sync", "dir"}).exitStatus, 0);
    // Changes on both sides: cards altered, deleted and added; files edited, removed and added.
    for (int k = 0; k < 40; ++k) cards[static_cast<std::size_t>(k)].notes = "altered";
    // Ten cards go from the middle, which renumbers those after them. Their telephone keeps the
    // original number, so a file can still be traced to its card.
    cards.erase(cards.begin() + 60, cards.begin() + 70);
    for (int k = 0; k < 50; ++k) cards.push_back({.company = "New card " + std::to_string(k)});
    WriteCardFile(root, EncodeCardFile(cards));
    // The folder's side changes cards 100 to 139, which the card file leaves alone.
    int edited = 0;
    for (const auto& [name, content] : VcardsIn(root / "dir")) {
      // The card's original number is read from the telephone value: a TEL line ending in ":120"
      // gives 120. A file without such a line gives -1 and is passed over.
      const std::size_t tel = content.find("\nTEL;");
      const std::size_t at = tel == std::string::npos ? tel : content.find(':', tel);
      const int k = at == std::string::npos ? -1 : std::stoi(content.substr(at + 1));
      if (k < 100 || k >= 140) continue;
      // Every second file in the range is removed and the others get a note, making 20 of each.
      // Both sides never touch the same card, so no conflict can keep the second sync from ending
      // with status 0.
      if (++edited % 2 == 0) {
        fs::remove(root / "dir" / name);
      } else {
        std::string text = content;
        text.insert(text.find("END:VCARD"), "NOTE:from the phone\r\n");
        WriteText(root / "dir" / name, text);
      }
    }
    // Guards the parsing above: if no telephone were recognised, the loop would change nothing and
    // the test would go on without the folder's changes.
    ASSERT_EQ(edited, 40);
    for (int k = 0; k < 50; ++k)
      WriteText(root / "dir" / ("phone" + std::to_string(k) + ".vcf"),
                "BEGIN:VCARD\nVERSION:3.0\nFN:Phone " + std::to_string(k) + "\nEND:VCARD\n");
    // Forked by hand because the test needs the process number to kill the sync while it runs.
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(root.c_str()) != 0) ::_exit(126);
      ::execl(TELEFILER_BINARY, "telefiler", "sync", "dir", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // SIGKILL cannot be caught, so the sync gets no chance to tidy up. If it has already ended,
    // its process number stays reserved until waitpid, and the signal cannot reach another
    // process.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const PlainRun second = RunCommand(root, {"sync", "dir"});
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    // Any other summary means that the killed run left work to do. The check after the loop needs
    // at least one such case, or the test would have shown nothing about recovery.
    if (second.out != kNothing) ++interrupted;
    EXPECT_EQ(RunCommand(root, {"sync", "dir"}).out, kNothing);
    const std::string listed = RunCommand(root, {"export"}).out;
    // One line break per card, less the one that ends the header.
    const std::size_t cardCount =
        static_cast<std::size_t>(std::count(listed.begin(), listed.end(), '\n')) - 1;
    // 150 - 10 deleted here - the removed files' cards + 50 new here + 50 new there.
    EXPECT_EQ(cardCount, 150u - 10u - static_cast<std::size_t>(edited / 2) + 100u);
    EXPECT_EQ(VcardsIn(root / "dir").size(), cardCount);
    // The last card of each group: old, new on the card file, new in the folder. The commas make
    // the whole company match.
    for (const char* text : {",Card 149,", ",New card 49,", "Phone 49"}) {
      std::size_t at = listed.find(text);
      EXPECT_NE(at, std::string::npos) << text;
      // If the text was not found at all, at + 1 wraps to 0 and this search fails as well, so a
      // missing card is not also reported as doubled.
      EXPECT_EQ(listed.find(text, at + 1), std::string::npos) << text << " twice";
    }
  }
  EXPECT_GT(interrupted, 0) << "no kill fell inside a sync";
}

}  // namespace
// Each new version a sync drafts holds its file open until it is put in place; under a low limit
// of open files a sync of many files drafts fewer at a time, and still writes every one.
TEST(SyncOpenFiles, ALowLimitOfOpenFilesStillSyncsEveryFile) {
  TempDir directory("sync-open-files");
  const fs::path root = directory.path();
  std::vector<CardFields> cards;
  for (int k = 0; k < 1'200; ++k) cards.push_back({.company = "Card " + std::to_string(k)});
  WriteCardFile(root, EncodeCardFile(cards));
  const std::string sync = std::string("ulimit -n 64 && exec ") + TELEFILER_BINARY + " sync dir";
  const Shell first = Sh(root, sync);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(VcardsIn(root / "dir").size(), cards.size());
  for (CardFields& card : cards) card.notes = "again";
  WriteCardFile(root, EncodeCardFile(cards));
  const Shell bulk = Sh(root, sync);
  ASSERT_EQ(bulk.status, 0) << bulk.output;
  EXPECT_NE(bulk.output.find("sync: 1200 cards written to the folder"), std::string::npos) << bulk.output;
  const std::map<std::string, std::string> files = VcardsIn(root / "dir");
  EXPECT_EQ(files.size(), cards.size());
  for (const auto& [name, content] : files) EXPECT_NE(content.find("NOTE:again"), std::string::npos) << name;
  EXPECT_NE(Sh(root, sync).output.find("sync: 0 cards written to the folder"), std::string::npos);
}

}  // namespace tf::e2e
