// The sync's folder as other programs change it under the sync: every kind of entry read for what
// it is, nothing opened that could hang or lead out of the folder, no file replaced or removed
// unless it is the one that was read, and everything replaced or removed kept.

#include "sync/vdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "os/file_error.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// lstat looks at the entry itself, so a link gives its own stamp and not that of the file it leads
// to.
FileStamp StampOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return FileStamp::of(status);
}

// What vdirsyncer does with a phone's edit: a new file beside, renamed over the old one.
void PhoneEdit(const fs::path& path, const std::string& text) {
  // The new file is made in the same folder so that the rename can replace the old one in a single
  // step. The name stays but the file under it is another, with its own inode, which is how a
  // stamp tells the edit.
  const fs::path beside = path.parent_path() / "vdirsyncer-edit.part";
  WriteText(beside, text);
  fs::rename(beside, path);
}

// The link leads to a real file, so a write that followed it would show as a change of that file's
// text. The old entry goes first because a link cannot be made under a name that is taken.
void SwapInLink(const fs::path& path, const fs::path& target) {
  fs::remove(path);
  fs::create_symlink(target, path);
}

// The texts of every plain file anywhere under `folder`, links not followed.
std::vector<std::string> TextsUnder(const fs::path& folder) {
  std::vector<std::string> texts;
  // symlink_status asks about the entry itself. A test that followed links would count a text
  // outside the folder as kept, and reading a FIFO would wait for a writer.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.symlink_status().type() == fs::file_type::regular) texts.push_back(ReadText(entry.path()));
  return texts;
}

// The search goes by text and not by name, because an operation that failed halfway may have left
// the old file under its own name, a temporary one or one in the kept folder.
bool KeptSomewhere(const fs::path& folder, const std::string& text) {
  const std::vector<std::string> texts = TextsUnder(folder);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// What an entry is, without opening it unless it is a plain file.
std::string Describe(const fs::path& path) {
  // The kind is asked for before anything is opened, since opening a FIFO to read waits until
  // someone writes to it. The status is that of the entry, so a link is told as a link even when
  // it leads to a plain file.
  const fs::file_type type = fs::symlink_status(path).type();
  if (type == fs::file_type::not_found) return "absent";
  if (type == fs::file_type::symlink) return "link";
  if (type == fs::file_type::fifo) return "fifo";
  return ReadText(path);
}

// The names in DIR that a sync's temporary files have.
std::vector<std::string> TemporariesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // Both ends of the name are needed: .telefiler-kept has the same beginning but is the folder of
  // kept files.
  for (const std::string& name : FolderEntries(folder))
    if (name.starts_with(".telefiler-") && name.ends_with(".tmp")) names.push_back(name);
  return names;
}

// Runs `change` before the `nth` move (rename, renameat2, link) that names `path`, once.
void ChangeBeforeMoveOf(const fs::path& path, std::function<void()> change, int nth = 1) {
  // The count is shared because the lambda holds its captures by value and std::function may copy
  // it; a plain number could not be counted up there and would not be common to the copies.
  auto seen = std::make_shared<int>(0);
  fake::beforeMove = [=](const char* from, const char* to) {
    // A move is counted only if it names the path on either side. The count goes on past `nth`, so
    // the change is not made a second time.
    if ((path != from && path != to) || ++*seen != nth) return;
    change();
  };
}

// A fixed moment, 3 January 2027 at 08:30 UTC, from which the dated names expected below are
// worked out, such as 2027-01-03T08-30-00Z.
const auto kNow = std::chrono::sys_days{std::chrono::year{2027} / 1 / 3} + 8h + 30min;

// Each test gets an empty folder `dir` and, beside it, the file `outside`, which stands for
// anything a link in the folder could lead to. Tests that set links in the way look at its text
// afterwards to see that nothing was written through them.
class VdirTest : public ::testing::Test {
 protected:
  fake::Reset reset;
  // Declared before `dir` and `outside` because members are built in the order they are declared,
  // and both are made from its path.
  TempDir top{"vdir"};
  fs::path dir = top.path() / "contacts";
  fs::path outside = top.path() / "tfc1";

