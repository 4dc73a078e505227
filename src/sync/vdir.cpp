#include "sync/vdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "cards/card_file.h"
#include "cards/record_file.h"
#include "os/file_error.h"
#include "os/file_replacement.h"
#include "sync/sync_state.h"

namespace tf {

namespace {

constexpr std::string_view kTemporaryPrefix = ".telefiler-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr const char* kKeptFolderName = ".telefiler-kept";
constexpr std::time_t kKeptSeconds = std::time_t{30} * 24 * 60 * 60;
// Never through a link, never waiting for a writer on a FIFO, never inherited by a child.
constexpr int kEntryFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
// Created only where no entry of the name exists, never through a link.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// A numbered name is given up on when this many are taken.
constexpr int kMostNumberedNames = 1000;
constexpr const char* kNotPlain = "not a plain file";

std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[k]);
    out += hex;
  }
  return out;
}

// Throws the FileError of `path` as the user named it (the folder and the file's name in it).
[[noreturn]] void fail(int errorNumber, const std::filesystem::path& path, const std::string& doing) {
  throw FileError(fileErrorMessage(errorNumber), path.string() + ": " + doing);
}

[[noreturn]] void failNotPlain(const std::filesystem::path& path, const std::string& doing) {
  throw FileError(kNotPlain, path.string() + ": " + doing);
}

int linkStatusOf(const SystemCalls& calls, const std::filesystem::path& path, struct stat& status) {
  return retryInterrupted([&] { return calls.lstat(path.c_str(), &status); });
}

