// The folder of the sync: one vCard a file, as vdirsyncer's filesystem storage and khard keep it.
// Every file is written whole before it has its name: made with no name (O_TMPFILE), synced, then
// named; or, where the file system makes no such file, written under a temporary name that does
// not end in ".vcf" (vdirsyncer uploads every ".vcf" and passes over ".tmp"), synced and moved
// into place.
//
// Other programs (vdirsyncer above all) change the folder while a sync runs, so nothing here
// writes blind: every file is read with the stamp of what was read, and a file is replaced or
// removed only while it is still the one that was read; every other outcome is said, never
// overwritten. No open in the folder follows a symbolic link or waits on a FIFO. What the sync
// replaces or removes is first kept, whole, in a dated folder under DIR/.telefiler-kept.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/file_input.h"
#include "os/system_calls.h"
#include "sync/ident.h"

namespace tf {

// Which file a name led to and as it then was: a replaced file has another inode, an edited one
// another size or time of change.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t changedSeconds = 0;
  std::int32_t modifiedNanoseconds = 0;  // below a second, and so held in four bytes
  std::int32_t changedNanoseconds = 0;

  static FileStamp of(const struct stat& status);
  bool operator==(const FileStamp&) const = default;
};

// Why a ".vcf" entry of the folder could not be read as a card.
enum class VdirProblem : std::uint8_t {
  none,
  tooLarge,
  notPlain,    // a symbolic link, FIFO, folder, socket or device
  unreadable,  // `problemWords` say why ("Permission denied")
};

// What the sync took from a file's bytes, which it then let go: a folder of any size is not held.
// Why they give no card is the file's `problemWords`.
struct VdirDigest {
  std::uint64_t cardHash = 0;  // of the card they give
  Ident uid{};
  Ident card{};                // a to-do's: the contact's UID it names
  std::int32_t due = 0;        // a to-do's: the day of its DUE, YYYYMMDD; 0 for none
  std::int32_t completed = 0;  // and of its COMPLETED
  bool fits = false;           // they give a card
  bool group = false;          // a group vCard
  bool contentOnly = false;    // refused for what they hold
  bool todo = false;           // they are one to-do
  bool done = false;           // and it is done
};

// One entry of the folder, as it was read. A folder of many thousands is held as these while a
// sync is planned: its fields are laid out to leave no gaps.
struct VdirFile {
  Ident name;
  std::string content;  // empty unless `problem` is none, or when digested
  // Why it could not be read; for a file digested whose bytes give no card, why they give none.
  std::string problemWords{};
  FileStamp stamp{};       // of the file read; of nothing when it could not be opened
  std::uint64_t hash = 0;  // of its bytes, when read
  VdirProblem problem = VdirProblem::none;
  bool skipped = false;                // not read: its figures are those of the last sync
  std::uint32_t mode = 0;              // its permissions, when read
  std::optional<VdirDigest> digest{};  // its bytes let go, what they give kept
};

// What a careful write did: the folder as asked (`done`), or nothing, since the entry is no longer
// the file that was read (`changed`: replaced, edited, removed or, for a new file, the name
// taken) or is not a plain file at all (`notPlain`).
enum class VdirOutcome { done, changed, notPlain };

// A file larger than this is no card and is not read.
inline constexpr std::size_t kLargestVdirFile = std::size_t{16} << 20;

// A file the last sync left: its figures, and where to mark it found with them. With a mark, a
// file passed over is left out of what readVdir gives; without, it is given, `skipped`.
struct KnownFile {
  FileStamp* stamp = nullptr;  // null: no such file; with a mark, given its figures as found
  bool* unread = nullptr;      // the device may be numbered anew at each mount
  // The hash of its bytes at the last sync: a file read (its figures changed: copied, or fetched
  // again) that still holds them is marked and let go as well.
  std::optional<std::uint64_t> hash{};
};
using KnownFigures = std::function<KnownFile(std::string_view name)>;

// Every entry whose name ends in `extension` (".vcf", or ".ics" for the to-dos), by name: its content and
// stamp, or its problem. A file gone while listed is passed over; a folder that cannot be listed is a
// FileError. A file `known` gives the figures of as the last sync left it, and that still has them, is not
// read.
// `temporaries`, when given, gets the names of the temporary files of a sync found there;
// `digest`, when given, takes what it needs from each file read and lets its bytes go, or takes
// the file whole (false: it is not given);
// `countFirst`: most of the files are to be read (no state knows them), so the folder is counted
// first and room made for them all at once.
std::vector<VdirFile> readVdir(const SystemCalls& calls, const std::filesystem::path& directory,
                               const KnownFigures& known = {},
                               const std::function<void(std::size_t)>& onEach = {},
                               std::string_view extension = ".vcf",
                               std::vector<std::string>* temporaries = nullptr,
                               const std::function<bool(VdirFile&)>& digest = {}, bool countFirst = false);

// The plain file `name` of the folder, open for reading; nothing when there is none. Anything else
// of that name (a link, a FIFO, ...) is a FileError, as is any failure but absence.
std::optional<FileInput> openVdirEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                                       const std::string& name);

// Whether the folder exists; anything of its name that is no folder is a FileError.
bool statVdir(const SystemCalls& calls, const std::filesystem::path& directory);

// Puts `content` under `name` while the file there is still `expected`. The file it replaces goes
// into `keepDir` under its own name, or is removed when `keepDir` is null. `made`, when given,
// gets the new file's figures as written (its time of change moves with the rename).
VdirOutcome replaceVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                            const std::string& name, std::string_view content, const FileStamp& expected,
                            const std::filesystem::path* keepDir, FileStamp* made = nullptr);

// Puts `content` under `name`, which must be free: a taken name is `changed`.
VdirOutcome createVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, std::string_view content, FileStamp* made = nullptr);