  void SetUp() override {
    fs::create_directory(dir);
    WriteText(outside, "the card file");
  }
  // This makes the dated folder as well as naming it. It goes through the real calls, so neither a
  // failure set up in the fake nor its count of calls touches the preparation.
  fs::path kept() { return keptFolder(realSystemCalls(), dir, kNow); }
};

TEST_F(VdirTest, ReadsEachKindOfEntryForWhatItIs) {
  WriteText(dir / "plain.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
  fs::create_symlink(outside, dir / "link.vcf");
  ASSERT_EQ(::mkfifo((dir / "fifo.vcf").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.vcf");
  WriteText(dir / "locked.vcf", "secret");
  fs::permissions(dir / "locked.vcf", fs::perms::none);
  WriteText(dir / "big.vcf", "");
  // The size is set without writing the content: one byte over the limit, the smallest size that
  // must be refused.
  fs::resize_file(dir / "big.vcf", kLargestVdirFile + 1);
  WriteText(dir / "notes.txt", "not a card");
  const bool root = ::geteuid() == 0;  // root reads a file of mode 000 all the same
  // The rows stand in the order of the names, which is the order readVdir gives its files in, so
  // row and file can be compared by index. notes.txt has no row because an entry without the .vcf
  // ending is not listed at all.
  const struct {
    const char* name;
    VdirProblem problem;
    std::string content;
    std::string words;
  } cases[] = {
      {"big.vcf", VdirProblem::tooLarge, "", "larger than 16 MiB"},
      {"fifo.vcf", VdirProblem::notPlain, "", "not a plain file"},
      {"folder.vcf", VdirProblem::notPlain, "", "not a plain file"},
      {"link.vcf", VdirProblem::notPlain, "", "not a plain file"},
      {"locked.vcf", root ? VdirProblem::none : VdirProblem::unreadable, root ? "secret" : "",
       root ? "" : "Permission denied"},
      {"plain.vcf", VdirProblem::none, "BEGIN:VCARD\r\nEND:VCARD\r\n", ""},
  };
  const std::vector<VdirFile> files = readVdir(fake::calls, dir);
  ASSERT_EQ(files.size(), std::size(cases));
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(files[k].name, cases[k].name);
    EXPECT_EQ(files[k].problem, cases[k].problem);
    EXPECT_EQ(files[k].content, cases[k].content);
    EXPECT_EQ(files[k].problemWords, cases[k].words);
  }
  // Index 5 is plain.vcf, the last by name. The stamp given with the content matters because a
  // later replacement or removal takes it as the proof of which file was read.
  EXPECT_EQ(files[5].stamp, StampOf(dir / "plain.vcf"));
  EXPECT_EQ(ReadText(outside), "the card file");
}

TEST_F(VdirTest, AFileGoneWhileListedIsPassedOverAndAListingErrorNamesTheFolder) {
  WriteText(dir / "a.vcf", "A");
  WriteText(dir / "b.vcf", "B");
  // This is what an open gives when the file was removed after the folder was listed.
  fake::failOnce("open", ENOENT);
  const std::vector<VdirFile> files = readVdir(fake::calls, dir);
  // The files are read in the folder's own order: whichever was opened first is the one gone.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].content, files[0].name == "a.vcf" ? "A" : "B");
  // Only absence passes a file over: any other error of its open is said, as its own.
  fake::failOnce("open", EACCES);
  const std::vector<VdirFile> refused = readVdir(fake::calls, dir);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].name, "a.vcf");  // given by name, whatever the order read
  // Which of the two files met the error depends on the order they were opened in, so the test
  // first finds it. The other one, at 1 - unread, must have been read as usual.
  const std::size_t unread = refused[0].problem == VdirProblem::unreadable ? 0 : 1;
  EXPECT_EQ(refused[unread].problem, VdirProblem::unreadable);
  EXPECT_EQ(refused[unread].problemWords, "Permission denied");
  EXPECT_EQ(refused[1 - unread].content, unread == 0 ? "B" : "A");

  // A listing that breaks off must not pass for a shorter folder, because the files it did not
  // reach would then look removed. Failing to open the folder and failing partway through it are
  // both errors for that reason.
  for (const char* call : {"opendir", "readdir"}) {
    SCOPED_TRACE(call);
    fake::failOnce(call, EIO);
    try {
      readVdir(fake::calls, dir);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), "Device I/O error");
      EXPECT_EQ(error.detail(), dir.string() + ": listing the folder");
    }
  }
  // To this function a missing folder is an error; statVdir is the one that answers whether the
  // folder is there.
  EXPECT_THROW(readVdir(fake::calls, dir / "missing"), FileError);
}

