#include "cards/card_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "cards/card_file_checks.h"
#include "cards/read_ahead.h"
#include "os/file_replacement.h"
#include "os/file_status.h"

namespace tf {

namespace {

constexpr const char* kReplacedDetail = "tfc1: replaced or removed while in use";

std::filesystem::path cardFilePath(const CardStore& store) { return store.directory / kCardFileName; }

// Tells the test seam that a compaction step has been reached.
void step(const CardStore& store, std::string_view name) {
  if (store.compactionStep) store.compactionStep(name);
}

// The refusal of a lock another holds: the screen's, or a command's once its wait ran out.
[[noreturn]] void refuseLock(const CardStore& store) {
  if (store.lockWait) throw CardFileBusy();
  throw FileError("Permission denied", "tfc1 is in use by another copy of Telefiler");
}

// Opens "tfc1" and takes the exclusive lock that keeps a second copy of the program out for as
// long as this one runs, waiting until lockWait has passed for one that holds it.
RecordFile lockedCardFile(const CardStore& store) {
  const std::filesystem::path path = cardFilePath(store);
  const auto deadline =
      std::chrono::steady_clock::now() + store.lockWait.value_or(std::chrono::milliseconds{});
  return untilStillNamed([&]() -> std::optional<RecordFile> {
    RecordFile file = RecordFile::open(path, *store.systemCalls);
    if (!lockBefore([&] { return file.tryLock(); }, deadline)) refuseLock(store);
    // A compaction of another copy may have put a new file in its place between our open and our
    // lock.
    if (!stillNamed(*store.systemCalls, statusOf(file.fd(), path, "locking"), path, "locking"))
      return std::nullopt;
    return file;
  });
}

// Stops before a write when the name tfc1 no longer leads to the open file, or leads to it with
// fewer than `cards` records: a sync tool or a person replaced, removed or cut it, and writing
// would lose the save or put old cards over the new file.
void checkCardFileInPlace(const CardStore& store, std::int32_t cards) {
  const struct stat opened = statusOf(store.cardFile.fd(), cardFilePath(store), "checking");
  struct stat named {};
  if (retryInterrupted([&] { return store.systemCalls->stat(cardFilePath(store).c_str(), &named); }) < 0) {
    if (errno == ENOENT) throw FileError(fileErrorMessage(ENOENT), kReplacedDetail);
    throwFileError(errno, cardFilePath(store), "checking");
  }
  const std::uint64_t count = recordCountOfLength(static_cast<std::uint64_t>(named.st_size));
  const bool same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  if (!same || count < static_cast<std::uint64_t>(std::max(cards, 0)))
    throw FileError("Path/File access error", kReplacedDetail);
}

// A temporary file found while we hold the lock is left by an interrupted compaction of no use:
// "tfc1" was whole throughout. Removing it is best effort; a compaction replaces it anyway.
void removeStaleTemporaryFile(const CardStore& store) {
  std::filesystem::path temporary;
  try {
    temporary = FileReplacement::temporaryFor(*store.systemCalls, cardFilePath(store), kTemporaryFileName);
  } catch (const FileError&) {
    return;
  }
  retryInterrupted([&] { return store.systemCalls->unlink(temporary.c_str()); });
}

// The sequence of a record in its bytes: little-endian, signed.
std::int32_t sequenceOf(const std::uint8_t* record) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kSequenceSize; ++i) value |= static_cast<std::uint32_t>(record[i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Puts a sequence into the first 4 bytes of a record.
void setSequence(std::uint8_t* record, std::int32_t sequence) {
  const auto value = static_cast<std::uint32_t>(sequence);
  for (std::size_t i = 0; i < kSequenceSize; ++i) record[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies every card whose sequence is above 0 in file order, each numbered by its new place, a
// block of records at a time: only the 4 bytes of a number that changes are touched, and the
// cards after a dropped one move down inside the block. The cards to remove (`removed`, in
// order) are marked with 0 as they are read, in the copy only: tfc1 itself is never written.
// cardBuffer ends with the last card read, numbered as copied.
void copyKeptCards(CardStore& store, RecordFile& temporary, std::int32_t count,
                   const std::vector<std::int32_t>& removed) {
  constexpr std::size_t kBlock = RecordFile::kBlockRecords;
  std::vector<std::uint8_t> block(RecordFile::kBlockBytes);
  std::int64_t kept = 0;
  const std::uint8_t* last = nullptr;
  auto nextRemoved = removed.begin();
  for (std::int64_t first = 1; first <= count; first += static_cast<std::int64_t>(kBlock)) {
    const auto records = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, count - first + 1));
    store.cardFile.readRecords(first, records, block.data());
    std::size_t out = 0;
    for (std::size_t i = 0; i < records; ++i) {
      std::uint8_t* record = block.data() + i * kRecordSize;
      last = record;
      if (nextRemoved != removed.end() && *nextRemoved == first + static_cast<std::int64_t>(i)) {
        setSequence(record, 0);
        ++nextRemoved;
      }
      if (sequenceOf(record) <= 0) continue;
      ++kept;
      if (sequenceOf(record) != kept) setSequence(record, static_cast<std::int32_t>(kept));
      std::uint8_t* to = block.data() + out * kRecordSize;
      if (to != record) std::memmove(to, record, kRecordSize);
      last = to;
      ++out;
    }
    temporary.writeRecords(kept - static_cast<std::int64_t>(out) + 1, block.data(), out);
  }
  if (last) decodeCardInto(last, store.cardBuffer);
}

// Writes the new file with the cards that stay and puts it in the place of the card file under a
// lock of its own, so no second copy can slip in between; gives it, named tfc1.
RecordFile compactInto(CardStore& store, FileReplacement& replacement, std::int32_t count,
                       const std::vector<std::int32_t>& removed) {
  RecordFile compacted(replacement.takeFile(), replacement.temporary());
  copyKeptCards(store, compacted, count, removed);
  step(store, "copied");
  compacted.sync();
  step(store, "synced");
  if (!compacted.tryLock()) throw FileError("Permission denied", "dtmpfile is in use by another program");
  replacement.putInPlace();
  compacted.renamed(cardFilePath(store));
  return compacted;
}

// Puts record n and the file's length back as they were before a save that failed, as far as the
// disk lets us; the failure itself is what gets reported.
void restoreRecord(CardStore& store, std::int32_t n, const std::optional<CardRecord>& old,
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

void OpenCardFile(CardStore& store) {
  store.cardFile.close();
  struct stat status {};
  const bool created =
      retryInterrupted([&] { return store.systemCalls->lstat(cardFilePath(store).c_str(), &status); }) < 0 &&
      errno == ENOENT;
  store.cardFile = lockedCardFile(store);
  removeStaleTemporaryFile(store);
  store.cardCount = store.cardFile.recordCount();
  // A card file just created is only safe once its directory entry is on disk.
  if (created) syncDirectory(*store.systemCalls, store.directory, cardFilePath(store));
}

void ReadCard(CardStore& store, std::int32_t n) { store.cardFile.read(n, store.cardBuffer); }

std::int32_t findCardByLetter(CardStore& store, std::int32_t n, std::string_view letter, LetterMasks* masks) {
  if (letter.size() != 1) return 0;
  return findByLetter(store.cardFile, n, letter.front(), store.cardBuffer, masks);
}

void FileCloser::closeLater(RecordFile file) {
  wait();
  const SignalsBlocked blocked;  // the thread takes no signal
  thread_ = std::thread([closing = std::move(file)]() mutable { RecordFile gone = std::move(closing); });
}

void FileCloser::wait() {
  if (thread_.joinable()) thread_.join();
}

std::int32_t newCardNumber(const CardStore& store) {
  if (store.cardCount == INT32_MAX)
    throw FileError("Bad record number",
                    "tfc1: no number left for a card after card " + std::to_string(INT32_MAX));
  return store.cardCount + 1;
}

void WriteCard(CardStore& store, std::int32_t n) {
  // A new card is written once cardCount already counts it.
  checkCardFileInPlace(store, n == store.cardCount ? n - 1 : store.cardCount);
  const off_t length = store.cardFile.length();
  std::optional<CardRecord> old;
  if (n >= 1 && static_cast<off_t>(n - 1) * static_cast<off_t>(kRecordSize) < length)
    old = store.cardFile.read(n);
  try {
    store.cardFile.write(n, store.cardBuffer);
    store.cardFile.syncData();
  } catch (const FileError&) {
    restoreRecord(store, n, old, length);
    throw;
  }
}

void WriteCardsInPlace(CardStore& store,
                       const std::function<std::optional<std::pair<std::int32_t, CardRecord>>()>& next) {
  constexpr std::size_t kRun = 4096;  // records put back at most on a failure
  checkCardFileInPlace(store, store.cardCount);
  const off_t length = store.cardFile.length();
  std::vector<std::pair<std::int32_t, CardRecord>> olds;  // of the run being written
  try {
    while (std::optional<std::pair<std::int32_t, CardRecord>> item = next()) {
      auto& [n, card] = *item;
      card.sequence = n;
      olds.emplace_back(n, store.cardFile.read(n));
      store.cardFile.write(n, card);
      if (olds.size() == kRun) {
        store.cardFile.syncData();
        olds.clear();
      }
    }
    if (!olds.empty()) store.cardFile.syncData();
  } catch (const FileError&) {
    try {
      for (auto old = olds.rbegin(); old != olds.rend(); ++old) store.cardFile.write(old->first, old->second);
      store.cardFile.truncate(length);
      store.cardFile.syncData();
    } catch (...) {
      // The first failure is the one reported.
    }
    throw;
  }
}

std::size_t WriteNewCards(CardStore& store, const std::function<std::optional<CardRecord>()>& next) {
  checkCardFileInPlace(store, store.cardCount);
  const off_t length = store.cardFile.length();
  const std::int32_t before = store.cardCount;
  try {
    while (std::optional<CardRecord> card = next()) {
      const std::int32_t n = newCardNumber(store);
      card->sequence = n;
      store.cardFile.write(n, *card);
      store.cardCount = n;
    }
    if (store.cardCount != before) store.cardFile.syncData();
  } catch (const FileError&) {
    store.cardCount = before;
    restoreRecord(store, before + 1, std::nullopt, length);
    throw;
  }
  return static_cast<std::size_t>(store.cardCount - before);
}

void WriteSequence(RecordFile& file, const CardRecord& card, std::int32_t n) {
  file.writeSequence(n, card.sequence);
}

void WriteNextRecord(RecordFile& file, const CardRecord& card) { file.writeNext(card); }

void CompactCardFile(CardStore& store, std::int32_t k) {
  store.cardBuffer.sequence = 0;
  compactCardFileRemoving(store, {k});
}

void compactCardFileRemoving(CardStore& store, std::vector<std::int32_t> numbers) {
  const std::int32_t count = store.cardCount;
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] < 1 || numbers[i] > count || (i > 0 && numbers[i] == numbers[i - 1]))
      throw FileError("Bad record number",
                      "tfc1: removing card " + std::to_string(numbers[i]) + " of " + std::to_string(count));
  }
  checkCardFileInPlace(store, count);
  step(store, "marked");
  std::optional<FileReplacement> replacement;
  RecordFile replaced;
  try {
    replacement.emplace(FileReplacement::begin(*store.systemCalls, cardFilePath(store), kTemporaryFileName));
    step(store, "created");
    replaced = std::exchange(store.cardFile, compactInto(store, *replacement, count, numbers));
  } catch (...) {
    // The new file goes; "tfc1" was never written and holds exactly what it held before.
    replacement.reset();
    throw;
  }
  step(store, "renamed");
  replacement->syncDirectory();
  step(store, "directory synced");
  store.cardCount = store.cardFile.recordCount();
  // The old file, no longer named, is closed while the next card is shown.
  store.replacedFiles.closeLater(std::move(replaced));
}

}  // namespace tf
