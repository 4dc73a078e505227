#include "cards/card_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tf {

namespace {

// OpenCardFile gives up when "tfc1" is replaced under it this many times in a row.
constexpr int kLockAttempts = 100;

std::filesystem::path cardFilePath(const CardStore& store) { return store.directory / kCardFileName; }
std::filesystem::path temporaryFilePath(const CardStore& store) {
  return store.directory / kTemporaryFileName;
}

void Step(const CardStore& store, std::string_view name) {
  if (store.compactionStep) store.compactionStep(name);
}

// True when the open file is still the one the path names: a compaction of another copy may have
// put a new file in its place between our open and our lock.
bool StillNamed(const CardStore& store, const RecordFile& file, const std::filesystem::path& path) {
  struct stat opened {};
  struct stat named {};
  if (RetryInterrupted([&] { return store.systemCalls->fstat(file.descriptor(), &opened); }) < 0)
    throwFileError(errno, path, "locking");
  if (RetryInterrupted([&] { return store.systemCalls->stat(path.c_str(), &named); }) < 0) {
    if (errno == ENOENT) return false;
    throwFileError(errno, path, "locking");
  }
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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

// Makes the directory's entries (a new "tfc1", a rename) durable.
void SyncDirectory(const CardStore& store) {
  const SystemCalls& calls = *store.systemCalls;
  const int fd = RetryInterrupted(
      [&] { return calls.open(store.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) throwFileError(errno, cardFilePath(store), "opening its directory");
  const int result = RetryInterrupted([&] { return calls.fsync(fd); });
  const int errorNumber = errno;
  calls.close(fd);
  // Some file systems cannot sync a directory at all; their entries are as safe as they get.
  if (result < 0 && errorNumber != EINVAL)
    throwFileError(errorNumber, cardFilePath(store), "saving its directory");
}

// A "dtmpfile" found while we hold the lock is left by an interrupted compaction of no use: "tfc1"
// was whole throughout. Removing it is best effort; a compaction replaces it anyway.
void RemoveStaleTemporaryFile(const CardStore& store) {
  const std::filesystem::path path = temporaryFilePath(store);
  RetryInterrupted([&] { return store.systemCalls->unlink(path.c_str()); });
}

// Copies every card whose sequence is above 0 in file order, each numbered by its new place.
void CopyKeptCards(CardStore& store, RecordFile& temporary, std::int32_t count) {
  std::int32_t kept = 0;
  for (std::int32_t j = 1; j <= count; ++j) {
    ReadCard(store, j);
    if (store.cardBuffer.sequence <= 0) continue;
    store.cardBuffer.sequence = ++kept;
    WriteNextRecord(temporary, store.cardBuffer);
  }
}

// Writes "dtmpfile" with the cards that stay and puts it in the place of "tfc1" under a lock of
// its own, so no second copy can slip in between.
RecordFile ReplaceCardFile(CardStore& store, std::int32_t count) {
  const std::filesystem::path path = temporaryFilePath(store);
  RecordFile temporary = RecordFile::createFresh(path, *store.systemCalls);
  Step(store, "created");
  try {
    CopyKeptCards(store, temporary, count);
    Step(store, "copied");
    temporary.sync();
    Step(store, "synced");
    if (!temporary.tryLock()) throw FileError("Permission denied", "dtmpfile is in use by another program");
    temporary.renameTo(cardFilePath(store));
  } catch (...) {
    RetryInterrupted([&] { return store.systemCalls->unlink(path.c_str()); });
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

}  // namespace

void OpenCardFile(CardStore& store) {
  store.cardFile.close();
  struct stat status {};
  const bool created =
      RetryInterrupted([&] { return store.systemCalls->lstat(cardFilePath(store).c_str(), &status); }) < 0 &&
      errno == ENOENT;
  store.cardFile = LockedCardFile(store);
  RemoveStaleTemporaryFile(store);
  store.cardCount = store.cardFile.recordCount();
  // A card file just created is only safe once its directory entry is on disk.
  if (created) SyncDirectory(store);
}

void ReadCard(CardStore& store, std::int32_t n) { store.cardFile.read(n, store.cardBuffer); }

void WriteCard(CardStore& store, std::int32_t n) {
  store.cardFile.write(n, store.cardBuffer);
  store.cardFile.syncData();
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
  const std::int32_t sequence = store.cardFile.read(k).sequence;
  store.cardBuffer.sequence = 0;
  WriteSequence(store.cardFile, store.cardBuffer, k);
  Step(store, "marked");
  try {
    store.cardFile = ReplaceCardFile(store, count);
  } catch (...) {
    // "tfc1" was never replaced: with the mark taken back it holds exactly what it held before.
    UnmarkCard(store, k, sequence);
    throw;
  }
  Step(store, "renamed");
  SyncDirectory(store);
  Step(store, "directory synced");
  store.cardCount = store.cardFile.recordCount();
}

}  // namespace tf