TEST_F(VdirTest, TheStateFileOpensOnlyWhenPlainAndAFifoNeverHangs) {
  WriteText(dir / "plain", "state");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(outside, dir / "link");
  fs::create_directory(dir / "folder");
  // `outcome` is the file's text, the word none for a name that is not there, or the words of the
  // error. One column can hold all three because each name ends in exactly one of these ways.
  const struct {
    const char* name;
    std::string outcome;
  } cases[] = {
      {"plain", "state"},
      {"missing", "none"},
      {"fifo", "not a plain file"},
      {"link", "not a plain file"},
      {"folder", "not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      std::optional<FileInput> input = openVdirEntry(fake::calls, dir, c.name);
      // A missing entry comes back as an empty optional and not as an exception, so a caller can
      // tell a first run from a state that cannot be opened.
      EXPECT_EQ(input ? input->readRest() : "none", c.outcome);
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), c.outcome);
      EXPECT_EQ(error.detail(), (dir / c.name).string() + ": opening");
    }
  }
  // The file is plain and present but may not be opened. Only absence may give the empty optional;
  // taken for absence, this would make an existing state count as none.
  fake::failOnce("open", EACCES);
  EXPECT_THROW(openVdirEntry(fake::calls, dir, "plain"), FileError);
}

TEST_F(VdirTest, TheFolderIsThereOrNotOrAnError) {
  EXPECT_TRUE(statVdir(fake::calls, dir));
  EXPECT_FALSE(statVdir(fake::calls, dir / "missing"));
  WriteText(dir / "file", "");
  // Something other than a folder under the name is not the same as no folder: answered with
  // false, it would look as if the folder could simply be made.
  EXPECT_THROW(statVdir(fake::calls, dir / "file"), FileError);
  fake::failOnce("stat", EACCES);
  EXPECT_THROW(statVdir(fake::calls, dir), FileError);
}

// A replacement of a.vcf when another program changes it between the read and the write.
struct Race {
  const char* label;
  // Null for no change. The second path is used only by the change that puts a link to it in the
  // file's place.
  std::function<void(const fs::path& file, const fs::path& outside)> change;
  bool atTheLastMoment;  // just before the move, else before the replacement begins
  VdirOutcome outcome;
  std::string left;  // what a.vcf then is (Describe)
};

// The replacement and the removal run through the same changes. The outcomes are those of a
// replacement; the removal test works out its own where they differ, which is for a file already
// gone.
std::vector<Race> Races() {
  return {
      {"no change", nullptr, false, VdirOutcome::done, "new"},
      {"a phone's edit at the last moment", [](auto& f, auto&) { PhoneEdit(f, "phone"); }, true,
       VdirOutcome::changed, "phone"},
      {"a link swapped in at the last moment", [](auto& f, auto& o) { SwapInLink(f, o); }, true,
       VdirOutcome::notPlain, "link"},
      {"a FIFO swapped in at the last moment",
       [](auto& f, auto&) {
         // mkfifo fails on a name that is taken, so the file has to go first.
         fs::remove(f);
         ::mkfifo(f.c_str(), 0600);
       },
       true, VdirOutcome::notPlain, "fifo"},
      {"an edit in place before", [](auto& f, auto&) { WriteText(f, "edited"); }, false, VdirOutcome::changed,
       "edited"},
      {"removed before", [](auto& f, auto&) { fs::remove(f); }, false, VdirOutcome::changed, "absent"},
  };
}

