// telefiler sync where trust is won or lost: two offices on one address book of a real CardDAV
// server (Radicale or xandikos) through vdirsyncer, and a folder whose files are renamed, replaced,
// emptied, linked or hold what no card can; each time the card file and the folder are checked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/pty_session.h"
#include "e2e/sync_world.h"

namespace tf::e2e {
namespace {

namespace fs = std::filesystem;

const CardFields kAcme{.company = "Acme", .contact = "Ann Ash", .telNo = "0113 1", .notes = "hello"};
const CardFields kBolt{.company = "Bolt", .contact = "Bob Birch", .telNo = "0113 2"};
const CardFields kCrane{.company = "Crane", .contact = "Cy Cedar", .telNo = "0113 3"};

// An export line split at its commas (no text of these tests holds one).
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The lines of the CSV export after its header, without their line ends.
std::vector<std::string> ExportLines(const fs::path& office) {
  std::istringstream in(RunCommand(office, {"export"}).out);
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The cards as the export lists them, each without its number, sorted: two card files with the
// same cards in any order give the same lines.
std::vector<std::string> CardLines(const fs::path& office) {
  std::vector<std::string> lines;
  for (const std::string& line : ExportLines(office)) lines.push_back(line.substr(line.find(',') + 1));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A date of the export, DD/MM/YY or empty, as its three parts.
std::array<std::string, 3> DateParts(const std::string& date) {
  if (date.size() != 8) return {};
  return {date.substr(0, 2), date.substr(3, 2), date.substr(6, 2)};
}

// The cards of the office in card order, read back from its export.
std::vector<CardFields> CardsOf(const fs::path& office) {
  std::vector<CardFields> cards;
  for (const std::string& line : ExportLines(office)) {
    const std::vector<std::string> f = Split(line);
    if (f.size() != 14) {
      ADD_FAILURE() << "an export line of " << f.size() << " fields: " << line;
      continue;
    }
    cards.push_back({.company = f[1],
                     .address = {f[3], f[4], f[5], f[6], f[7]},
                     .postCode = f[8],
                     .contact = f[2],
                     .telNo = f[9],
                     .faxNo = f[10],
                     .lastPhoned = DateParts(f[11]),
                     .phoneBack = DateParts(f[12]),
                     .notes = f[13]});
  }
  return cards;
}

// A date's three parts as the export writes it.
std::string DateText(const std::array<std::string, 3>& date) {
  return date[0].empty() ? std::string() : date[0] + "/" + date[1] + "/" + date[2];
}

// The line the export gives for the card, without its number.
std::string LineOf(const CardFields& card) {
  std::string line = card.company + "," + card.contact;
  for (const std::string& field : card.address) line += "," + field;
  return line + "," + card.postCode + "," + card.telNo + "," + card.faxNo + "," + DateText(card.lastPhoned) +
         "," + DateText(card.phoneBack) + "," + card.notes;
}

// Whether the office's tfc1 holds exactly `bytes`; when not, its cards as the export lists them.
::testing::AssertionResult SameCardFile(const fs::path& office, const std::string& bytes) {
  if (ReadFile(office / "tfc1") == bytes) return ::testing::AssertionSuccess();
  std::string listed;
  for (const std::string& line : ExportLines(office)) listed += "\n  " + line;
  return ::testing::AssertionFailure() << "tfc1 changed; it now holds:" << listed;
}

// `telefiler sync OPTIONS... dir` in the office's folder.
PlainRun SyncIn(const fs::path& office, std::vector<std::string> options = {}) {
  options.insert(options.begin(), "sync");
  options.push_back("dir");
  return RunCommand(office, options);
}

// Every file under the folder, hidden ones too, by its path inside it.
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  return files;
}

// The files kept aside under DIR/.telefiler-kept, by their path inside it.
std::map<std::string, std::string> KeptFiles(const fs::path& dir) {
  return FilesUnder(dir / ".telefiler-kept");
}

// The path inside .telefiler-kept of a kept file named `name` (in a folder of its own) holding
// exactly `bytes`; empty when there is none.
std::string KeptCopy(const fs::path& dir, const std::string& name, const std::string& bytes) {
  for (const auto& [path, content] : KeptFiles(dir)) {
    const fs::path kept(path);
    if (kept.filename() == name && kept.has_parent_path() && content == bytes) return path;
  }
  return {};
}

// A vCard 3.0 with the given UID and lines between its UID and its end, lines ended by CRLF.
std::string Vcard(const std::string& uid, const std::string& lines) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\n" + lines + "END:VCARD\r\n";
}

// The vCard with `lines` added before its END:VCARD, as a phone adds properties.
std::string WithLines(std::string vcard, const std::string& lines) {
  vcard.insert(vcard.find("END:VCARD"), lines);
  return vcard;
}

// ---- Offices and phones on one address book of a real server, each through its own vdirsyncer.

class SyncOffices : public ::testing::TestWithParam<DavKind> {
 protected:
  void SetUp() override {
    for (const char* program : {DavProgram(GetParam()), "vdirsyncer"})
      ASSERT_TRUE(Installed(program))
          << program << " is missing: ./test installs it (apt-get install " << program << ")";
    fs::create_directory(root() / "storage");
    ASSERT_NO_FATAL_FAILURE(server_.Start(GetParam(), root() / "storage"));
  }