// Whether two stamps are of the same file unchanged, when one was taken after the file was moved
// or linked: either changes the time of the inode's change, and nothing else.
bool sameFileMoved(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// Errors of this process rather than of a file: they stop the reading of the folder.
bool isProcessLimit(int errorNumber) {
  return errorNumber == EMFILE || errorNumber == ENFILE || errorNumber == ENOMEM;
}

// What a file system without renameat2's flags answers.
bool lacksRenameFlags(int errorNumber) { return errorNumber == EINVAL || errorNumber == ENOSYS; }

// What a file system without hard links answers.
bool lacksLinks(int errorNumber) {
  return errorNumber == EPERM || errorNumber == EOPNOTSUPP || errorNumber == EMLINK;
}

struct FolderCloser {
  const SystemCalls* calls;
  void operator()(DIR* folder) const { calls->closedir(folder); }
};

// Each name in a folder but "." and "..", in the folder's own order; false when there is no folder.
bool forEachEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                  const std::function<void(std::string_view)>& each) {
  DIR* opened = nullptr;
  do opened = calls.opendir(directory.c_str());
  while (opened == nullptr && errno == EINTR);
  if (opened == nullptr && errno == ENOENT) return false;
  if (opened == nullptr) fail(errno, directory, "listing the folder");
  const std::unique_ptr<DIR, FolderCloser> folder(opened, FolderCloser{&calls});
  while (true) {
    errno = 0;
    const dirent* entry = calls.readdir(folder.get());
    if (entry == nullptr && errno != 0) fail(errno, directory, "listing the folder");
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  return true;
}

// The names in a folder but "." and "..", sorted; nothing when there is no folder.
std::optional<std::vector<std::string>> entriesIfPresent(const SystemCalls& calls,
                                                         const std::filesystem::path& directory) {
  std::vector<std::string> names;
  if (!forEachEntry(calls, directory, [&](std::string_view name) { names.emplace_back(name); }))
    return std::nullopt;
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> entriesOf(const SystemCalls& calls, const std::filesystem::path& directory) {
  std::optional<std::vector<std::string>> names = entriesIfPresent(calls, directory);
  if (!names) fail(ENOENT, directory, "listing the folder");
  return std::move(*names);
}

bool isTemporary(std::string_view name) {
  return name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix) &&
         name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size();
}

// Random bytes from the kernel, drawn a few thousand at a time: a sync of many files needs some for
// every file it writes. The pool is of one set of system calls, and is drawn afresh for each sync.
struct RandomPool {
  const SystemCalls* calls = nullptr;
  std::array<std::uint8_t, 4096> bytes{};
  std::size_t used = 4096;
};

RandomPool& randomPool() {
  static RandomPool pool;
  return pool;
}

Transfer pooledRandom(const SystemCalls& calls, std::uint8_t* buffer, std::size_t count) {
  RandomPool& pool = randomPool();
  if (pool.calls != &calls || pool.used + count > pool.bytes.size()) {
    pool.calls = nullptr;
    const Transfer got = readRandom(calls, pool.bytes.data(), pool.bytes.size());
    if (got.error != 0) return got;
    pool.calls = &calls;
    pool.used = 0;
  }
  std::memcpy(buffer, pool.bytes.data() + pool.used, count);
  std::memset(pool.bytes.data() + pool.used, 0, count);  // given out once only
  pool.used += count;
  return {count, 0};
}

// A temporary name nobody else uses; a failure is the FileError of `shown`, the file it is for.
std::string newTemporaryName(const SystemCalls& calls, const std::filesystem::path& shown) {
  std::array<std::uint8_t, 8> random{};
  const Transfer got = pooledRandom(calls, random.data(), random.size());
  if (got.error != 0) fail(got.error, shown, "making a temporary name");
  return std::string(kTemporaryPrefix) + hexOf(random.data(), random.size()) + std::string(kTemporarySuffix);
}

// `name` with the number `n` before its extension ("x-2.vcf"); the name itself for 1.
std::string numberedName(const std::string& name, int n) {
  if (n == 1) return name;
  const std::filesystem::path plain(name);
  return plain.stem().string() + "-" + std::to_string(n) + plain.extension().string();
}

// A file of our own that is removed when it goes, unless it has been put in place.
class Temporary {
 public:
  Temporary(const SystemCalls& calls, std::filesystem::path path) : calls_(&calls), path_(std::move(path)) {}
  Temporary(Temporary&& other) noexcept : calls_(other.calls_), path_(std::exchange(other.path_, {})) {}
  Temporary& operator=(Temporary&&) = delete;
  ~Temporary() {
    if (!path_.empty()) retryInterrupted([&] { return calls_->unlink(path_.c_str()); });
  }
  const std::filesystem::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  const SystemCalls* calls_;
  std::filesystem::path path_;
};

// Writes `content` to a new temporary file in `folder`, synced, with `mode` when given; failures
// are the FileError of `shown`, the file it is for.
Temporary writeTemporary(const SystemCalls& calls, const std::filesystem::path& folder,
                         const std::filesystem::path& shown, std::string_view content,
                         std::optional<mode_t> mode, FileStamp* made = nullptr, bool durable = true) {
  Descriptor fd;
  std::filesystem::path path;
  for (int attempt = 0; attempt < kMostNumberedNames && !fd.isOpen(); ++attempt) {
    path = folder / newTemporaryName(calls, shown);
    fd = openRetrying(calls, path, kNewFileFlags, mode ? *mode : 0666);
    if (!fd.isOpen() && errno != EEXIST) fail(errno, shown, "writing");
  }
  if (!fd.isOpen()) fail(EEXIST, shown, "writing");
  Temporary temporary(calls, path);
  // Made with the mode asked, less the umask: set whole when the figures show the umask took some
  // of it (or when there are no figures to show it).
  const auto setMode = [&] {
    if (retryInterrupted([&] { return calls.fchmod(fd.get(), *mode); }) < 0) fail(errno, shown, "writing");
  };
  if (mode && made == nullptr) setMode();
  const Transfer put = writeAt(calls, fd.get(), content.data(), content.size(), 0);
  if (put.error != 0) fail(put.error, shown, "writing");
  struct stat written {};
  const auto look = [&] {
    if (retryInterrupted([&] { return calls.fstat(fd.get(), &written); }) < 0) fail(errno, shown, "writing");
  };
  if (made != nullptr) look();
  if (mode && made != nullptr && (written.st_mode & 07777) != *mode) {
    setMode();
    look();
  }
  if (durable && retryInterrupted([&] { return calls.fsync(fd.get()); }) < 0)
    fail(errno, shown, "saving to disk");
  if (made != nullptr) *made = FileStamp::of(written);
  return temporary;
}

int exchange(const SystemCalls& calls, const std::filesystem::path& a, const std::filesystem::path& b) {
  return retryInterrupted([&] { return calls.renameat2(a.c_str(), b.c_str(), RENAME_EXCHANGE); });
}

// Moves `from` to `to` in one step unless `to` exists (-1 and EEXIST then): renameat2's
// RENAME_NOREPLACE, else a second name and the first removed, else a check just before a rename.
int moveNoReplace(const SystemCalls& calls, const std::filesystem::path& from,
                  const std::filesystem::path& to) {
  if (retryInterrupted([&] { return calls.renameat2(from.c_str(), to.c_str(), RENAME_NOREPLACE); }) == 0)
    return 0;
  if (!lacksRenameFlags(errno)) return -1;
  if (retryInterrupted([&] { return calls.link(from.c_str(), to.c_str()); }) == 0)
    return retryInterrupted([&] { return calls.unlink(from.c_str()); });
  if (!lacksLinks(errno)) return -1;
  struct stat status {};
  if (linkStatusOf(calls, to, status) == 0) errno = EEXIST;
  if (errno != ENOENT) return -1;
  return retryInterrupted([&] { return calls.rename(from.c_str(), to.c_str()); });
}

// Moves `from` into the kept folder under `name`, numbered when taken; the error number, or 0
// with `kept` set.
int moveIntoKept(const SystemCalls& calls, const std::filesystem::path& from,
                 const std::filesystem::path& keepDir, const std::string& name, std::filesystem::path& kept) {
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    kept = keepDir / numberedName(name, n);
    if (moveNoReplace(calls, from, kept) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

FileStamp FileStamp::of(const struct stat& status) {
  return {.device = static_cast<std::uint64_t>(status.st_dev),
          .inode = static_cast<std::uint64_t>(status.st_ino),
          .size = static_cast<std::int64_t>(status.st_size),
          .modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
          .changedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec),
          .modifiedNanoseconds = static_cast<std::int32_t>(status.st_mtim.tv_nsec),
          .changedNanoseconds = static_cast<std::int32_t>(status.st_ctim.tv_nsec)};
}

namespace {

VdirFile withProblem(VdirFile file, VdirProblem problem, std::string words) {
  file.problem = problem;
  file.problemWords = std::move(words);
  file.content.clear();
  return file;
}

// One ".vcf" entry as it is read; nothing when it went while the folder was read.
std::optional<VdirFile> readEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                                  const std::string& name) {
  const std::filesystem::path path = directory / name;
  VdirFile file;
  file.name = name;
  Descriptor fd = openRetrying(calls, path, kEntryFlags, 0);
  if (!fd.isOpen() && errno == ENOENT) return std::nullopt;
  if (!fd.isOpen() && errno == ELOOP) return withProblem(file, VdirProblem::notPlain, kNotPlain);
  if (!fd.isOpen() && isProcessLimit(errno)) fail(errno, path, "opening");
  if (!fd.isOpen()) return withProblem(file, VdirProblem::unreadable, fileErrorMessage(errno));
  struct stat status {};
  if (retryInterrupted([&] { return calls.fstat(fd.get(), &status); }) < 0)
    return withProblem(file, VdirProblem::unreadable, fileErrorMessage(errno));
  file.stamp = FileStamp::of(status);
  file.mode = status.st_mode & 07777;
  if (!S_ISREG(status.st_mode)) return withProblem(file, VdirProblem::notPlain, kNotPlain);
  if (static_cast<std::uint64_t>(status.st_size) > kLargestVdirFile)
    return withProblem(file, VdirProblem::tooLarge, "larger than 16 MiB");
  // One read of the size the file was found at ends it as found (a later change is told by its
  // figures); a file that grew on is read on to its end.
  const auto size = static_cast<std::size_t>(status.st_size);
  file.content.resize(size + 1);
  const ssize_t got = retryInterrupted([&] { return calls.read(fd.get(), file.content.data(), size + 1); });
  if (got < 0) {
    file.content.clear();
    return withProblem(file, VdirProblem::unreadable, fileErrorMessage(errno));
  }
  file.content.resize(static_cast<std::size_t>(got));
  if (static_cast<std::size_t>(got) == size) return file;
  try {
    std::optional<std::string> rest =
        FileInput::adopt(std::move(fd), path).readRest(kLargestVdirFile - file.content.size());
    if (!rest) return withProblem(file, VdirProblem::tooLarge, "larger than 16 MiB");
    file.content += *rest;
    file.content.shrink_to_fit();  // a piece read whole is far larger than a contact's file
  } catch (const FileError& error) {
    return withProblem(file, VdirProblem::unreadable, error.what());
  }
  return file;
}

}  // namespace

bool sameFigures(const FileStamp& a, const FileStamp& b) {
  return a.inode == b.inode && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedSeconds == b.changedSeconds &&
         a.changedNanoseconds == b.changedNanoseconds;
}

std::optional<FileStamp> vdirEntryFigures(const SystemCalls& calls, const std::filesystem::path& directory,
                                          const std::string& name) {
  struct stat status {};
  if (linkStatusOf(calls, directory / name, status) == 0) return FileStamp::of(status);
  if (errno == ENOENT) return std::nullopt;
  fail(errno, directory / name, "checking");
}

std::optional<VdirFile> readVdirEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                                      const std::string& name) {
  std::optional<VdirFile> file = readEntry(calls, directory, name);
  if (file) file->hash = contentHash(file->content);
  return file;
}