TEST_F(VdirTest, AReplacementNeverWritesOverWhatItDidNotRead) {
  // Each system takes away calls by name and gives the error that the call then fails with, so
  // that the other ways of making and placing the new file are run as well. The first takes
  // nothing away.
  const struct {
    const char* label;
    std::map<std::string, int> unsupported;
    // Without links or an exchange, a change between the last look and the rename is lost.
    bool closesTheLastMoment;
  } systems[] = {
      {"renameat2 exchanges", {}, true},
      {"no unnamed files", {{"O_TMPFILE", EOPNOTSUPP}}, true},
      {"unnamed files that cannot be named", {{"linkOpen", ENOENT}}, true},
      {"no exchange", {{"renameat2", EINVAL}}, true},
      {"no exchange, no links", {{"renameat2", EINVAL}, {"link", EPERM}}, false},
  };
  for (const auto& system : systems) {
    for (const Race& race : Races()) {
      // The changes made before the replacement begins are still tried on such a system, because
      // the stamp shows them without any help from links or an exchange.
      if (race.atTheLastMoment && !system.closesTheLastMoment) continue;
      SCOPED_TRACE(std::string(system.label) + ": " + race.label);
      // The hook and the missing calls of the round before have to go first, or they would act on
      // this one.
      fake::reset();
      fs::remove_all(dir);
      fs::create_directory(dir);
      const fs::path file = dir / "a.vcf";
      WriteText(file, "old");
      const FileStamp read = StampOf(file);
      // The kept folder is made before any call is taken away, so it is there in each round and
      // its being empty means that nothing was kept.
      const fs::path keep = kept();
      fake::unsupported = system.unsupported;
      // The lambda refers to this round's variables. That holds because the move it waits for is
      // made by the replacement just below, and the reset at the start of the next round drops it.
      if (race.change && race.atTheLastMoment) ChangeBeforeMoveOf(file, [&] { race.change(file, outside); });
      if (race.change && !race.atTheLastMoment) race.change(file, outside);
      EXPECT_EQ(replaceVdirFile(fake::calls, dir, "a.vcf", "new", read, &keep), race.outcome);
      EXPECT_EQ(Describe(file), race.left);
      EXPECT_EQ(ReadText(outside), "the card file");
      EXPECT_EQ(TemporariesIn(dir), std::vector<std::string>{});
      const bool done = race.outcome == VdirOutcome::done;
      // Only a finished replacement puts the old file into the kept folder. After a refusal the
      // file is still in its place, so neither a copy of it nor a temporary may be left behind.
      EXPECT_EQ(FolderEntries(keep), done ? std::vector<std::string>{"a.vcf"} : std::vector<std::string>{});
      if (done) {
        EXPECT_EQ(ReadText(keep / "a.vcf"), "old");
      }
    }
  }
}

TEST_F(VdirTest, AReplacementWithoutAKeptFolderRemovesTheOldFile) {
  const fs::path file = dir / "a.vcf";
  WriteText(file, "old");
  // The mode is set to owner only, so a new file that did not take over the old one's permissions
  // but was made with wider ones would be noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(replaceVdirFile(fake::calls, dir, "a.vcf", "new", StampOf(file), nullptr), VdirOutcome::done);
  EXPECT_EQ(ReadText(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"a.vcf"});
}

