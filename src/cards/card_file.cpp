#include "cards/card_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace tf {

namespace {

// OpenCardFile gives up when "tfc1" is replaced under it this many times in a row.
constexpr int kLockAttempts = 100;
// A chain of symbolic links longer than this is refused, as the kernel refuses one.
constexpr int kMostLinks = 40;

constexpr const char* kReplacedDetail = "tfc1: replaced or removed while in use";

std::filesystem::path cardFilePath(const CardStore& store) { return store.directory / kCardFileName; }

// Where a compaction works: the file that holds the cards (tfc1 itself, or the file a link named
// tfc1 leads to) and the temporary file beside it.
struct CompactionPaths {
  std::filesystem::path target;
  std::filesystem::path temporary;
};

// Tells the test seam that a compaction step has been reached.
void Step(const CardStore& store, std::string_view name) {
  if (store.compactionStep) store.compactionStep(name);
}

// stat or lstat of a path through the seam; -1 with errno on failure.
int StatusOf(const CardStore& store, const std::filesystem::path& path, struct stat& status,
             bool followLink) {
  const SystemCalls& calls = *store.systemCalls;
  return RetryInterrupted(
      [&] { return followLink ? calls.stat(path.c_str(), &status) : calls.lstat(path.c_str(), &status); });
}

// fstat of an open file through the seam; a failure is the FileError of `doing`.
void StatusOfOpenFile(const CardStore& store, const RecordFile& file, struct stat& status,
                      const char* doing) {
  if (RetryInterrupted([&] { return store.systemCalls->fstat(file.descriptor(), &status); }) < 0)
    throwFileError(errno, cardFilePath(store), doing);
}

// Whether two statuses are of one file: the same device and inode.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the open file is still the one the path names: a compaction of another copy may have
// put a new file in its place between our open and our lock.
bool StillNamed(const CardStore& store, const RecordFile& file, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  StatusOfOpenFile(store, file, opened, "locking");
  if (StatusOf(store, path, named, true) < 0) {
    if (errno == ENOENT) return false;
    throwFileError(errno, path, "locking");
  }
  return SameFile(opened, named);
}

// Opens "tfc1" and takes the exclusive lock that keeps a second copy of the program out for as
// long as this one runs.
RecordFile LockedCardFile(const CardStore& store) {
  const std::filesystem::path path = cardFilePath(store);
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    RecordFile file = RecordFile::open(path, *store.systemCalls);
    if (!file.tryLock()) throw FileError("Permission denied", "tfc1 is in use by another copy of Telefiler");
    if (StillNamed(store, file, path)) return file;
  }
  throw FileError("Permission denied", "tfc1 keeps being replaced by another program");
}

// Stops before a write when the name tfc1 no longer leads to the open file, or leads to it with
// fewer than `cards` records: a sync tool or a person replaced, removed or cut it, and writing
// would lose the save or put old cards over the new file.
void CheckCardFileInPlace(const CardStore& store, std::int32_t cards) {
  struct stat opened {};
  struct stat named {};
  StatusOfOpenFile(store, store.cardFile, opened, "checking");
  if (StatusOf(store, cardFilePath(store), named, true) < 0) {
    if (errno == ENOENT) throw FileError(fileErrorMessage(ENOENT), kReplacedDetail);
    throwFileError(errno, cardFilePath(store), "checking");
  }
  const std::uint64_t count = recordCountOfLength(static_cast<std::uint64_t>(named.st_size));
  if (!SameFile(opened, named) || count < static_cast<std::uint64_t>(std::max(cards, 0)))
    throw FileError("Path/File access error", kReplacedDetail);
}