std::vector<VdirFile> readVdir(const SystemCalls& calls, const std::filesystem::path& directory,
                               const KnownFigures& known, const std::function<void(std::size_t)>& onEach,
                               std::string_view extension, std::vector<std::string>* temporaries,
                               const std::function<bool(VdirFile&)>& digest, bool countFirst) {
  std::vector<VdirFile> files;
  if (countFirst) {
    std::size_t count = 0;
    forEachEntry(calls, directory,
                 [&](std::string_view name) { count += name.ends_with(extension) ? 1 : 0; });
    files.reserve(count + count / 64);
  }
  std::string path = directory.string() + '/';
  const std::size_t stem = path.size();
  std::size_t seen = 0;
  // In the folder's own order, as `find` goes; the files read are then sorted by name.
  const bool there = forEachEntry(calls, directory, [&](std::string_view name) {
    if (temporaries && isTemporary(name)) temporaries->emplace_back(name);
    if (!name.ends_with(extension)) return;
    if (onEach) onEach(seen++);
    const KnownFile last = known ? known(name) : KnownFile{};
    if (last.stamp && last.stamp->inode != 0) {
      struct stat status {};
      path.resize(stem);
      path += name;
      if (retryInterrupted([&] { return calls.lstat(path.c_str(), &status); }) == 0 &&
          S_ISREG(status.st_mode) && sameFigures(FileStamp::of(status), *last.stamp)) {
        if (last.unread) {
          *last.stamp = FileStamp::of(status);
          *last.unread = true;
          return;
        }
        VdirFile file;
        file.name = std::string(name);
        file.stamp = FileStamp::of(status);
        file.skipped = true;
        files.push_back(std::move(file));
        return;
      }
    }
    std::optional<VdirFile> file = readEntry(calls, directory, std::string(name));
    if (!file) return;
    file->hash = contentHash(file->content);
    if (last.unread && last.hash && file->problem == VdirProblem::none && file->hash == *last.hash) {
      *last.stamp = file->stamp;
      *last.unread = true;
      return;
    }
    if (digest && file->problem == VdirProblem::none && !digest(*file)) return;
    files.push_back(std::move(*file));
  });
  if (!there) fail(ENOENT, directory, "listing the folder");
  std::sort(files.begin(), files.end(), [](const VdirFile& a, const VdirFile& b) { return a.name < b.name; });
  return files;
}

