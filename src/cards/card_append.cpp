#include "cards/card_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "cards/card_file.h"
#include "cards/file_replacement.h"
#include "cards/file_status.h"

namespace tf {

namespace {

constexpr int kOpenAttempts = 100;

// Takes the lock without waiting and makes sure the file is still the one the name gives: a
// compaction may have put a new "tfc1" in its place between our open and our lock. Gives the
// length, or -1 when the name moved on and the open must be tried again.
off_t lockAndMeasure(const Descriptor& fd, const std::filesystem::path& path) {
  const SystemCalls& calls = fd.calls();
  if (retryInterrupted([&] { return calls.flock(fd.get(), LOCK_EX | LOCK_NB); }) < 0) {
    if (errno == EWOULDBLOCK)
      throw FileError("Permission denied", "tfc1: in use by another copy of Telefiler");
    throwFileError(errno, path, "locking");
  }
  const struct stat opened = statusOf(fd, path, "measuring");
  checkPlainFile(opened, path);
  return stillNamed(calls, opened, path, "locking") ? opened.st_size : -1;
}

}  // namespace

CardAppend::CardAppend(Descriptor fd, std::filesystem::path path, off_t length)
    : fd_(std::move(fd)),
      path_(std::move(path)),
      length_(length),
      cardCount_(checkedCardCount(recordCountOfLength(static_cast<std::uint64_t>(length)), path_)) {}

CardAppend CardAppend::open(const std::filesystem::path& directory, const SystemCalls& calls) {
  const std::filesystem::path path = directory / kCardFileName;
  struct stat status {};
  const bool created = retryInterrupted([&] { return calls.lstat(path.c_str(), &status); }) < 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Without waiting: a FIFO in the card file's place is refused, never waited on.
    Descriptor fd = openRetrying(calls, path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isOpen()) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasure(fd, path);
    if (length < 0) continue;
    CardAppend file(std::move(fd), path, length);
    // A card file just created is only safe once its directory entry is on disk.
    if (created) syncDirectory(calls, directory, path);
    return file;
  }
  throw FileError("Permission denied", "tfc1 keeps being replaced by another program");
}

std::optional<CardAppend> CardAppend::openForCheck(const std::filesystem::path& directory,
                                                   const SystemCalls& calls) {
  const std::filesystem::path path = directory / kCardFileName;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    Descriptor fd = openRetrying(calls, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isOpen() && errno == ENOENT) return std::nullopt;
    if (!fd.isOpen()) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasure(fd, path);
    if (length >= 0) return CardAppend(std::move(fd), path, length);
  }
  throw FileError("Permission denied", "tfc1 keeps being replaced by another program");
}

void CardAppend::forEachCard(const std::function<void(std::int32_t, const CardRecord&)>& visit) const {
  std::vector<std::uint8_t> block(RecordFile::kBlockBytes);
  CardRecord card;
  for (std::int32_t first = 1; first <= cardCount_;
       first += static_cast<std::int32_t>(RecordFile::kBlockRecords)) {
    const std::int32_t cards =
        std::min<std::int32_t>(cardCount_ - first + 1, static_cast<std::int32_t>(RecordFile::kBlockRecords));
    readAll(block.data(), static_cast<std::size_t>(cards) * kRecordSize,
            static_cast<off_t>(first - 1) * static_cast<off_t>(kRecordSize));
    for (std::int32_t k = 0; k < cards; ++k) {
      decodeCardInto(block.data() + static_cast<std::size_t>(k) * kRecordSize, card);
      visit(first + k, card);
    }
  }
}

// Reads `count` bytes from `offset`; bytes past the end of the file read as 0.
void CardAppend::readAll(std::uint8_t* buffer, std::size_t count, off_t offset) const {
  const Transfer got = readAt(fd_.calls(), fd_.get(), buffer, count, offset);
  if (got.error != 0) throwFileError(got.error, path_, "reading");
  std::fill(buffer + got.bytes, buffer + count, std::uint8_t{0});
}

void CardAppend::writeAll(const std::vector<std::uint8_t>& bytes, off_t offset) const {
  const SystemCalls& calls = fd_.calls();
  const Transfer put = writeAt(calls, fd_.get(), bytes.data(), bytes.size(), offset);
  if (put.error != 0) throwFileError(put.error, path_, "adding cards");
  if (retryInterrupted([&] { return calls.fsync(fd_.get()); }) < 0)
    throwFileError(errno, path_, "saving to disk");
}

// Cuts the file back to its old length and writes back the part of a record that the new cards
// covered, then syncs; a failure here leaves nothing more to try.
void CardAppend::putBack(const std::vector<std::uint8_t>& tail) const noexcept {
  const SystemCalls& calls = fd_.calls();
  retryInterrupted([&] { return calls.ftruncate(fd_.get(), length_); });
  writeAt(calls, fd_.get(), tail.data(), tail.size(), length_ - static_cast<off_t>(tail.size()));
  retryInterrupted([&] { return calls.fsync(fd_.get()); });
}

void CardAppend::append(std::vector<CardRecord> cards) {
  if (cards.empty()) return;
  checkedCardCount(static_cast<std::uint64_t>(cardCount_) + cards.size(), path_);
  std::vector<std::uint8_t> bytes(cards.size() * kRecordSize);
  for (std::size_t k = 0; k < cards.size(); ++k) {
    cards[k].sequence = cardCount_ + 1 + static_cast<std::int32_t>(k);
    encodeCardInto(cards[k], bytes.data() + k * kRecordSize);
  }
  const off_t offset = static_cast<off_t>(cardCount_) * static_cast<off_t>(kRecordSize);
  // A short tail that the count passed over is written over by the first new card: keep it.
  std::vector<std::uint8_t> tail(offset < length_ ? static_cast<std::size_t>(length_ - offset) : 0);
  if (!tail.empty()) readAll(tail.data(), tail.size(), offset);
  try {
    writeAll(bytes, offset);
  } catch (...) {
    putBack(tail);
    throw;
  }
  length_ = offset + static_cast<off_t>(bytes.size());
  cardCount_ += static_cast<std::int32_t>(cards.size());
}

}  // namespace tf