  const fs::path& root() const { return directory_.path(); }
  fs::path office(const std::string& name) const { return root() / name; }
  fs::path dir(const std::string& name) const { return office(name) / "dir"; }

  // A place of its own on the address book: its folder, its vdirsyncer pair and status.
  void Open(const std::string& name) {
    fs::create_directories(dir(name));
    WriteText(office(name) / "vdirsyncer.conf",
              VdirsyncerConfiguration(office(name) / "status", {{name, dir(name)}}, server_.url()));
    const Shell found = Sh(office(name), "vdirsyncer -c vdirsyncer.conf discover");
    ASSERT_EQ(found.status, 0) << found.output;
  }

  void Cards(const std::string& name, const std::vector<CardFields>& cards) {
    WriteCardFile(office(name), EncodeCardFile(cards));
  }

  void Vdirsyncer(const std::string& name) {
    const Shell run = Sh(office(name), "vdirsyncer -c vdirsyncer.conf sync");
    ASSERT_EQ(run.status, 0) << name << ": " << run.output;
  }

  // One round in the office: pull, sync the cards, push.
  PlainRun Round(const std::string& name) {
    Vdirsyncer(name);
    PlainRun run = SyncIn(office(name));
    Vdirsyncer(name);
    return run;
  }

  TempDir directory_{"sync-offices"};
  DavServer server_;  // stopped before its storage goes
};

TEST_P(SyncOffices, ACardGoesToThePhoneAndThePhonesEditsComeBack) {
  ASSERT_NO_FATAL_FAILURE(Open("laptop"));
  ASSERT_NO_FATAL_FAILURE(Open("phone"));
  Cards("laptop", {kAcme, kBolt});
  const PlainRun first = Round("laptop");
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  Vdirsyncer("phone");
  ASSERT_EQ(VcardsIn(dir("phone")).size(), 2u);
  const fs::path bolt = dir("phone") / FileHolding(dir("phone"), "ORG:Bolt");
  std::string text = ReadFile(bolt);
  ASSERT_NE(text.find("0113 2"), std::string::npos) << text;
  text.replace(text.find("0113 2"), 6, "0113 222");
  WriteText(bolt, WithLines(text, "EMAIL;TYPE=work:bob@example.org\r\n"));
  WriteText(dir("phone") / "pat.vcf",
            Vcard("pat", "FN:Pat Pine\r\nN:Pine;Pat;;;\r\nORG:Pine\r\nEMAIL:pat@example.org\r\n"));
  Vdirsyncer("phone");
  const PlainRun second = Round("laptop");
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  CardFields boltThere = kBolt;
  boltThere.telNo = "0113 222";
  EXPECT_EQ(CardLines(office("laptop")),
            (std::vector<std::string>{LineOf(kAcme), LineOf(boltThere),
                                      LineOf({.company = "Pine", .contact = "Pat Pine"})}));
  CardFields acme = kAcme;
  acme.notes = "moved to Leeds";
  Cards("laptop", {acme, boltThere, {.company = "Pine", .contact = "Pat Pine"}});
  const PlainRun third = Round("laptop");
  EXPECT_EQ(third.exitStatus, 0) << third.err;
  Vdirsyncer("phone");
  const std::map<std::string, std::string> files = VcardsIn(dir("phone"));
  EXPECT_EQ(files.size(), 3u);
  EXPECT_NE(ReadFile(dir("phone") / FileHolding(dir("phone"), "ORG:Acme")).find("NOTE:moved to Leeds"),
            std::string::npos);
  EXPECT_NE(ReadFile(bolt).find("bob@example.org"), std::string::npos) << ReadFile(bolt);
  EXPECT_NE(ReadFile(dir("phone") / "pat.vcf").find("pat@example.org"), std::string::npos);
  EXPECT_EQ(VcardsIn(dir("laptop")).size(), 3u);
}

// Two offices, each with its own card file, folder and vdirsyncer status, share one address book.
// Each round both edit, add and delete cards of their own; then everybody syncs twice. Both card
// files then hold the same cards, every edit and nothing twice, and each card has one file.
TEST_P(SyncOffices, TwoOfficesOnOneAddressBookEndWithTheSameCards) {
  ASSERT_NO_FATAL_FAILURE(Open("a"));
  ASSERT_NO_FATAL_FAILURE(Open("b"));
  std::map<std::string, CardFields> expected;  // by company, which no two cards share
  auto founded = [&](const std::string& name, const std::vector<std::string>& firms) {
    std::vector<CardFields> cards;
    for (const std::string& firm : firms) {
      cards.push_back({.company = firm, .contact = "Desk of " + firm, .telNo = "0113 " + firm.substr(0, 3)});
      expected[firm] = cards.back();
    }
    Cards(name, cards);
  };
  founded("a", {"Acorn", "Amber", "Arrow", "Aspen", "Atlas", "Azure"});
  founded("b", {"Birch", "Blaze", "Brook", "Bloom", "Basin", "Brave"});
  auto everybodySyncs = [&] {
    for (int pass = 0; pass < 2; ++pass) {
      for (const char* name : {"a", "b"}) {
        const PlainRun run = Round(name);
        EXPECT_EQ(run.exitStatus, 0) << "office " << name << ": " << run.err;
      }
    }
  };
  auto agreed = [&] {
    std::vector<std::string> lines;
    for (const auto& [firm, card] : expected) lines.push_back(LineOf(card));
    std::sort(lines.begin(), lines.end());
    for (const char* name : {"a", "b"}) {
      SCOPED_TRACE(std::string("office ") + name);
      EXPECT_EQ(CardLines(office(name)), lines);
      EXPECT_EQ(VcardsIn(dir(name)).size(), expected.size());
      for (const auto& [firm, card] : expected)
        EXPECT_FALSE(FileHolding(dir(name), "ORG:" + firm).empty()) << firm;
    }
  };
  everybodySyncs();
  agreed();
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The cards are shared out afresh each round, so that each office edits and deletes cards the
    // other one made; no card is touched by both in one round.
    std::vector<std::string> shares[2];
    int k = 0;
    for (const auto& [firm, card] : expected) shares[(k++ + round) % 2].push_back(firm);
    for (int side = 0; side < 2; ++side) {
      const std::string name = side == 0 ? "a" : "b";
      const std::vector<std::string>& share = shares[side];
      ASSERT_GE(share.size(), 2u);
      const std::string& editedFirm = share[static_cast<std::size_t>(round) % share.size()];
      const std::string& goneFirm = share[static_cast<std::size_t>(round + 1) % share.size()];
      std::vector<CardFields> cards = CardsOf(office(name));
      auto card = [&](const std::string& firm) {
        return std::find_if(cards.begin(), cards.end(),
                            [&](const CardFields& c) { return c.company == firm; });
      };
      ASSERT_NE(card(editedFirm), cards.end()) << editedFirm;
      card(editedFirm)->notes = "round " + std::to_string(round) + " in office " + name;
      if (round % 2 == 0) card(editedFirm)->telNo = "0114 " + std::to_string(round);
      expected[editedFirm] = *card(editedFirm);
      ASSERT_NE(card(goneFirm), cards.end()) << goneFirm;
      cards.erase(card(goneFirm));
      expected.erase(goneFirm);
      const std::string firm = (side == 0 ? "Avenue " : "Bridge ") + std::to_string(round);
      cards.push_back(
          {.company = firm, .contact = "Desk of " + firm, .telNo = "0115 " + std::to_string(round)});
      expected[firm] = cards.back();
      Cards(name, cards);
    }
    everybodySyncs();
    agreed();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncOffices, ::testing::Values(DavKind::radicale, DavKind::xandikos),
                         [](const ::testing::TestParamInfo<DavKind>& server) {
                           return DavProgram(server.param);
                         });

// ---- One card file and its folder, the folder changed as a failed download, a phone or a careless
// hand changes it.

class SyncFolder : public ::testing::Test {
 protected:
  const fs::path& root() const { return directory_.path(); }
  fs::path dir() const { return root() / "dir"; }
  void Cards(const std::vector<CardFields>& cards) { WriteCardFile(root(), EncodeCardFile(cards)); }
  std::string CardFile() const { return ReadFile(root() / "tfc1"); }
  PlainRun Sync(std::vector<std::string> options = {}) const { return SyncIn(root(), std::move(options)); }