std::optional<FileInput> openVdirEntry(const SystemCalls& calls, const std::filesystem::path& directory,
                                       const std::string& name) {
  const std::filesystem::path path = directory / name;
  Descriptor fd = openRetrying(calls, path, kEntryFlags, 0);
  if (!fd.isOpen() && errno == ENOENT) return std::nullopt;
  if (!fd.isOpen() && errno == ELOOP) failNotPlain(path, "opening");
  if (!fd.isOpen()) fail(errno, path, "opening");
  struct stat status {};
  if (retryInterrupted([&] { return calls.fstat(fd.get(), &status); }) < 0) fail(errno, path, "opening");
  if (!S_ISREG(status.st_mode)) failNotPlain(path, "opening");
  return FileInput::adopt(std::move(fd), path);
}

bool statVdir(const SystemCalls& calls, const std::filesystem::path& directory) {
  struct stat status {};
  if (retryInterrupted([&] { return calls.stat(directory.c_str(), &status); }) < 0) {
    if (errno == ENOENT) return false;
    fail(errno, directory, "checking the folder");
  }
  if (!S_ISDIR(status.st_mode)) throw FileError("not a folder", directory.string() + ": checking the folder");
  return true;
}

namespace {

// How an entry stands against the file that was read: `done` when it is still that file. `moved`
// when the entry has been moved or linked since, which changes only its time of change.
VdirOutcome standing(const struct stat& status, const FileStamp& expected, bool moved) {
  if (!S_ISREG(status.st_mode)) return VdirOutcome::notPlain;
  const FileStamp now = FileStamp::of(status);
  return (moved ? sameFileMoved(now, expected) : now == expected) ? VdirOutcome::done : VdirOutcome::changed;
}

// How the entry at `path` stands before anything is done to it; `whenGone` when there is none.
VdirOutcome standingNow(const SystemCalls& calls, const std::filesystem::path& path,
                        const FileStamp& expected, VdirOutcome whenGone, struct stat& status) {
  if (linkStatusOf(calls, path, status) == 0) return standing(status, expected, false);
  if (errno == ENOENT) return whenGone;
  fail(errno, path, "checking");
}

// Copies the plain file at `from` into the kept folder; false when there is none there any more.
bool keepCopy(const SystemCalls& calls, const std::filesystem::path& from,
              const std::filesystem::path& keepDir, const std::string& name, std::filesystem::path& kept) {
  Descriptor fd = openRetrying(calls, from, kEntryFlags, 0);
  if (!fd.isOpen() && (errno == ENOENT || errno == ELOOP)) return false;
  if (!fd.isOpen()) fail(errno, from, "keeping its old version");
  struct stat status {};
  if (retryInterrupted([&] { return calls.fstat(fd.get(), &status); }) < 0)
    fail(errno, from, "keeping its old version");
  if (!S_ISREG(status.st_mode)) return false;
  const std::string content = FileInput::adopt(std::move(fd), from).readRest();
  kept = keepDir / keepVdirText(calls, keepDir, name, content);
  return true;
}

// Keeps the file at `from` in the kept folder under a second name, or as a copy where the file
// system has no links; false when there is no file there any more.
bool keepByLink(const SystemCalls& calls, const std::filesystem::path& from,
                const std::filesystem::path& keepDir, const std::string& name, std::filesystem::path& kept) {
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    kept = keepDir / numberedName(name, n);
    if (retryInterrupted([&] { return calls.link(from.c_str(), kept.c_str()); }) == 0) return true;
    if (errno == ENOENT) return false;
    if (lacksLinks(errno)) return keepCopy(calls, from, keepDir, name, kept);
    if (errno != EEXIST) fail(errno, from, "keeping its old version");
  }
  fail(EEXIST, from, "keeping its old version");
}

// Replaces the file where renameat2 cannot exchange: the old file kept by a second name first, then
// checked once more just before the rename.
VdirOutcome replaceByRename(const SystemCalls& calls, const std::filesystem::path& target,
                            Temporary& temporary, const FileStamp& expected,
                            const std::filesystem::path* keepDir, const std::string& name) {
  std::filesystem::path kept;
  const bool keeping = keepDir != nullptr && keepByLink(calls, target, *keepDir, name, kept);
  struct stat status {};
  VdirOutcome outcome = VdirOutcome::changed;
  if (linkStatusOf(calls, target, status) == 0)
    outcome = standing(status, expected, true);
  else if (errno != ENOENT)
    fail(errno, target, "checking");
  if (outcome == VdirOutcome::done &&
      retryInterrupted([&] { return calls.rename(temporary.path().c_str(), target.c_str()); }) < 0)
    fail(errno, target, "replacing");
  if (outcome == VdirOutcome::done)
    temporary.release();
  else if (keeping)
    retryInterrupted([&] { return calls.unlink(kept.c_str()); });
  return outcome;
}