TEST_F(VdirTest, ARemovalTakesOnlyTheFileThatWasRead) {
  for (const bool keeping : {true, false}) {
    // Two ways of keeping, two systems and six changes make 24 rounds, each in a folder made anew.
    // Unlike the replacement, the removal skips no change at the last moment: where renameat2 is
    // missing here, links still work.
    for (const bool exchange : {true, false}) {
      for (const Race& race : Races()) {
        SCOPED_TRACE(std::string(keeping ? "kept: " : "not kept: ") + (exchange ? "" : "no renameat2: ") +
                     race.label);
        fake::reset();
        fs::remove_all(dir);
        fs::create_directory(dir);
        const fs::path file = dir / "a.vcf";
        WriteText(file, "old");
        const FileStamp read = StampOf(file);
        const fs::path keep = kept();
        if (!exchange) fake::unsupported = {{"renameat2", EINVAL}};
        if (race.change && race.atTheLastMoment)
          ChangeBeforeMoveOf(file, [&] { race.change(file, outside); });
        if (race.change && !race.atTheLastMoment) race.change(file, outside);
        // A file already gone is removed as far as the removal is concerned.
        const bool gone = race.left == "absent";
        // Of the six changes only the first, which changes nothing, ends with the file removed by
        // the sync. For the one already gone the removal also answers `done`, although the table
        // says `changed`, but there is nothing to keep.
        const bool removed = race.outcome == VdirOutcome::done;
        EXPECT_EQ(removeVdirFile(fake::calls, dir, "a.vcf", read, keeping ? &keep : nullptr),
                  gone ? VdirOutcome::done : race.outcome);
        EXPECT_EQ(Describe(file), removed ? "absent" : race.left);
        EXPECT_EQ(ReadText(outside), "the card file");
        EXPECT_EQ(TemporariesIn(dir), std::vector<std::string>{});
        // What lands in the kept folder is the old text, and only when the sync itself took the
        // file away. A file that was changed goes back to its name and leaves no copy there.
        const bool keptOld = removed && keeping;
        EXPECT_EQ(FolderEntries(keep),
                  keptOld ? std::vector<std::string>{"a.vcf"} : std::vector<std::string>{});
        if (keptOld) {
          EXPECT_EQ(ReadText(keep / "a.vcf"), "old");
        }
      }
    }
  }
}

TEST_F(VdirTest, ARemovalLeavesBothWhenTheNameIsTakenAgainBeforeItIsPutBack) {
  const fs::path file = dir / "a.vcf";
  WriteText(file, "old");
  const FileStamp read = StampOf(file);
  const fs::path keep = kept();
  // The phone's edit lands just before the file is moved away, a second one before it is put back.
  auto moves = std::make_shared<int>(0);
  fake::beforeMove = [=](const char* from, const char* to) {
    // Moves that do not name a.vcf are passed over. The first that does takes the file away and
    // the second tries to put it back, so an edit arrives before each.
    if (file != from && file != to) return;
    ++*moves;
    if (*moves <= 2) PhoneEdit(file, *moves == 1 ? "phone" : "second phone");
  };
  EXPECT_EQ(removeVdirFile(fake::calls, dir, "a.vcf", read, &keep), VdirOutcome::changed);
  // Putting the first edit back would destroy the second, so the name stays with the newer file
  // and the first edit goes to the kept folder. The text old is in neither place because the phone
  // itself had replaced it before the sync moved anything.
  EXPECT_EQ(ReadText(file), "second phone");
  EXPECT_EQ(FolderEntries(keep), std::vector<std::string>{"a.vcf"});
  EXPECT_EQ(ReadText(keep / "a.vcf"), "phone");
  EXPECT_EQ(TemporariesIn(dir), std::vector<std::string>{});
}

// A new file is made without a name and given its own at the end; where the file system makes
// none without a name, or there is no way to name one (no /proc), through a temporary name.
TEST_F(VdirTest, ANewFileNeverTakesAName) {
  // The rows lead through the different ways of naming a new file: directly from an unnamed one,
  // or through a temporary name with and without renameat2. What the caller sees must be the same
  // in each.
  const struct {
    const char* label;
    std::map<std::string, int> unsupported;
  } systems[] = {
      {"unnamed files", {}},
      {"unnamed files that cannot be named", {{"linkOpen", ENOENT}}},
      {"no unnamed files", {{"O_TMPFILE", EOPNOTSUPP}}},
      {"no unnamed files, no renameat2", {{"O_TMPFILE", EOPNOTSUPP}, {"renameat2", EINVAL}}},
  };
  for (const auto& system : systems) {
    SCOPED_TRACE(system.label);
    fake::reset();
    fs::remove_all(dir);
    fs::create_directory(dir);
    fake::unsupported = system.unsupported;
    EXPECT_EQ(createVdirFile(fake::calls, dir, "a.vcf", "mine"), VdirOutcome::done);
    EXPECT_EQ(ReadText(dir / "a.vcf"), "mine");
    // The name is taken from the start here, whereas for b.vcf below it is taken only at the
    // moment the new file is given it. A check made beforehand would catch the first and miss the
    // second.
    EXPECT_EQ(createVdirFile(fake::calls, dir, "a.vcf", "again"), VdirOutcome::changed);
    EXPECT_EQ(ReadText(dir / "a.vcf"), "mine");
    ChangeBeforeMoveOf(dir / "b.vcf", [&] { WriteText(dir / "b.vcf", "phone"); });
    EXPECT_EQ(createVdirFile(fake::calls, dir, "b.vcf", "mine"), VdirOutcome::changed);
    EXPECT_EQ(ReadText(dir / "b.vcf"), "phone");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"a.vcf", "b.vcf"}));
    FileStamp made;
    EXPECT_EQ(createVdirFile(fake::calls, dir, "c.vcf", "mine", &made), VdirOutcome::done);
    // Of the file made: as it stands under its name once named, its time of change and all; a
    // temporary's rename moves that time on.
    const FileStamp now = StampOf(dir / "c.vcf");
    EXPECT_EQ(made.inode, now.inode);
    EXPECT_EQ(made.modifiedNanoseconds, now.modifiedNanoseconds);
    // Where a temporary may have been renamed, only the inode and the time of modification are
    // compared, which a rename leaves as they are. Made without a name, the file must match in the
    // whole stamp, or the next look at the folder would take it for changed.
    if (system.unsupported.empty()) {
      EXPECT_EQ(made, now);
    }
  }
}