  // The cards synced into a new folder, one file each.
  void FirstSync(const std::vector<CardFields>& cards) {
    Cards(cards);
    const PlainRun run = Sync();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(VcardsIn(dir()).size(), cards.size());
  }

  TempDir directory_{"sync-folder"};
};

TEST_F(SyncFolder, EveryFileRenamedIsNoChangeAndAnEditReachesTheRenamedFile) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme, kBolt, kCrane}));
  const std::string cards = CardFile();
  std::map<std::string, std::string> renamed;
  for (const auto& [name, content] : VcardsIn(dir())) {
    fs::rename(dir() / name, dir() / ("renamed-" + name));
    renamed["renamed-" + name] = content;
  }
  for (const char* when : {"the sync after the rename", "the one after"}) {
    SCOPED_TRACE(when);
    const PlainRun run = Sync();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(SameCardFile(root(), cards));
    EXPECT_EQ(VcardsIn(dir()), renamed);
  }
  CardFields bolt = kBolt;
  bolt.notes = "after the rename";
  Cards({kAcme, bolt, kCrane});
  const PlainRun edited = Sync();
  EXPECT_EQ(edited.exitStatus, 0) << edited.err;
  const std::string boltFile = FileHolding(dir(), "ORG:Bolt");
  EXPECT_EQ(boltFile.rfind("renamed-", 0), 0u) << boltFile;
  EXPECT_NE(ReadFile(dir() / boltFile).find("NOTE:after the rename"), std::string::npos);
  EXPECT_EQ(VcardsIn(dir()).size(), 3u);
}