// After the exchange the file that was at `target` is at `displaced`: kept (or removed) when it
// is the file that was read, else traded back, the new version then removed.
VdirOutcome settleExchange(const SystemCalls& calls, const std::filesystem::path& target,
                           const std::filesystem::path& displaced, const FileStamp& expected,
                           const std::filesystem::path* keepDir, const std::string& name) {
  struct stat status {};
  const bool looked = linkStatusOf(calls, displaced, status) == 0;
  const int lookError = errno;
  const VdirOutcome outcome = looked ? standing(status, expected, true) : VdirOutcome::changed;
  if (outcome != VdirOutcome::done) {
    if (exchange(calls, displaced, target) < 0) fail(errno, target, "putting back the file found there");
    const Temporary ours(calls, displaced);
    if (!looked) fail(lookError, target, "checking");
    return outcome;
  }
  std::filesystem::path kept;
  if (keepDir != nullptr && moveIntoKept(calls, displaced, *keepDir, name, kept) != 0)
    fail(errno, target, "keeping its old version");
  if (keepDir == nullptr && retryInterrupted([&] { return calls.unlink(displaced.c_str()); }) < 0)
    fail(errno, target, "removing its old version");
  return VdirOutcome::done;
}

// After the removal moved the file at `target` to `moved`: kept (or removed) when it is the file
// that was read, else put back where nothing has taken its name meanwhile.
VdirOutcome settleRemoval(const SystemCalls& calls, const std::filesystem::path& target,
                          const std::filesystem::path& moved, const FileStamp& expected,
                          const std::filesystem::path* keepDir, const std::string& name) {
  struct stat status {};
  const bool looked = linkStatusOf(calls, moved, status) == 0;
  const int lookError = errno;
  const VdirOutcome outcome = looked ? standing(status, expected, true) : VdirOutcome::changed;
  std::filesystem::path kept;
  if (outcome == VdirOutcome::done) {
    if (keepDir != nullptr && moveIntoKept(calls, moved, *keepDir, name, kept) != 0)
      fail(errno, target, "keeping it");
    // Without a kept folder a temporary left here is kept by the next sync's cleanup.
    if (keepDir == nullptr) retryInterrupted([&] { return calls.unlink(moved.c_str()); });
    return outcome;
  }
  if (moveNoReplace(calls, moved, target) < 0) {
    if (errno != EEXIST) fail(errno, target, "putting back the file found there");
    // Both versions stay: the one that took the name, and the one moved, in the kept folder.
    if (keepDir != nullptr) moveIntoKept(calls, moved, *keepDir, name, kept);
  }
  if (!looked) fail(lookError, target, "checking");
  return outcome;
}

}  // namespace

namespace {

// Errors of a file system (or a kernel) that makes no file without a name, or of a process that
// has as many files open as it may: a named temporary does instead.
bool lacksUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EMFILE || error == ENFILE;
}

// The process's umask, read once (reading it means setting it, and back).
mode_t processUmask() {
  static const mode_t mask = [] {
    const mode_t was = ::umask(0);
    ::umask(was);
    return was;
  }();
  return mask;
}

// Errors of giving an unnamed file a name where there is no way to (no /proc): it is then given a
// temporary name and goes on as one.
bool cannotName(int error) { return error == ENOENT || error == EPERM || error == EOPNOTSUPP; }

// Writes `content` to a new file in `folder` that has no name, with `mode` when given; false when
// the file system makes none. Failures are the FileError of `shown`.
bool writeUnnamed(const SystemCalls& calls, const std::filesystem::path& folder,
                  const std::filesystem::path& shown, std::string_view content, std::optional<mode_t> mode,
                  bool durable, VdirDraft& draft) {
  Descriptor fd = openRetrying(calls, folder, O_RDWR | O_TMPFILE | O_CLOEXEC, mode ? *mode : 0666);
  if (!fd.isOpen() && lacksUnnamedFiles(errno)) return false;
  if (!fd.isOpen()) fail(errno, shown, "writing");
  const Transfer put = writeAt(calls, fd.get(), content.data(), content.size(), 0);
  if (put.error != 0) fail(put.error, shown, "writing");
  // Made with the mode less the umask: set whole when the umask takes some of it.
  if (mode && (*mode & processUmask()) != 0 &&
      retryInterrupted([&] { return calls.fchmod(fd.get(), *mode); }) < 0)
    fail(errno, shown, "writing");
  if (durable && retryInterrupted([&] { return calls.fsync(fd.get()); }) < 0)
    fail(errno, shown, "saving to disk");
  draft.unnamed = fd.release();
  return true;
}

// Writes a draft that has a temporary name in `folder`, from the bytes of an unnamed one.
void nameTheDraft(const SystemCalls& calls, const std::filesystem::path& folder,
                  const std::filesystem::path& target, VdirDraft& draft) {
  struct stat status {};
  if (retryInterrupted([&] { return calls.fstat(draft.unnamed, &status); }) < 0)
    fail(errno, target, "creating");
  std::string content(static_cast<std::size_t>(status.st_size), '\0');
  const Transfer got = readAt(calls, draft.unnamed, content.data(), content.size(), 0);
  if (got.error != 0) fail(got.error, target, "creating");
  content.resize(got.bytes);
  Temporary temporary =
      writeTemporary(calls, folder, target, content, status.st_mode & 07777, &draft.made, true);
  draft.temporary = temporary.path();
  temporary.release();
  calls.close(std::exchange(draft.unnamed, -1));
}

// The figures of an unnamed draft once it stands under its name, from its own descriptor.
void placedFigures(const SystemCalls& calls, VdirDraft& draft) {
  struct stat status {};
  draft.placed = retryInterrupted([&] { return calls.fstat(draft.unnamed, &status); }) == 0;
  if (draft.placed) draft.made = FileStamp::of(status);
  calls.close(std::exchange(draft.unnamed, -1));
}