// A new version of one of the folder's files, written beside it but not yet in place (a temporary
// file whose name does not end in ".vcf"); removed when it goes unplaced. Writing every draft
// first and making them durable at once saves a sync of each file.
struct VdirDraft {
  explicit VdirDraft(const SystemCalls& systemCalls) : calls(&systemCalls) {}
  VdirDraft(VdirDraft&& other) noexcept
      : calls(other.calls),
        early(other.early),
        temporary(std::exchange(other.temporary, {})),
        unnamed(std::exchange(other.unnamed, -1)),
        made(other.made),
        placed(other.placed) {}
  VdirDraft& operator=(VdirDraft&&) = delete;
  ~VdirDraft();

  const SystemCalls* calls;
  VdirOutcome early = VdirOutcome::done;  // not drafted: the file was no longer the one read
  std::filesystem::path temporary;
  // A new file made with no name at all (O_TMPFILE), open until it is given its own: nothing of
  // it is ever seen in the folder, and an interrupted sync leaves nothing behind.
  int unnamed = -1;
  FileStamp made;       // the new file's figures as written; once placed, as it then is
  bool placed = false;  // `made` is of the file as it stands under its name
};

// The two halves of replaceVdirFile and createVdirFile: a draft written (synced to disk when
// `durable`), then put in place. Drafts written without `durable` must be made durable before
// they are put in place.
// `foundWith`: the caller has just read the file, found as `expected`, with these permissions; it
// is not looked at again (the placing still checks the file it displaces).
VdirDraft draftReplacement(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, std::string_view content, const FileStamp& expected,
                           const std::filesystem::path* keepDir, bool durable,
                           std::optional<mode_t> foundWith = std::nullopt);
VdirOutcome placeReplacement(const SystemCalls& calls, const std::filesystem::path& directory,
                             const std::string& name, VdirDraft& draft, const FileStamp& expected,
                             const std::filesystem::path* keepDir);
VdirDraft draftNewFile(const SystemCalls& calls, const std::filesystem::path& directory,
                       const std::string& name, std::string_view content, bool durable);
VdirOutcome placeNewFile(const SystemCalls& calls, const std::filesystem::path& directory,
                         const std::string& name, VdirDraft& draft);

// Makes every file written in the folder's file system durable at once (syncfs).
void makeDraftsDurable(const SystemCalls& calls, const std::filesystem::path& directory);

// Whether two sets of figures tell the same file, unchanged: the same inode, size, and times of
// modification and of change. (The device may be numbered anew at each mount.)
bool sameFigures(const FileStamp& a, const FileStamp& b);

// The figures of a name of the folder, not following a link; nothing when it is gone.
std::optional<FileStamp> vdirEntryFigures(const SystemCalls& calls, const std::filesystem::path& directory,
                                          const std::string& name);

// Reads one file of the folder again, whole: for a file passed over as unchanged whose bytes are
// needed after all; nothing when it has gone.
using Reread = std::function<std::optional<VdirFile>(const std::string& name)>;

// One ".vcf" entry read as readVdir reads it; nothing when it is gone.
std::optional<VdirFile> readVdirEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                                      const std::string& name);

// Removes `name` while it is still `expected`, into `keepDir` when it is given; a file already gone
// is `done`.
VdirOutcome removeVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, const FileStamp& expected,
                           const std::filesystem::path* keepDir);

// The folder of what the sync that began at `now` keeps: DIR/.telefiler-kept/<UTC date and time>,
// made (mode 0700) when missing.
std::filesystem::path keptFolder(const SystemCalls& calls, const std::filesystem::path& directory,
                                 std::chrono::system_clock::time_point now);

// Stores `content` in the kept folder under `name`, or, when that is taken, under the name with a
// number before its extension ("x-2.vcf"); gives the name used.
std::string keepVdirText(const SystemCalls& calls, const std::filesystem::path& keptFolder,
                         const std::string& name, std::string_view content);

// Removes the kept folders more than 30 days older than `now`, by the time in their names; other
// entries are left alone.
void pruneKept(const SystemCalls& calls, const std::filesystem::path& directory,
               std::chrono::system_clock::time_point now);

// Moves the temporary files an interrupted sync left behind into the kept folder of `now` (made
// only when there is one), since one may hold a file that was being replaced.
// `found`: the temporaries a listing of the folder by this sync found, rather than listing it again.
void keepStaleTemporaries(const SystemCalls& calls, const std::filesystem::path& directory,
                          std::chrono::system_clock::time_point now,
                          const std::vector<std::string>* found = nullptr);

// Makes the folder's entries durable.
void syncVdir(const SystemCalls& calls, const std::filesystem::path& directory);

// Makes the folder, and the folders it is in, when missing; one of its name that is no folder is a
// FileError.
void makeVdir(const SystemCalls& calls, const std::filesystem::path& directory);

// Puts the sync's own `name` (its state) in the folder whole: a new file, synced, renamed over the
// name, whatever entry it is (a link is replaced, never followed).
void writeVdirState(const SystemCalls& calls, const std::filesystem::path& directory, const std::string& name,
                    std::string_view content);
// The same for a state of any size, written a piece at a time: `produce` gives each piece to the
// function it is called with.
void writeVdirState(const SystemCalls& calls, const std::filesystem::path& directory, const std::string& name,
                    const std::function<void(const std::function<void(std::string_view)>&)>& produce);

// Readies the folder's writes for one sync, before it starts any thread: the random bytes drawn
// before are forgotten (each sync draws its own from the kernel), and the umask is read.
void startVdirSync();

// A new random (version 4) UUID, from the kernel's random source.
std::string newUuid(const SystemCalls& calls);

}  // namespace tf