// A folder whose every file was replaced holds the sync until its files come back, each time
// writing nothing on either side; the files back, nothing is left to do.
TEST_F(SyncFolder, AHeldGuardIsNotSpent) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme, kBolt, kCrane}));
  const std::string cards = CardFile();
  const std::map<std::string, std::string> originals = VcardsIn(dir());
  for (const auto& [name, content] : originals) fs::remove(dir() / name);
  std::map<std::string, std::string> others;
  for (const char* name : {"oak", "elm", "yew"}) {
    others[std::string(name) + ".vcf"] =
        Vcard(name, std::string("FN:Owen ") + name + "\r\nORG:" + name + " Ltd\r\n");
    WriteText(dir() / (std::string(name) + ".vcf"), others[std::string(name) + ".vcf"]);
  }
  for (const char* when : {"the first sync", "a second sync"}) {
    SCOPED_TRACE(when);
    const PlainRun run = Sync();
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(SameCardFile(root(), cards));
    EXPECT_EQ(VcardsIn(dir()), others);
  }
  for (const auto& [name, content] : others) fs::remove(dir() / name);
  for (const auto& [name, content] : originals) WriteText(dir() / name, content);
  const PlainRun back = Sync();
  EXPECT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_EQ(VcardsIn(dir()), originals);
  EXPECT_EQ(CardLines(root()).size(), 3u);
}