// Puts an unnamed draft in place of `target`: named in the kept folder under the old file's own
// name (numbered when that is taken), then exchanged with it, the old file then standing under
// that name. Nothing when it cannot be named here, or the exchange is not to be had: it then has
// a temporary name in the kept folder and goes on as one. A sync killed between the naming and the
// exchange leaves the new version in the kept folder under the old file's name, the old file still
// in place: nothing is lost, and the next sync writes the file again.
std::optional<VdirOutcome> placeUnnamed(const SystemCalls& calls, const std::filesystem::path& target,
                                        VdirDraft& draft, const FileStamp& expected,
                                        const std::filesystem::path& keepDir, const std::string& name) {
  std::filesystem::path kept;
  int linked = -1;
  for (int n = 1; n <= kMostNumberedNames && linked < 0; ++n) {
    kept = keepDir / numberedName(name, n);
    linked = retryInterrupted([&] { return calls.linkOpen(draft.unnamed, kept.c_str()); });
    if (linked < 0 && errno != EEXIST) break;
  }
  if (linked < 0) {
    if (errno != EEXIST && !cannotName(errno)) fail(errno, target, "replacing");
    nameTheDraft(calls, keepDir, target, draft);
    return std::nullopt;
  }
  if (exchange(calls, kept, target) < 0) {
    const int error = errno;
    if (error == ENOENT || !lacksRenameFlags(error)) {
      retryInterrupted([&] { return calls.unlink(kept.c_str()); });
      if (error == ENOENT) return VdirOutcome::changed;
      fail(error, target, "replacing");
    }
    // No exchange on this file system: the draft goes on under a temporary name.
    const std::filesystem::path temporary = keepDir / newTemporaryName(calls, target);
    if (retryInterrupted([&] { return calls.rename(kept.c_str(), temporary.c_str()); }) < 0)
      fail(errno, target, "replacing");
    draft.temporary = temporary;
    calls.close(std::exchange(draft.unnamed, -1));
    return std::nullopt;
  }
  struct stat status {};
  const bool looked = linkStatusOf(calls, kept, status) == 0;
  const int lookError = errno;
  const VdirOutcome outcome = looked ? standing(status, expected, true) : VdirOutcome::changed;
  if (outcome != VdirOutcome::done) {  // not the file read: traded back, the new version removed
    if (exchange(calls, kept, target) < 0) fail(errno, target, "putting back the file found there");
    retryInterrupted([&] { return calls.unlink(kept.c_str()); });
    if (!looked) fail(lookError, target, "checking");
    return outcome;
  }
  placedFigures(calls, draft);
  return VdirOutcome::done;
}

}  // namespace

VdirDraft::~VdirDraft() {
  if (!temporary.empty()) retryInterrupted([&] { return calls->unlink(temporary.c_str()); });
  if (unnamed >= 0) calls->close(unnamed);
}

VdirDraft draftReplacement(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, std::string_view content, const FileStamp& expected,
                           const std::filesystem::path* keepDir, bool durable,
                           std::optional<mode_t> foundWith) {
  VdirDraft draft(calls);
  const std::filesystem::path target = directory / name;
  struct stat status {};
  if (foundWith) {
    status.st_mode = *foundWith;
  } else {
    draft.early = standingNow(calls, target, expected, VdirOutcome::changed, status);
    if (draft.early != VdirOutcome::done) return draft;
  }
  // In the kept folder, the old file lands there by the exchange itself: whatever fails later,
  // it is kept. There the new version is made without a name, and named only just before the
  // exchange: under the old file's own name, which the exchange then gives the old file.
  if (keepDir != nullptr &&
      writeUnnamed(calls, *keepDir, target, content, status.st_mode & 07777, durable, draft))
    return draft;
  Temporary temporary = writeTemporary(calls, keepDir != nullptr ? *keepDir : directory, target, content,
                                       status.st_mode & 07777, &draft.made, durable);
  draft.temporary = temporary.path();
  temporary.release();
  return draft;
}

VdirOutcome placeReplacement(const SystemCalls& calls, const std::filesystem::path& directory,
                             const std::string& name, VdirDraft& draft, const FileStamp& expected,
                             const std::filesystem::path* keepDir) {
  if (draft.early != VdirOutcome::done) return draft.early;
  const std::filesystem::path target = directory / name;
  if (draft.unnamed >= 0 && keepDir != nullptr) {
    const std::optional<VdirOutcome> placed = placeUnnamed(calls, target, draft, expected, *keepDir, name);
    if (placed) return *placed;
  }
  Temporary temporary(calls, std::exchange(draft.temporary, {}));
  if (exchange(calls, temporary.path(), target) == 0) {
    const std::filesystem::path displaced = temporary.path();
    temporary.release();
    return settleExchange(calls, target, displaced, expected, keepDir, name);
  }
  if (errno == ENOENT) return VdirOutcome::changed;
  if (!lacksRenameFlags(errno)) fail(errno, target, "replacing");
  return replaceByRename(calls, target, temporary, expected, keepDir, name);
}