// One write of the folder, as a failure sweep runs it: the folder holds a.vcf ("old") when it
// starts.
struct Operation {
  const char* label;
  // Each operation is handed the stamp and the kept folder whether it uses them or not, so that
  // the sweep can run all of them alike.
  std::function<VdirOutcome(const fs::path& dir, const FileStamp& read, const fs::path& keep)> run;
  // The entry it is done with, and what it is then (Describe).
  const char* name;
  const char* whenDone;
  bool oldGoes;  // without a kept folder, done removes the old file for good
};

TEST_F(VdirTest, EveryFailingCallGivesAFileErrorOrASoundOutcomeAndLosesNothing) {
  // The entry named is the one the operation works on. `oldGoes` is true only for the replacement
  // and the removal without a kept folder, the two that may end with the old text gone.
  const Operation operations[] = {
      {"replace, kept",
       [](auto& d, auto& r, auto& k) { return replaceVdirFile(fake::calls, d, "a.vcf", "new", r, &k); },
       "a.vcf", "new", false},
      {"replace",
       [](auto& d, auto& r, auto&) { return replaceVdirFile(fake::calls, d, "a.vcf", "new", r, nullptr); },
       "a.vcf", "new", true},
      {"remove, kept",
       [](auto& d, auto& r, auto& k) { return removeVdirFile(fake::calls, d, "a.vcf", r, &k); }, "a.vcf",
       "absent", false},
      {"remove", [](auto& d, auto& r, auto&) { return removeVdirFile(fake::calls, d, "a.vcf", r, nullptr); },
       "a.vcf", "absent", true},
      {"create", [](auto& d, auto&, auto&) { return createVdirFile(fake::calls, d, "b.vcf", "new"); },
       "b.vcf", "new", false},
      {"read",
       [](auto& d, auto&, auto&) {
         EXPECT_EQ(readVdir(fake::calls, d).size(), 1u);
         return VdirOutcome::done;
       },
       "a.vcf", "old", false},
  };
  for (const Operation& operation : operations) {
    for (const bool noExchange : {false, true}) {
      // The number of calls is not known before the operation has run once, so 0 means not yet
      // counted.
      int calls = 0;
      // The first pass must run while `calls` is still 0, hence the n == 1. That run counts the
      // calls, and the count then becomes the limit: with 12 calls made, n goes on to 12.
      for (int n = 1; n == 1 || n <= calls; ++n) {
        for (const bool fromThere : {false, true}) {
          SCOPED_TRACE(std::string(operation.label) + (noExchange ? ", no renameat2" : "") + ", call " +
                       std::to_string(n) + (fromThere ? " on" : ""));
          fake::reset();
          fs::remove_all(dir);
          fs::create_directory(dir);
          WriteText(dir / "a.vcf", "old");
          const FileStamp read = StampOf(dir / "a.vcf");
          const fs::path keep = kept();
          if (noExchange) fake::unsupported = {{"renameat2", EINVAL}};
          // Nothing fails in the counting run. After it the nth call fails, either alone or with
          // all that follow it; the second way also breaks the calls an operation needs to undo
          // what it began.
          if (calls > 0) fake::failCall(n, fromThere);
          bool failed = false;
          try {
            // Nobody else changes the folder here: whatever fails, the outcome is never `changed`.
            EXPECT_EQ(operation.run(dir, read, keep), VdirOutcome::done);
            if (calls == 0) calls = fake::callsMade;
            EXPECT_EQ(Describe(dir / operation.name), operation.whenDone);
          } catch (const FileError& error) {
            failed = true;
            // Neither part of the error may speak of a temporary, a name the user has never seen,
            // and the detail must begin with the path of the folder.
            EXPECT_EQ(std::string(error.what()).find(".tmp"), std::string::npos);
            EXPECT_EQ(error.detail().find(".tmp"), std::string::npos) << error.detail();
            EXPECT_TRUE(error.detail().starts_with(dir.string())) << error.detail();
          }
          // The failure is switched off before the folder is looked at, so that the checks below
          // see what the operation left.
          fake::reset();
          // The old text may be gone only if the operation finished and was one that removes it
          // for good. After a failure it has to be somewhere in the folder, even if under another
          // name.
          if (failed || !operation.oldGoes) {
            EXPECT_TRUE(KeptSomewhere(dir, "old"));
          }
          const std::string left = Describe(dir / "a.vcf");
          // Under its own name the file is whole or not there: a text cut short or an empty file
          // would mean that it was written in place.
          EXPECT_TRUE(left == "old" || left == "new" || left == "absent") << left;
        }
      }
      // A count that stayed near zero would end the sweep after a few rounds with nothing tried,
      // and the test would pass without meaning anything.
      EXPECT_GT(calls, 3) << operation.label;
    }
  }
}