// An emptied card file holds the sync; the card file restored from a copy, the phone's e-mails stay
// in their files and nothing else happens.
TEST_F(SyncFolder, ACardFileRestoredAfterTheGuardLeavesThePhonesFilesAsTheyAre) {
  std::vector<CardFields> eight;
  for (int k = 1; k <= 8; ++k)
    eight.push_back({.company = "Firm " + std::to_string(k),
                     .contact = "Desk " + std::to_string(k),
                     .telNo = "0113 10" + std::to_string(k)});
  ASSERT_NO_FATAL_FAILURE(FirstSync(eight));
  const std::string cards = CardFile();
  std::map<std::string, std::string> withEmail;
  for (const auto& [name, content] : VcardsIn(dir())) {
    withEmail[name] = WithLines(content, "EMAIL;TYPE=work:" + name.substr(0, 8) + "@example.org\r\n");
    WriteText(dir() / name, withEmail[name]);
  }
  WriteCardFile(root(), "");
  const PlainRun emptied = Sync();
  EXPECT_EQ(emptied.exitStatus, 1) << emptied.out;
  EXPECT_EQ(CardFile(), "");
  EXPECT_EQ(VcardsIn(dir()), withEmail);
  WriteCardFile(root(), cards);
  const PlainRun restored = Sync();
  EXPECT_EQ(restored.exitStatus, 0) << restored.err;
  EXPECT_TRUE(SameCardFile(root(), cards));
  const std::map<std::string, std::string> files = VcardsIn(dir());
  EXPECT_EQ(files.size(), 8u);
  for (const auto& [name, content] : withEmail) {
    ASSERT_EQ(files.count(name), 1u) << name;
    EXPECT_NE(files.at(name).find("EMAIL;TYPE=work:" + name.substr(0, 8) + "@example.org"), std::string::npos)
        << files.at(name);
  }
  const PlainRun after = Sync();
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_EQ(VcardsIn(dir()), files);
}

// Another card file synced with a folder that belongs to a card file of its own is refused, and
// nothing is written anywhere, however the folder is named.
TEST_F(SyncFolder, AnotherCardFileIsRefusedTheFolder) {
  int k = 0;
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "the folder's absolute path" : "../a/dir");
    const fs::path world = root() / std::to_string(++k);
    const fs::path a = world / "a";
    const fs::path b = world / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    WriteCardFile(a, EncodeCardFile({kAcme, kBolt, kCrane}));
    ASSERT_EQ(SyncIn(a).exitStatus, 0);
    WriteCardFile(b, EncodeCardFile({{.company = "Dune", .contact = "Di Dale"},
                                     {.company = "Eyre", .contact = "Ed Elm"},
                                     {.company = "Fern", .contact = "Flo Fir"}}));
    const std::string cardsA = ReadFile(a / "tfc1");
    const std::string cardsB = ReadFile(b / "tfc1");
    const std::map<std::string, std::string> folder = FilesUnder(a / "dir");
    const PlainRun run = RunCommand(b, {"sync", absolute ? (a / "dir").string() : "../a/dir"});
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(SameCardFile(a, cardsA));
    EXPECT_TRUE(SameCardFile(b, cardsB));
    EXPECT_EQ(FilesUnder(a / "dir"), folder);
  }
}