VdirDraft draftNewFile(const SystemCalls& calls, const std::filesystem::path& directory,
                       const std::string& name, std::string_view content, bool durable) {
  VdirDraft draft(calls);
  const std::filesystem::path target = directory / name;
  if (writeUnnamed(calls, directory, target, content, std::nullopt, durable, draft)) return draft;
  Temporary temporary = writeTemporary(calls, directory, target, content, std::nullopt, &draft.made, durable);
  draft.temporary = temporary.path();
  temporary.release();
  return draft;
}

VdirOutcome placeNewFile(const SystemCalls& calls, const std::filesystem::path& directory,
                         const std::string& name, VdirDraft& draft) {
  const std::filesystem::path target = directory / name;
  if (draft.unnamed >= 0) {
    if (retryInterrupted([&] { return calls.linkOpen(draft.unnamed, target.c_str()); }) == 0) {
      placedFigures(calls, draft);
      return VdirOutcome::done;
    }
    if (errno == EEXIST) return VdirOutcome::changed;
    // No way to name it here (no /proc, say): its bytes go through a named temporary.
    if (!cannotName(errno)) fail(errno, target, "creating");
    nameTheDraft(calls, directory, target, draft);
  }
  Temporary temporary(calls, std::exchange(draft.temporary, {}));
  if (moveNoReplace(calls, temporary.path(), target) == 0) {
    temporary.release();
    return VdirOutcome::done;
  }
  if (errno == EEXIST) return VdirOutcome::changed;
  fail(errno, target, "creating");
}

void makeDraftsDurable(const SystemCalls& calls, const std::filesystem::path& directory) {
  Descriptor folder = openRetrying(calls, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (!folder.isOpen()) fail(errno, directory, "saving to disk");
  if (retryInterrupted([&] { return calls.syncfs(folder.get()); }) < 0)
    fail(errno, directory, "saving to disk");
}

VdirOutcome replaceVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                            const std::string& name, std::string_view content, const FileStamp& expected,
                            const std::filesystem::path* keepDir, FileStamp* made) {
  VdirDraft draft = draftReplacement(calls, directory, name, content, expected, keepDir, true);
  if (made != nullptr) *made = draft.made;
  return placeReplacement(calls, directory, name, draft, expected, keepDir);
}

VdirOutcome createVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, std::string_view content, FileStamp* made) {
  VdirDraft draft = draftNewFile(calls, directory, name, content, true);
  const VdirOutcome outcome = placeNewFile(calls, directory, name, draft);
  if (made != nullptr) *made = draft.made;
  return outcome;
}

VdirOutcome removeVdirFile(const SystemCalls& calls, const std::filesystem::path& directory,
                           const std::string& name, const FileStamp& expected,
                           const std::filesystem::path* keepDir) {
  const std::filesystem::path target = directory / name;
  struct stat status {};
  const VdirOutcome before = standingNow(calls, target, expected, VdirOutcome::done, status);
  // Gone already (nothing was looked at), or not the file read.
  if (before != VdirOutcome::done || status.st_mode == 0) return before;
  // Moved away in one step first, under a name nobody else uses, then looked at where it is.
  const std::filesystem::path moved =
      (keepDir != nullptr ? *keepDir : directory) / newTemporaryName(calls, target);
  if (retryInterrupted([&] { return calls.rename(target.c_str(), moved.c_str()); }) < 0) {
    if (errno == ENOENT) return VdirOutcome::done;
    fail(errno, target, "removing");
  }
  return settleRemoval(calls, target, moved, expected, keepDir, name);
}

