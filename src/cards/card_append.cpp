#include "cards/card_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "cards/card_file.h"
#include "cards/card_file_checks.h"
#include "cards/card_lock.h"
#include "os/file_status.h"

namespace tf {

namespace {

// The cards on file are read, and the new ones written, this many bytes at a time.
constexpr std::size_t kBlockRecords = 8 * RecordFile::kBlockRecords;
constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;
// A match is confirmed against this many cards read at once, from the card matched on, when the
// cards asked for walk through the file.
constexpr std::int64_t kHeldRecords = 1024;

// Tries the lock once: whether it was taken; false when another holds it.
bool tryLockOnce(const Descriptor& fd, const std::filesystem::path& path) {
  if (retryInterrupted([&] { return fd.calls().flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) return true;
  if (errno != EWOULDBLOCK) throwFileError(errno, path, "locking");
  return false;
}

// Takes the lock, waiting until `deadline` for the screen or another command that holds it, and
// makes sure the file is still the one the name gives: a compaction may have put a new "tfc1" in
// its place between our open and our lock. Gives the length, or -1 when the name moved on and the
// open must be tried again.
off_t lockAndMeasure(const Descriptor& fd, const std::filesystem::path& path,
                     std::chrono::steady_clock::time_point deadline) {
  const SystemCalls& calls = fd.calls();
  if (!lockBefore([&] { return tryLockOnce(fd, path); }, deadline)) throw CardFileBusy();
  const struct stat opened = statusOf(fd, path, "measuring");
  checkPlainFile(opened, path);
  return stillNamed(calls, opened, path, "locking") ? opened.st_size : -1;
}

// A 32-bit hash of a card's 290 bytes of text, eight at a time.
std::uint32_t textHash(const std::uint8_t* text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull;
  std::size_t i = 0;
  for (; i + 8 <= kTextSize; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
  }
  for (; i < kTextSize; ++i) hash = (hash ^ text[i]) * 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 32;
  return static_cast<std::uint32_t>(hash);
}

// A new file that a killed import or deletion left beside tfc1 is of no use: tfc1 was whole
// throughout. Removing it is best effort; the next one made replaces it anyway.
void removeStaleNewFile(const SystemCalls& calls, const std::filesystem::path& path) {
  try {
    const std::filesystem::path stale = FileReplacement::temporaryFor(calls, path, kTemporaryFileName);
    retryInterrupted([&] { return calls.unlink(stale.c_str()); });
  } catch (const FileError&) {
  }
}

// The empty tfc1 an import made goes again when the import fails before it has it locked: a
// failed import leaves the folder as it was. Best effort, as the failure is what is reported.
void removeCreatedCardFile(const Descriptor& fd, const std::filesystem::path& path) {
  struct stat status {};
  if (retryInterrupted([&] { return fd.calls().fstat(fd.get(), &status); }) == 0 && status.st_size == 0)
    retryInterrupted([&] { return fd.calls().unlink(path.c_str()); });
}

// lockAndMeasure for an open that may have made tfc1: what it made goes when the lock cannot
// be taken for a failure of our own (another copy holding it keeps it).
off_t lockAndMeasureMade(const Descriptor& fd, const std::filesystem::path& path, bool created,
                         std::chrono::steady_clock::time_point deadline) {
  try {
    return lockAndMeasure(fd, path, deadline);
  } catch (const CardFileBusy&) {
    throw;
  } catch (const FileError&) {
    if (created) removeCreatedCardFile(fd, path);
    throw;
  }
}

// The moment a wait of `lockWait` for the lock, begun now, runs out.
std::chrono::steady_clock::time_point lockDeadline(std::chrono::milliseconds lockWait) {
  return std::chrono::steady_clock::now() + lockWait;
}

}  // namespace

CardAppend::CardAppend(Descriptor fd, std::filesystem::path directory, off_t length, bool created)
    : fd_(std::move(fd)),
      directory_(std::move(directory)),
      path_(directory_ / kCardFileName),
      cardCount_(checkedCardCount(static_cast<std::uint64_t>(length) / kRecordSize, path_)),
      created_(created) {}

CardAppend::CardAppend(CardAppend&& other) noexcept
    : fd_(std::move(other.fd_)),
      directory_(std::move(other.directory_)),
      path_(std::move(other.path_)),
      cardCount_(other.cardCount_),
      created_(std::exchange(other.created_, false)),
      committed_(other.committed_),
      lastFound_(other.lastFound_),
      indexed_(other.indexed_),
      index_(std::move(other.index_)),
      buckets_(std::move(other.buckets_)),
      bucketBits_(other.bucketBits_),
      held_(std::move(other.held_)),
      heldFirst_(other.heldFirst_),
      heldCount_(other.heldCount_),
      replacement_(std::move(other.replacement_)),
      pending_(std::move(other.pending_)),
      written_(other.written_),
      added_(other.added_) {
  other.replacement_.reset();
}

CardAppend::~CardAppend() {
  replacement_.reset();
  if (!created_ || committed_ || !fd_.isOpen()) return;
  // The empty tfc1 this import made goes again, unless another program has written to it.
  try {
    const struct stat opened = statusOf(fd_, path_, "checking");
    if (opened.st_size == 0 && stillNamed(fd_.calls(), opened, path_, "checking"))
      retryInterrupted([&] { return fd_.calls().unlink(path_.c_str()); });
  } catch (const FileError&) {
  }
}

CardAppend CardAppend::open(const std::filesystem::path& directory, const SystemCalls& calls,
                            std::chrono::milliseconds lockWait) {
  const std::filesystem::path path = directory / kCardFileName;
  struct stat status {};
  const bool created = retryInterrupted([&] { return calls.lstat(path.c_str(), &status); }) < 0;
  const auto deadline = lockDeadline(lockWait);
  CardAppend file = untilStillNamed([&]() -> std::optional<CardAppend> {
    // Without waiting: a FIFO in the card file's place is refused, never waited on.
    Descriptor fd = openRetrying(calls, path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isOpen()) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasureMade(fd, path, created, deadline);
    if (length < 0) return std::nullopt;
    return CardAppend(std::move(fd), directory, length, created);
  });
  removeStaleNewFile(calls, path);
  file.replacement_.emplace(FileReplacement::begin(calls, path, kTemporaryFileName));
  // A card file just created is only safe once its directory entry is on disk.
  if (created) syncDirectory(calls, directory, path);
  return file;
}

std::optional<CardAppend> CardAppend::openForCheck(const std::filesystem::path& directory,
                                                   const SystemCalls& calls,
                                                   std::chrono::milliseconds lockWait) {
  const std::filesystem::path path = directory / kCardFileName;
  const auto deadline = lockDeadline(lockWait);
  // A missing tfc1 is nothing to check against: the inner nothing.
  return untilStillNamed([&]() -> std::optional<std::optional<CardAppend>> {
    Descriptor fd = openRetrying(calls, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isOpen() && errno == ENOENT) return std::optional<CardAppend>();
    if (!fd.isOpen()) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasure(fd, path, deadline);
    if (length < 0) return std::nullopt;
    return std::optional<CardAppend>(CardAppend(std::move(fd), directory, length, false));
  });
}

// Reads the cards on file a block at a time, handing each block to `visit` with the number of its
// first card less one and how many cards it holds.
template <typename Visit>
void CardAppend::forEachBlock(Visit visit) const {
  std::vector<std::uint8_t> block(kBlockBytes);
  for (std::int64_t first = 0; first < cardCount_; first += static_cast<std::int64_t>(kBlockRecords)) {
    const auto cards = static_cast<std::size_t>(std::min<std::int64_t>(cardCount_ - first, kBlockRecords));
    readAll(block.data(), cards * kRecordSize, static_cast<off_t>(first) * static_cast<off_t>(kRecordSize));
    visit(block.data(), first, cards);
  }
}

void CardAppend::readCardsOnFile() {
  written_ = static_cast<off_t>(cardCount_) * static_cast<off_t>(kRecordSize);
  if (!replacement_) return;
  const Descriptor& out = replacement_->file();
  forEachBlock([&](const std::uint8_t* block, std::int64_t first, std::size_t cards) {
    const off_t offset = static_cast<off_t>(first) * static_cast<off_t>(kRecordSize);
    const Transfer put = writeAt(out.calls(), out.get(), block, cards * kRecordSize, offset);
    if (put.error != 0) throwFileError(put.error, path_, "adding cards");
  });
}

// Reads the cards on file into the index: a hash of each with its number, sorted.
void CardAppend::indexCards() {
  indexed_ = true;
  index_.reserve(static_cast<std::size_t>(cardCount_));
  forEachBlock([&](const std::uint8_t* block, std::int64_t first, std::size_t cards) {
    for (std::size_t k = 0; k < cards; ++k) {
      const auto number = static_cast<std::uint64_t>(first + static_cast<std::int64_t>(k) + 1);
      index_.push_back(static_cast<std::uint64_t>(textHash(block + k * kRecordSize + kSequenceSize)) << 32 |
                       number);
    }
  });
  std::sort(index_.begin(), index_.end());
  indexBuckets();
}

// About one bucket a card: a look-up then reads two words of the directory and a card or two.
void CardAppend::indexBuckets() {
  bucketBits_ = 1;
  while (bucketBits_ < 24 && (std::size_t{1} << bucketBits_) < index_.size()) ++bucketBits_;
  buckets_.assign((std::size_t{1} << bucketBits_) + 1, 0);
  std::size_t at = 0;
  for (std::size_t bucket = 0; bucket + 1 < buckets_.size(); ++bucket) {
    buckets_[bucket] = static_cast<std::uint32_t>(at);
    while (at < index_.size() && (index_[at] >> (64 - bucketBits_)) == bucket) ++at;
  }
  buckets_.back() = static_cast<std::uint32_t>(index_.size());
}

std::int32_t CardAppend::cardOnFile(const CardRecord& card) {
  if (cardCount_ == 0) return 0;
  const auto* text = reinterpret_cast<const std::uint8_t*>(card.text.data());
  const std::int32_t next = lastFound_ + 1;
  if (next <= cardCount_ && std::memcmp(recordOnFile(next) + kSequenceSize, text, kTextSize) == 0)
    return lastFound_ = next;
  const std::int32_t found = lookUp(text);
  if (found > 0) lastFound_ = found;
  return found;
}

// The first card on file whose text is this one; 0 when none is.
std::int32_t CardAppend::lookUp(const std::uint8_t* text) {
  if (!indexed_) indexCards();
  const std::uint64_t hash = static_cast<std::uint64_t>(textHash(text)) << 32;
  const std::size_t bucket = hash >> (64 - bucketBits_);
  const auto end = index_.begin() + buckets_[bucket + 1];
  for (auto it = std::lower_bound(index_.begin() + buckets_[bucket], end, hash);
       it != end && (*it >> 32) == hash >> 32; ++it) {
    // The hash only says where to look: the card on file must be equal in every byte.
    const auto number = static_cast<std::int32_t>(*it & 0xFFFFFFFFu);
    if (std::memcmp(recordOnFile(number) + kSequenceSize, text, kTextSize) == 0) return number;
  }
  return 0;
}

// The record of card `number` on file. A card just past the ones held is read with the cards after
// it, twice as many as were held each time, as an input in the file's order goes on to them; any
// other card alone, so that an input in another order reads no more than it needs.
const std::uint8_t* CardAppend::recordOnFile(std::int32_t number) {
  if (number < heldFirst_ || number >= heldFirst_ + heldCount_) {
    const bool walking = heldCount_ > 0 && number == heldFirst_ + heldCount_;
    heldCount_ =
        walking ? std::min({kHeldRecords, 2 * heldCount_, std::int64_t{cardCount_} - number + 1}) : 1;
    heldFirst_ = number;
    held_.resize(static_cast<std::size_t>(heldCount_) * kRecordSize);
    readAll(held_.data(), held_.size(), static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordSize));
  }
  return held_.data() + static_cast<std::size_t>(number - heldFirst_) * kRecordSize;
}

// Reads `count` bytes from `offset`; bytes past the end of the file read as 0.
void CardAppend::readAll(std::uint8_t* buffer, std::size_t count, off_t offset) const {
  const Transfer got = readAt(fd_.calls(), fd_.get(), buffer, count, offset);
  if (got.error != 0) throwFileError(got.error, path_, "reading");
  std::fill(buffer + got.bytes, buffer + count, std::uint8_t{0});
}

void CardAppend::add(CardRecord card) {
  card.sequence = checkedCardCount(
      static_cast<std::uint64_t>(cardCount_) + static_cast<std::uint64_t>(added_) + 1, path_);
  const std::size_t at = pending_.size();
  pending_.resize(at + kRecordSize);
  encodeCardInto(card, pending_.data() + at);
  ++added_;
  if (pending_.size() >= kBlockBytes) flush();
}

// Writes the cards held back into the new file.
void CardAppend::flush() {
  if (pending_.empty()) return;
  const Descriptor& out = replacement_->file();
  const Transfer put = writeAt(out.calls(), out.get(), pending_.data(), pending_.size(), written_);
  if (put.error != 0) throwFileError(put.error, path_, "adding cards");
  written_ += static_cast<off_t>(pending_.size());
  pending_.clear();
}

void CardAppend::commit() {
  if (added_ == 0) {  // nothing new: tfc1 stays as it is, made empty when there was none
    committed_ = true;
    return;
  }
  flush();
  // Locked before it is named tfc1, so that no copy of the screen can take it in between.
  const Descriptor& out = replacement_->file();
  if (retryInterrupted([&] { return out.calls().flock(out.get(), LOCK_EX | LOCK_NB); }) < 0)
    throwFileError(errno, replacement_->temporary(), "locking");
  replacement_->commit();
  committed_ = true;
}

void CardAppend::append(const std::vector<CardRecord>& cards) {
  readCardsOnFile();
  for (const CardRecord& card : cards) add(card);
  commit();
}

void CardAppend::forEachCard(const std::function<void(std::int32_t, const CardRecord&)>& visit) const {
  std::vector<std::uint8_t> block(kBlockBytes);
  CardRecord card;
  for (std::int64_t first = 0; first < cardCount_; first += static_cast<std::int64_t>(kBlockRecords)) {
    const auto cards = static_cast<std::size_t>(std::min<std::int64_t>(cardCount_ - first, kBlockRecords));
    readAll(block.data(), cards * kRecordSize, static_cast<off_t>(first) * static_cast<off_t>(kRecordSize));
    for (std::size_t k = 0; k < cards; ++k) {
      decodeCardInto(block.data() + k * kRecordSize, card);
      visit(static_cast<std::int32_t>(first + static_cast<std::int64_t>(k) + 1), card);
    }
  }
}

}  // namespace tf