// A sync whose state never reached the disk, then a card marked rung: the next sync matches the
// cards to their files again instead of doubling them, and the new dates reach the card's file.
TEST_F(SyncFolder, ASyncWithoutItsStateThenACardRungDoublesNothing) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme, kBolt, kCrane}));
  fs::remove(dir() / ".telefiler-sync");
  const PlainRun called = RunCommand(root(), {"called", "--back", "7", "--date", "01/02/25", "2"});
  ASSERT_EQ(called.exitStatus, 0) << called.err;
  const PlainRun run = Sync();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  CardFields bolt = kBolt;
  bolt.lastPhoned = {"01", "02", "25"};
  bolt.phoneBack = {"08", "02", "25"};
  EXPECT_EQ(CardLines(root()), (std::vector<std::string>{LineOf(kAcme), LineOf(bolt), LineOf(kCrane)}));
  EXPECT_EQ(VcardsIn(dir()).size(), 3u);
  const std::string boltFile = FileHolding(dir(), "ORG:Bolt");
  ASSERT_FALSE(boltFile.empty());
  EXPECT_NE(ReadFile(dir() / boltFile).find("X-TELEFILER-PHONE-BACK:08/02/25"), std::string::npos)
      << ReadFile(dir() / boltFile);
  const std::string cards = CardFile();
  const std::map<std::string, std::string> files = VcardsIn(dir());
  EXPECT_EQ(Sync().exitStatus, 0);
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_EQ(VcardsIn(dir()), files);
}

// A contact no card can hold is named once, then set aside while its file stays as it is; a new
// version of it is named again.
TEST_F(SyncFolder, AContactThatCanNeverFitIsSetAsideUntilItChanges) {
  fs::create_directory(dir());
  Cards({kAcme});
  const std::string longName = Vcard("long", "FN:Lee Long\r\nORG:" + std::string(46, 'L') + "\r\n");
  WriteText(dir() / "long.vcf", longName);
  const PlainRun first = Sync();
  EXPECT_EQ(first.exitStatus, 1);
  EXPECT_NE(first.err.find("long.vcf"), std::string::npos) << first.err;
  const std::string cards = CardFile();
  EXPECT_EQ(CardLines(root()), std::vector<std::string>{LineOf(kAcme)});
  const PlainRun later = Sync();
  EXPECT_EQ(later.exitStatus, 0) << later.err;
  EXPECT_NE(later.out.find("set aside"), std::string::npos) << later.out;
  const PlainRun verbose = Sync({"--verbose"});
  EXPECT_EQ(verbose.exitStatus, 0) << verbose.err;
  EXPECT_NE(verbose.out.find("long.vcf"), std::string::npos) << verbose.out;
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_EQ(ReadFile(dir() / "long.vcf"), longName);
  WriteText(dir() / "long.vcf", WithLines(longName, "NOTE:still too long\r\n"));
  const PlainRun changed = Sync();
  EXPECT_EQ(changed.exitStatus, 1);
  EXPECT_NE(changed.err.find("long.vcf"), std::string::npos) << changed.err;
  EXPECT_EQ(Sync().exitStatus, 0);
  EXPECT_TRUE(SameCardFile(root(), cards));
}