namespace {

// "2027-01-03T08-30-00Z": the UTC date and time, with no colon (which some file systems refuse).
std::string stampName(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  struct tm utc {};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return text;
}

// The time a kept folder's name gives; nothing for a name of any other form.
std::optional<std::time_t> stampTime(const std::string& name) {
  struct tm utc {};
  int used = 0;
  if (std::sscanf(name.c_str(), "%4d-%2d-%2dT%2d-%2d-%2dZ%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &used) != 6 ||
      static_cast<std::size_t>(used) != name.size())
    return std::nullopt;
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const std::time_t seconds = timegm(&utc);
  if (stampName(std::chrono::system_clock::from_time_t(seconds)) != name) return std::nullopt;
  return seconds;
}

// Makes a folder only its owner may enter, unless there is one already.
void makeFolder(const SystemCalls& calls, const std::filesystem::path& path) {
  if (retryInterrupted([&] { return calls.mkdir(path.c_str(), 0700); }) == 0) return;
  if (errno != EEXIST) fail(errno, path, "making the folder");
  struct stat status {};
  if (linkStatusOf(calls, path, status) < 0) fail(errno, path, "making the folder");
  if (!S_ISDIR(status.st_mode)) throw FileError("not a folder", path.string() + ": making the folder");
}

// Removes a kept folder and the files in it; anything else in it (a folder) leaves it there.
void removeKeptFolder(const SystemCalls& calls, const std::filesystem::path& folder) {
  for (const std::string& name : entriesOf(calls, folder)) {
    const std::filesystem::path path = folder / name;
    if (retryInterrupted([&] { return calls.unlink(path.c_str()); }) < 0 && errno != ENOENT &&
        errno != EISDIR)
      fail(errno, path, "removing an old kept file");
  }
  if (retryInterrupted([&] { return calls.rmdir(folder.c_str()); }) < 0 && errno != ENOENT &&
      errno != ENOTEMPTY)
    fail(errno, folder, "removing an old kept folder");
}

}  // namespace

std::filesystem::path keptFolder(const SystemCalls& calls, const std::filesystem::path& directory,
                                 std::chrono::system_clock::time_point now) {
  const std::filesystem::path root = directory / kKeptFolderName;
  makeFolder(calls, root);
  const std::filesystem::path folder = root / stampName(now);
  makeFolder(calls, folder);
  return folder;
}

std::string keepVdirText(const SystemCalls& calls, const std::filesystem::path& keptFolder,
                         const std::string& name, std::string_view content) {
  for (int n = 1; n <= kMostNumberedNames; ++n) {
    const std::string kept = numberedName(name, n);
    const std::filesystem::path path = keptFolder / kept;
    Descriptor fd = openRetrying(calls, path, kNewFileFlags, 0600);
    if (!fd.isOpen() && errno == EEXIST) continue;
    if (!fd.isOpen()) fail(errno, path, "keeping");
    Temporary unfinished(calls, path);
    const Transfer put = writeAt(calls, fd.get(), content.data(), content.size(), 0);
    if (put.error != 0) fail(put.error, path, "keeping");
    if (retryInterrupted([&] { return calls.fsync(fd.get()); }) < 0) fail(errno, path, "keeping");
    unfinished.release();
    return kept;
  }
  fail(EEXIST, keptFolder / name, "keeping");
}

void pruneKept(const SystemCalls& calls, const std::filesystem::path& directory,
               std::chrono::system_clock::time_point now) {
  const std::filesystem::path root = directory / kKeptFolderName;
  const std::optional<std::vector<std::string>> names = entriesIfPresent(calls, root);
  if (!names) return;
  const std::time_t today = std::chrono::system_clock::to_time_t(now);
  for (const std::string& name : *names) {
    const std::optional<std::time_t> made = stampTime(name);
    if (!made || today - *made <= kKeptSeconds) continue;
    struct stat status {};
    if (linkStatusOf(calls, root / name, status) < 0 && errno != ENOENT) fail(errno, root / name, "checking");
    if (S_ISDIR(status.st_mode)) removeKeptFolder(calls, root / name);
  }
}

void keepStaleTemporaries(const SystemCalls& calls, const std::filesystem::path& directory,
                          std::chrono::system_clock::time_point now, const std::vector<std::string>* found) {
  std::filesystem::path kept;
  for (const std::string& name : found ? *found : entriesOf(calls, directory)) {
    if (!isTemporary(name)) continue;
    if (kept.empty()) kept = keptFolder(calls, directory, now);
    std::filesystem::path keptAs;
    const int error = moveIntoKept(calls, directory / name, kept, name, keptAs);
    if (error != 0 && error != ENOENT) fail(error, directory, "keeping what an interrupted sync left");
  }
}

void syncVdir(const SystemCalls& calls, const std::filesystem::path& directory) {
  syncDirectory(calls, directory, directory);
}

void makeVdir(const SystemCalls& calls, const std::filesystem::path& directory) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : directory) {
    made /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (retryInterrupted([&] { return calls.mkdir(made.c_str(), 0777); }) == 0 || errno == EEXIST) continue;
    fail(errno, directory, "making the folder");
  }
  if (!statVdir(calls, directory)) fail(ENOENT, directory, "making the folder");
}

void writeVdirState(const SystemCalls& calls, const std::filesystem::path& directory, const std::string& name,
                    std::string_view content) {
  writeVdirState(calls, directory, name,
                 [&](const std::function<void(std::string_view)>& put) { put(content); });
}

void writeVdirState(const SystemCalls& calls, const std::filesystem::path& directory, const std::string& name,
                    const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
  const std::filesystem::path path = directory / name;
  Descriptor fd;
  std::filesystem::path made;
  for (int attempt = 0; attempt < kMostNumberedNames && !fd.isOpen(); ++attempt) {
    made = directory / newTemporaryName(calls, path);
    fd = openRetrying(calls, made, kNewFileFlags, 0666);
    if (!fd.isOpen() && errno != EEXIST) fail(errno, path, "writing");
  }
  if (!fd.isOpen()) fail(EEXIST, path, "writing");
  Temporary temporary(calls, made);
  off_t offset = 0;
  produce([&](std::string_view piece) {
    const Transfer put = writeAt(calls, fd.get(), piece.data(), piece.size(), offset);
    if (put.error != 0) fail(put.error, path, "writing");
    offset += static_cast<off_t>(piece.size());
  });
  if (retryInterrupted([&] { return calls.fsync(fd.get()); }) < 0) fail(errno, path, "saving to disk");
  if (retryInterrupted([&] { return calls.rename(temporary.path().c_str(), path.c_str()); }) < 0)
    fail(errno, path, "writing");
  temporary.release();
}

void startVdirSync() {
  randomPool() = RandomPool{};
  processUmask();  // read now, while no other thread of the sync makes a file
}

std::string newUuid(const SystemCalls& calls) {
  std::array<std::uint8_t, 16> bytes{};
  const Transfer got = pooledRandom(calls, bytes.data(), bytes.size());
  if (got.error != 0) throwFileError(got.error, "/dev/urandom", "reading random bytes");
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  const std::string hex = hexOf(bytes.data(), bytes.size());
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
         hex.substr(20);
}

}  // namespace tf