TEST_F(VdirTest, InterruptedCallsAreTriedAgain) {
  WriteText(dir / "a.vcf", "old");
  const fs::path keep = kept();
  fake::interrupt = true;
  EXPECT_EQ(readVdir(fake::calls, dir).at(0).content, "old");
  EXPECT_EQ(replaceVdirFile(fake::calls, dir, "a.vcf", "new", StampOf(dir / "a.vcf"), &keep),
            VdirOutcome::done);
  // The stamp is taken again because the replacement put another file under the name, and the
  // stamp of the old one would no longer fit.
  EXPECT_EQ(removeVdirFile(fake::calls, dir, "a.vcf", StampOf(dir / "a.vcf"), &keep), VdirOutcome::done);
  EXPECT_EQ(createVdirFile(fake::calls, dir, "b.vcf", "b"), VdirOutcome::done);
  // Shows that interruptions really happened. Without this the test would also pass with a fake
  // that interrupted nothing.
  EXPECT_GT(fake::interruptions, 5);
  fake::interrupt = false;
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{".telefiler-kept", "b.vcf"}));
  EXPECT_EQ(ReadText(keep / "a.vcf"), "old");
  // The removal keeps a second file named a.vcf in the same dated folder, so it gets a number,
  // placed before the ending so that it remains a .vcf.
  EXPECT_EQ(ReadText(keep / "a-2.vcf"), "new");
}

TEST_F(VdirTest, TheKeptFolderIsDatedPrivateAndNumbersATakenName) {
  const fs::path keep = keptFolder(fake::calls, dir, kNow);
  // The time is written with dashes where a clock has colons, and in UTC, as the Z says.
  EXPECT_EQ(keep, dir / ".telefiler-kept" / "2027-01-03T08-30-00Z");
  EXPECT_EQ(fs::status(keep).permissions(), fs::perms::owner_all);
  // Asking again for the same moment gives the folder that is already there, so the steps of one
  // sync share it.
  EXPECT_EQ(keptFolder(fake::calls, dir, kNow), keep);
  EXPECT_EQ(keepVdirText(fake::calls, keep, "x.vcf", "one"), "x.vcf");
  EXPECT_EQ(keepVdirText(fake::calls, keep, "x.vcf", "two"), "x-2.vcf");
  EXPECT_EQ(ReadText(keep / "x.vcf"), "one");
  EXPECT_EQ(ReadText(keep / "x-2.vcf"), "two");
  fs::remove_all(dir / ".telefiler-kept");
  // A link under the folder's name is refused even though it leads to a real folder; followed, it
  // would put the kept files outside the contacts.
  fs::create_symlink(top.path(), dir / ".telefiler-kept");
  EXPECT_THROW(keptFolder(fake::calls, dir, kNow), FileError);
}