// The last card altered here rewrites its own file, keeping the name, the UID and what the phone
// added to it.
TEST_F(SyncFolder, TheLastCardAlteredKeepsItsFileAndThePhonesProperties) {
  CardFields moved = kCrane;
  moved.address = {"9 New Road", "Leeds"};
  moved.postCode = "LS1 9ZZ";
  moved.telNo = "0113 999";
  moved.faxNo = "0113 998";
  const struct {
    const char* name;
    std::vector<std::string> called;  // a `called` command, else the last card becomes `moved`
    std::vector<std::string> texts;   // in the file after the sync
  } cases[] = {
      {"rung, to phone back in a week",
       {"called", "--back", "7", "--date", "01/02/25", "3"},
       {"X-TELEFILER-PHONE-BACK:08/02/25", "X-TELEFILER-LAST-PHONED:01/02/25"}},
      {"a firm that moved", {}, {"9 New Road", "Leeds", "LS1 9ZZ", "0113 999", "0113 998"}},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path office = root() / std::to_string(++k);
    fs::create_directory(office);
    WriteCardFile(office, EncodeCardFile({kAcme, kBolt, kCrane}));
    ASSERT_EQ(SyncIn(office).exitStatus, 0);
    const std::string name = FileHolding(office / "dir", "ORG:Crane");
    ASSERT_FALSE(name.empty());
    const std::string original = ReadFile(office / "dir" / name);
    const std::size_t at = original.find("UID:");
    const std::string uid = original.substr(at, original.find('\r', at) - at);
    constexpr const char* kPhones =
        "EMAIL;TYPE=work:cy@example.org\r\nTEL;TYPE=cell:07700 900123\r\nBDAY:1970-01-02\r\n";
    WriteText(office / "dir" / name, WithLines(original, kPhones));
    EXPECT_EQ(SyncIn(office).exitStatus, 0);
    if (!c.called.empty()) {
      ASSERT_EQ(RunCommand(office, c.called).exitStatus, 0);
    } else {
      WriteCardFile(office, EncodeCardFile({kAcme, kBolt, moved}));
    }
    const PlainRun run = SyncIn(office);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(VcardsIn(office / "dir").size(), 3u);
    EXPECT_TRUE(fs::exists(office / "dir" / name)) << name << " is gone: another file took its place";
    const std::string text = ReadFile(office / "dir" / name);
    for (const std::string& kept :
         {uid, std::string("cy@example.org"), std::string("TEL;TYPE=cell:07700 900123"),
          std::string("BDAY:1970-01-02")})
      EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from\n" << text;
    for (const std::string& wanted : c.texts)
      EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " not in\n" << text;
  }
}

// A contact group, in vCard 4.0 or as Apple's servers write one in 3.0, is no card and is never
// written.
TEST_F(SyncFolder, AGroupIsNeverACard) {
  fs::create_directory(dir());
  Cards({kAcme});
  const std::map<std::string, std::string> groups = {
      {"group4.vcf",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:group4\r\nKIND:group\r\nFN:Suppliers\r\nMEMBER:urn:uuid:acme\r\n"
       "END:VCARD\r\n"},
      {"group3.vcf", Vcard("group3",
                           "X-ADDRESSBOOKSERVER-KIND:group\r\nFN:Customers\r\nN:Customers;;;;\r\n"
                           "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:acme\r\n")},
  };
  for (const auto& [name, content] : groups) WriteText(dir() / name, content);
  for (const char* when : {"the first sync", "the next"}) {
    SCOPED_TRACE(when);
    const PlainRun run = Sync();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(CardLines(root()), std::vector<std::string>{LineOf(kAcme)});
    const std::map<std::string, std::string> files = VcardsIn(dir());
    EXPECT_EQ(files.size(), 3u);
    for (const auto& [name, content] : groups)
      EXPECT_EQ(files.count(name) ? files.at(name) : "", content) << name;
  }
}