// The file a symbolic link leads to, through every link of a chain.
std::filesystem::path LinkTarget(const CardStore& store, std::filesystem::path path) {
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (StatusOf(store, path, status, false) < 0)
      throwFileError(errno, cardFilePath(store), "following its link");
    if (!S_ISLNK(status.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t length =
        RetryInterrupted([&] { return store.systemCalls->readlink(path.c_str(), buffer, sizeof buffer); });
    if (length < 0) throwFileError(errno, cardFilePath(store), "following its link");
    if (static_cast<std::size_t>(length) >= sizeof buffer)
      throwFileError(ENAMETOOLONG, cardFilePath(store), "following its link");
    const std::filesystem::path next(std::string(buffer, static_cast<std::size_t>(length)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throwFileError(ELOOP, cardFilePath(store), "following its link");
}

// tfc1 itself with "dtmpfile" beside it; for a tfc1 that is a link, the file it leads to with a
// temporary file of a name of its own beside it, since other card files may share that folder.
CompactionPaths PathsOf(const CardStore& store) {
  const std::filesystem::path target = LinkTarget(store, cardFilePath(store));
  if (target == cardFilePath(store)) return {target, store.directory / kTemporaryFileName};
  return {target, target.parent_path() / ("." + target.filename().string() + "." + kTemporaryFileName)};
}

// A temporary file found while we hold the lock is left by an interrupted compaction of no use:
// "tfc1" was whole throughout. Removing it is best effort; a compaction replaces it anyway.
void RemoveStaleTemporaryFile(const CardStore& store) {
  std::optional<CompactionPaths> paths;
  try {
    paths = PathsOf(store);
  } catch (const FileError&) {
    return;
  }
  RetryInterrupted([&] { return store.systemCalls->unlink(paths->temporary.c_str()); });
}

// Gives the new file the owner, group and permission bits of the one it replaces. A user who
// does not own tfc1 cannot give the file away: the group is kept if the user belongs to it.
void KeepOwnerAndMode(const CardStore& store, const RecordFile& temporary, const struct stat& old) {
  const SystemCalls& calls = *store.systemCalls;
  const int fd = temporary.descriptor();
  if (RetryInterrupted([&] { return calls.fchown(fd, old.st_uid, old.st_gid); }) < 0) {
    if (errno != EPERM && errno != EINVAL) throwFileError(errno, temporary.path(), "giving it tfc1's owner");
    RetryInterrupted([&] { return calls.fchown(fd, static_cast<uid_t>(-1), old.st_gid); });
  }
  // After the change of owner, which clears the set-id bits.
  if (RetryInterrupted([&] { return calls.fchmod(fd, old.st_mode & 07777); }) < 0)
    throwFileError(errno, temporary.path(), "giving it tfc1's permissions");
}

// The sequence of a record in its bytes: little-endian, signed.
std::int32_t SequenceOf(const std::uint8_t* record) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kSequenceSize; ++i) value |= static_cast<std::uint32_t>(record[i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Puts a sequence into the first 4 bytes of a record.
void SetSequence(std::uint8_t* record, std::int32_t sequence) {
  const auto value = static_cast<std::uint32_t>(sequence);
  for (std::size_t i = 0; i < kSequenceSize; ++i) record[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies every card whose sequence is above 0 in file order, each numbered by its new place, a
// block of records at a time: only the 4 bytes of a number that changes are touched, and the
// cards after a dropped one move down inside the block. cardBuffer ends with the last card
// read, numbered as copied.
void CopyKeptCards(CardStore& store, RecordFile& temporary, std::int32_t count) {
  constexpr std::size_t kBlock = RecordFile::kBlockRecords;
  std::vector<std::uint8_t> block(RecordFile::kBlockBytes);
  std::int64_t kept = 0;
  const std::uint8_t* last = nullptr;
  for (std::int64_t first = 1; first <= count; first += static_cast<std::int64_t>(kBlock)) {
    const auto records = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, count - first + 1));
    store.cardFile.readRecords(first, records, block.data());
    std::size_t out = 0;
    for (std::size_t i = 0; i < records; ++i) {
      std::uint8_t* record = block.data() + i * kRecordSize;
      last = record;
      if (SequenceOf(record) <= 0) continue;
      ++kept;
      if (SequenceOf(record) != kept) SetSequence(record, static_cast<std::int32_t>(kept));
      std::uint8_t* to = block.data() + out * kRecordSize;
      if (to != record) std::memmove(to, record, kRecordSize);
      last = to;
      ++out;
    }
    temporary.writeRecords(kept - static_cast<std::int64_t>(out) + 1, block.data(), out);
  }
  if (last) decodeCardInto(last, store.cardBuffer);
}

// Writes the temporary file with the cards that stay and puts it in the place of the card file
// under a lock of its own, so no second copy can slip in between.
RecordFile ReplaceCardFile(CardStore& store, const CompactionPaths& paths, std::int32_t count) {
  struct stat old {};
  StatusOfOpenFile(store, store.cardFile, old, "checking");
  RecordFile temporary = RecordFile::createFresh(paths.temporary, *store.systemCalls);
  Step(store, "created");
  try {
    KeepOwnerAndMode(store, temporary, old);
    CopyKeptCards(store, temporary, count);
    Step(store, "copied");
    temporary.sync();
    Step(store, "synced");
    if (!temporary.tryLock()) throw FileError("Permission denied", "dtmpfile is in use by another program");
    temporary.renameTo(paths.target, cardFilePath(store));
  } catch (...) {
    RetryInterrupted([&] { return store.systemCalls->unlink(paths.temporary.c_str()); });
    throw;
  }
  return temporary;
}

// Puts back the sequence of a card marked by a compaction that failed, if the disk lets us.
void UnmarkCard(CardStore& store, std::int32_t k, std::int32_t sequence) noexcept {
  try {
    store.cardFile.writeSequence(k, sequence);
  } catch (...) {
    // A card left marked is still a whole card file; the next compaction removes it.
  }
}

// Puts record n and the file's length back as they were before a save that failed, as far as the
// disk lets us; the failure itself is what gets reported.
void RestoreRecord(CardStore& store, std::int32_t n, const std::optional<CardRecord>& old,
                   off_t length) noexcept {
  try {
    if (old) store.cardFile.write(n, *old);
    store.cardFile.truncate(length);
    store.cardFile.syncData();
  } catch (...) {
    // The first failure is the one reported.
  }
}

}  // namespace

void SyncDirectory(const SystemCalls& calls, const std::filesystem::path& directory,
                   const std::filesystem::path& file) {
  const Descriptor fd(
      RetryInterrupted([&] { return calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); }),
      calls);
  if (fd.get() < 0) throwFileError(errno, file, "opening its directory");
  // Some file systems cannot sync a directory at all; their entries are as safe as they get.
  if (RetryInterrupted([&] { return calls.fsync(fd.get()); }) < 0 && errno != EINVAL)
    throwFileError(errno, file, "saving its directory");
}

void OpenCardFile(CardStore& store) {
  store.cardFile.close();
  struct stat status {};
  const bool created = StatusOf(store, cardFilePath(store), status, false) < 0 && errno == ENOENT;
  store.cardFile = LockedCardFile(store);
  RemoveStaleTemporaryFile(store);
  store.cardCount = store.cardFile.recordCount();
  // A card file just created is only safe once its directory entry is on disk.
  if (created) SyncDirectory(*store.systemCalls, store.directory, cardFilePath(store));
}

void ReadCard(CardStore& store, std::int32_t n) { store.cardFile.read(n, store.cardBuffer); }

std::int32_t FindCardByLetter(CardStore& store, std::int32_t n, std::string_view letter, LetterMasks* masks) {
  if (letter.size() != 1) return 0;
  return store.cardFile.findByLetter(n, letter.front(), store.cardBuffer, masks);
}

void FileCloser::closeLater(RecordFile file) {
  wait();
  // The thread takes no signal: the program's handlers restore the terminal on the main thread.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  thread_ = std::thread([closing = std::move(file)]() mutable { RecordFile gone = std::move(closing); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void FileCloser::wait() {
  if (thread_.joinable()) thread_.join();
}

std::int32_t NewCardNumber(const CardStore& store) {
  if (store.cardCount == INT32_MAX)
    throw FileError("Bad record number",
                    "tfc1: no number left for a card after card " + std::to_string(INT32_MAX));
  return store.cardCount + 1;
}

void WriteCard(CardStore& store, std::int32_t n) {
  // A new card is written once cardCount already counts it.
  CheckCardFileInPlace(store, n == store.cardCount ? n - 1 : store.cardCount);
  const off_t length = store.cardFile.length();
  std::optional<CardRecord> old;
  if (n >= 1 && static_cast<off_t>(n - 1) * static_cast<off_t>(kRecordSize) < length)
    old = store.cardFile.read(n);
  try {
    store.cardFile.write(n, store.cardBuffer);
    store.cardFile.syncData();
  } catch (const FileError&) {
    RestoreRecord(store, n, old, length);
    throw;
  }
}

void WriteSequence(RecordFile& file, const CardRecord& card, std::int32_t n) {
  file.writeSequence(n, card.sequence);
}

void WriteNextRecord(RecordFile& file, const CardRecord& card) { file.writeNext(card); }

void CompactCardFile(CardStore& store, std::int32_t k) {
  const std::int32_t count = store.cardCount;
  if (k > count) {
    throw FileError("Bad record number",
                    "tfc1: removing card " + std::to_string(k) + " of " + std::to_string(count));
  }
  CheckCardFileInPlace(store, count);
  const CompactionPaths paths = PathsOf(store);
  const std::int32_t sequence = store.cardFile.read(k).sequence;
  store.cardBuffer.sequence = 0;
  WriteSequence(store.cardFile, store.cardBuffer, k);
  Step(store, "marked");
  RecordFile replaced;
  try {
    replaced = std::exchange(store.cardFile, ReplaceCardFile(store, paths, count));
  } catch (...) {
    // "tfc1" was never replaced: with the mark taken back it holds exactly what it held before.
    UnmarkCard(store, k, sequence);
    throw;
  }
  Step(store, "renamed");
  SyncDirectory(*store.systemCalls, paths.target.parent_path(), cardFilePath(store));
  Step(store, "directory synced");
  store.cardCount = store.cardFile.recordCount();
  // The old file, no longer named, is closed while the next card is shown.
  store.replacedFiles.closeLater(std::move(replaced));
}

}  // namespace tf