TEST_F(VdirTest, PruningRemovesOnlyKeptFoldersOlderThanThirtyDays) {
  const fs::path root = dir / ".telefiler-kept";
  fs::create_directories(root);
  // The folders are all made on disk just now and only their names lie in the past, so the age
  // that counts is the one the name tells.
  const auto folderOf = [&](std::chrono::system_clock::duration age) {
    return keptFolder(realSystemCalls(), dir, kNow - age);
  };
  // Thirty days before kNow is 2026-12-04 at 08:30:00. One second more gives 08-29-59 and is
  // removed, while exactly thirty days is not yet older and stays.
  const fs::path old = folderOf(std::chrono::days{30} + 1s);
  WriteText(old / "a.vcf", "old");
  const fs::path recent = folderOf(std::chrono::days{30});
  WriteText(recent / "a.vcf", "recent");
  // None of these may be pruned: a name without a date, two plain files whose names only begin
  // with one, and a link with a fitting name. Following the link would empty a folder that lies
  // elsewhere.
  fs::create_directory(root / "notes");
  WriteText(root / "2020-01-01T00-00-00Z.txt", "");
  WriteText(root / "2020-01-01T00-00-00Z-file", "");
  fs::create_directory(top.path() / "elsewhere");
  WriteText(top.path() / "elsewhere" / "x", "x");
  fs::create_symlink(top.path() / "elsewhere", root / "2020-01-02T00-00-00Z");
  EXPECT_EQ(old.filename(), "2026-12-04T08-29-59Z");
  pruneKept(fake::calls, dir, kNow);
  EXPECT_EQ(FolderEntries(root),
            (std::vector<std::string>{"2020-01-01T00-00-00Z-file", "2020-01-01T00-00-00Z.txt",
                                      "2020-01-02T00-00-00Z", "2026-12-04T08-30-00Z", "notes"}));
  EXPECT_EQ(ReadText(top.path() / "elsewhere" / "x"), "x");
  // A pruning that breaks off leaves the dated folder where it was, so the next one finds it again
  // and finishes the work.
  fake::failOnce("unlink", EIO);
  fs::create_directory(root / "2020-01-03T00-00-00Z");
  WriteText(root / "2020-01-03T00-00-00Z" / "a.vcf", "");
  EXPECT_THROW(pruneKept(fake::calls, dir, kNow), FileError);
  pruneKept(fake::calls, dir, kNow);
  EXPECT_FALSE(fs::exists(root / "2020-01-03T00-00-00Z"));
  // Where nothing was ever kept there is nothing to prune, and that is no error.
  pruneKept(fake::calls, top.path() / "no kept folder", kNow);
}

TEST_F(VdirTest, StaleTemporariesAreKeptNotRemoved) {
  // With no temporary lying about, not even an empty kept folder is made.
  keepStaleTemporaries(fake::calls, dir, kNow);
  EXPECT_FALSE(fs::exists(dir / ".telefiler-kept"));
  // What an interrupted sync leaves behind may be the only copy of a text, so it is moved into the
  // dated folder under its own name instead of being deleted.
  WriteText(dir / ".telefiler-0123456789abcdef.tmp", "half");
  WriteText(dir / "a.vcf", "a");
  keepStaleTemporaries(fake::calls, dir, kNow);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{".telefiler-kept", "a.vcf"}));
  EXPECT_EQ(ReadText(dir / ".telefiler-kept" / "2027-01-03T08-30-00Z" / ".telefiler-0123456789abcdef.tmp"),
            "half");
}

}  // namespace
}  // namespace tf::testing