// What a sync removes or rewrites is kept under DIR/.telefiler-kept, and a kept file copied back
// brings its contact back.
TEST_F(SyncFolder, RemovedAndRewrittenFilesAreKeptAndOneCopiedBackReturns) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme, kBolt, kCrane}));
  const std::map<std::string, std::string> first = VcardsIn(dir());
  const std::string acmeFile = FileHolding(dir(), "ORG:Acme");
  const std::string boltFile = FileHolding(dir(), "ORG:Bolt");
  const std::string craneFile = FileHolding(dir(), "ORG:Crane");
  CardFields acme = kAcme;
  acme.notes = "altered";
  Cards({acme, kCrane});  // Bolt deleted here, Acme altered
  const PlainRun deleted = Sync();
  EXPECT_EQ(deleted.exitStatus, 0) << deleted.err;
  EXPECT_FALSE(fs::exists(dir() / boltFile));
  const std::string keptBolt = KeptCopy(dir(), boltFile, first.at(boltFile));
  EXPECT_FALSE(keptBolt.empty()) << "the removed file is not kept";
  EXPECT_FALSE(KeptCopy(dir(), acmeFile, first.at(acmeFile)).empty()) << "the rewritten file is not kept";
  fs::remove(dir() / craneFile);  // removed there
  const PlainRun removed = Sync();
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  EXPECT_EQ(CardLines(root()), std::vector<std::string>{LineOf(acme)});
  bool craneKept = false;
  for (const auto& [path, content] : KeptFiles(dir()))
    craneKept |= fs::path(path).extension() == ".vcf" && content.find("Crane") != std::string::npos;
  EXPECT_TRUE(craneKept) << "the card removed is not kept as a vCard";
  ASSERT_FALSE(keptBolt.empty());
  fs::copy_file(dir() / ".telefiler-kept" / keptBolt, dir() / boltFile);
  const PlainRun back = Sync();
  EXPECT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(CardLines(root()), (std::vector<std::string>{LineOf(acme), LineOf(kBolt)}));
}

// A FIFO where the sync keeps its state is refused at once, not waited on.
TEST_F(SyncFolder, AFifoInTheStatesPlaceIsRefusedWithoutWaiting) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme}));
  const std::string cards = CardFile();
  const std::map<std::string, std::string> files = VcardsIn(dir());
  fs::remove(dir() / ".telefiler-sync");
  ASSERT_EQ(::mkfifo((dir() / ".telefiler-sync").c_str(), 0644), 0);
  const PlainRun run = Sync();  // killed when it has not ended within the run's limit
  ASSERT_TRUE(run.exitStatus.has_value()) << "the sync waited on the FIFO";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(".telefiler-sync"), std::string::npos) << run.err;
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_EQ(VcardsIn(dir()), files);
  EXPECT_TRUE(fs::is_fifo(dir() / ".telefiler-sync"));
}

// A symbolic link among the files is named and left alone, never read or written through; the
// other files sync.
TEST_F(SyncFolder, ASymbolicLinkIsNotAPlainFile) {
  ASSERT_NO_FATAL_FAILURE(FirstSync({kAcme, kBolt}));
  CardFields acme = kAcme;
  acme.notes = "altered";
  Cards({acme, kBolt});
  fs::create_symlink("../tfc1", dir() / "x.vcf");
  const std::string cards = CardFile();
  const PlainRun run = Sync();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("x.vcf"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("not a plain file"), std::string::npos) << run.err;
  EXPECT_TRUE(SameCardFile(root(), cards));
  EXPECT_TRUE(fs::is_symlink(dir() / "x.vcf"));
  EXPECT_EQ(fs::read_symlink(dir() / "x.vcf"), "../tfc1");
  const std::string acmeFile = FileHolding(dir(), "ORG:Acme");
  ASSERT_FALSE(acmeFile.empty());
  EXPECT_NE(ReadFile(dir() / acmeFile).find("NOTE:altered"), std::string::npos);
  EXPECT_EQ(CardLines(root()), (std::vector<std::string>{LineOf(acme), LineOf(kBolt)}));
}

// A phone-back day past 2068, which a card's two-digit year cannot tell from 1969 on, is refused.
TEST_F(SyncFolder, APhoneBackPast2068IsAUsageError) {
  Cards({kAcme});
  const std::string cards = CardFile();
  const std::vector<std::string> cases[] = {
      {"called", "--back", "27000", "1"},
      {"called", "--back", "27000", "--date", "01/01/25", "1"},
      {"called", "--back", "99999", "1"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[2] + (arguments.size() > 4 ? " from " + arguments[4] : ""));
    const PlainRun run = RunCommand(root(), arguments);
    EXPECT_EQ(run.exitStatus, 2) << run.out;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_TRUE(SameCardFile(root(), cards));
  }
}

}  // namespace
}  // namespace tf::e2e
