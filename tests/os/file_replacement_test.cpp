// A file replaced whole: the new file beside the old one, the old one's mode and link kept, and
// nothing left but the old file when the replacement stops before its end; and a file read whole.

#include "os/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/file_error.h"
#include "os/file_input.h"
#include "support/card_files.h"
#include "support/fake_system_calls.h"
#include "support/temp_dir.h"

namespace tf::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// Writes the text into the new file and commits it.
void Replace(const fs::path& name, const std::string& text, const SystemCalls& calls = realSystemCalls()) {
  FileReplacement replacement = FileReplacement::begin(calls, name);
  const Transfer put = writeAt(calls, replacement.file().get(), text.data(), text.size(), 0);
  ASSERT_EQ(put.error, 0);
  replacement.commit();
}

TEST(FileReplacement, TheNameLeadsToTheNewTextWithTheOldModeAndLink) {
  TempDir dir;
  fs::create_directory(dir / "shared");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    mode_t mode;
    std::vector<std::string> entries;
  } cases[] = {
      {"a plain file",
       [&] {
         WriteBytes(dir / "out", Bytes("old"));
         ::chmod((dir / "out").c_str(), 0640);
       },
       0640,
       {"out", "shared"}},
      {"a new name", [] {}, 0666 & ~mask, {"out", "shared"}},
      {"a link to a file in another folder",
       [&] {
         WriteBytes(dir / "shared" / "real", Bytes("old"));
         ::chmod((dir / "shared" / "real").c_str(), 0604);
         fs::create_symlink("shared/real", dir / "out");
       },
       0604,
       {"out", "shared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "out");
    fs::remove(dir / "shared" / "real");
    c.setUp();
    const bool link = fs::is_symlink(dir / "out");
    Replace(dir / "out", "new text");
    EXPECT_EQ(ReadBytes(dir / "out"), Bytes("new text"));
    EXPECT_EQ(fs::is_symlink(dir / "out"), link);
    EXPECT_EQ(ModeOf(dir / "out"), c.mode);
    EXPECT_EQ(Entries(dir.path()), c.entries);
    EXPECT_EQ(Entries(dir / "shared"), link ? std::vector<std::string>{"real"} : std::vector<std::string>{});
  }
}

// Whichever call of a replacement fails, the old file keeps its bytes, the new file is gone and
// the error names what was being done.
TEST(FileReplacement, AnyFailingCallLeavesTheOldFileAndNothingBesideIt) {
  fake::Reset guard;
  TempDir dir;
  struct Case {
    const char* failing;
    int errorNumber;
    const char* message;
    const char* doing;
  } cases[] = {
      {"lstat", EIO, "Device I/O error", "following its link"},
      {"getrandom", EIO, "Device I/O error", "reading random bytes"},
      {"open", EACCES, "Permission denied", "creating"},
      {"stat", EIO, "Device I/O error", "checking"},
      {"fchown", EIO, "Device I/O error", "giving it out's owner"},
      {"fchmod", EPERM, "Permission denied", "giving it out's permissions"},
      {"pwrite", ENOSPC, "Disk full", "writing"},
      {"fsync", EIO, "Device I/O error", "saving to disk"},
      {"rename", EXDEV, "Rename across disks", "renaming to out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    WriteBytes(dir / "out", Bytes("old"));
    fake::reset();
    fake::interrupt = true;
    fake::chunk = 3;
    fake::failOnce(c.failing, c.errorNumber);
    try {
      FileReplacement replacement = FileReplacement::begin(fake::calls, dir / "out");
      const std::string text = "new text";
      const Transfer put = writeAt(fake::calls, replacement.file().get(), text.data(), text.size(), 0);
      if (put.error != 0) throwFileError(put.error, replacement.temporary(), "writing");
      replacement.commit();
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_NE(error.detail().find(c.doing), std::string::npos) << error.detail();
    }
    EXPECT_EQ(ReadBytes(dir / "out"), Bytes("old"));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out"});
  }
}

// Through interruptions and reads of a few bytes, a file comes back whole; a failing read names
// the file.
TEST(FileInput, ReadsAFileWholeThroughInterruptionsAndShortReads) {
  fake::Reset guard;
  TempDir dir;
  std::string text;
  for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
  WriteBytes(dir / "in", Bytes(text));
  fake::interrupt = true;
  fake::chunk = 1000;
  EXPECT_EQ(readWholeFile(dir / "in", fake::calls), text);
  EXPECT_TRUE(fake::seen.contains("read"));
  fake::reset();
  fake::failOnce("read", EIO, 1);
  try {
    readWholeFile(dir / "in", fake::calls);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "Device I/O error");
    EXPECT_EQ(error.detail(), "in: reading");
  }
}

// A bounded read gives the file up to its bound and nothing past it, however the reads fall; a
// name with no file is nothing, and a symbolic link is opened only when links are followed.
TEST(FileInput, ReadsUpToABoundAndOpensOnlyWhatIsThere) {
  fake::Reset guard;
  TempDir dir;
  const std::string text(70000, 'x');
  WriteBytes(dir / "in", Bytes(text));
  fs::create_symlink("in", dir / "link");
  fake::chunk = 1000;
  const struct {
    std::size_t most;
    bool whole;
  } bounds[] = {{70000, true}, {69999, false}, {65536, false}, {65535, false}, {1 << 20, true}};
  for (const auto& bound : bounds) {
    SCOPED_TRACE(bound.most);
    std::optional<FileInput> input =
        FileInput::openIfPresent(dir / "in", FileInput::Links::refuse, fake::calls);
    ASSERT_TRUE(input);
    const std::optional<std::string> read = input->readRest(bound.most);
    EXPECT_EQ(read.value_or("none"), bound.whole ? text : "none");
  }
  EXPECT_FALSE(FileInput::openIfPresent(dir / "none", FileInput::Links::refuse, fake::calls));
  EXPECT_EQ(FileInput::openIfPresent(dir / "link", FileInput::Links::follow, fake::calls)->readRest(), text);
  try {
    FileInput::openIfPresent(dir / "link", FileInput::Links::refuse, fake::calls);
    ADD_FAILURE() << "a link opened";
  } catch (const FileError& error) {
    EXPECT_EQ(error.detail(), "link: opening");
  }
}

}  // namespace
}  // namespace tf::testing
