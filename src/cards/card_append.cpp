#include "cards/card_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "cards/card_file.h"

namespace tf {

namespace {

constexpr int kOpenAttempts = 100;

int openRetrying(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The start-up rule: a tail longer than half a record counts as one, exactly half when that makes
// the count even.
std::int32_t countOf(off_t length, const std::filesystem::path& path) {
  const auto bytes = static_cast<std::uint64_t>(length);
  std::uint64_t count = bytes / kRecordSize;
  const std::uint64_t tail = bytes % kRecordSize;
  if (tail > kRecordSize / 2 || (tail == kRecordSize / 2 && count % 2 == 1)) ++count;
  if (count > static_cast<std::uint64_t>(INT32_MAX))
    throw FileError("Bad record number", path.filename().string() + ": more cards than can be numbered");
  return static_cast<std::int32_t>(count);
}

// Closes the descriptor and throws the error met while `doing` something.
[[noreturn]] void failClosing(int fd, int errorNumber, const std::filesystem::path& path,
                              const std::string& doing) {
  ::close(fd);
  throwFileError(errorNumber, path, doing);
}

// Takes the lock without waiting and makes sure the file is still the one the name gives: a
// compaction may have put a new "tfc1" in its place between our open and our lock. Gives the
// length, or -1 when the name moved on and the open must be tried again.
off_t lockAndMeasure(int fd, const std::filesystem::path& path) {
  while (::flock(fd, LOCK_EX | LOCK_NB) < 0) {
    if (errno == EWOULDBLOCK) {
      ::close(fd);
      throw FileError("Permission denied", "tfc1: in use by another copy of Telefiler");
    }
    if (errno != EINTR) failClosing(fd, errno, path, "locking");
  }
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) < 0) failClosing(fd, errno, path, "measuring");
  if (!S_ISREG(opened.st_mode)) failClosing(fd, EISDIR, path, "opening: not a plain file");
  if (::stat(path.c_str(), &named) < 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
    ::close(fd);
    return -1;
  }
  return opened.st_size;
}

void syncDirectory(const std::filesystem::path& directory, const std::filesystem::path& path) {
  const int fd = openRetrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwFileError(errno, path, "opening its directory");
  int result;
  do {
    result = ::fsync(fd);
  } while (result < 0 && errno == EINTR);
  const int errorNumber = errno;
  ::close(fd);
  // Some file systems cannot sync a directory at all; their entries are as safe as they get.
  if (result < 0 && errorNumber != EINVAL) throwFileError(errorNumber, path, "saving its directory");
}

void readAll(int fd, std::uint8_t* buffer, std::size_t count, off_t offset,
             const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError(errno, path, "reading");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::fill(buffer + done, buffer + count, std::uint8_t{0});  // past the end reads as 0
}

}  // namespace

CardAppend::CardAppend(int fd, std::filesystem::path path, off_t length)
    : fd_(fd), path_(std::move(path)), length_(length), cardCount_(countOf(length, path_)) {}

CardAppend::CardAppend(CardAppend&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      length_(other.length_),
      cardCount_(other.cardCount_) {}

CardAppend::~CardAppend() {
  if (fd_ >= 0) ::close(fd_);
}

CardAppend CardAppend::open(const std::filesystem::path& directory) {
  const std::filesystem::path path = directory / kCardFileName;
  std::error_code ignored;
  const bool created = !std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = openRetrying(path, O_RDWR | O_CREAT | O_CLOEXEC);
    if (fd < 0) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasure(fd, path);
    if (length < 0) continue;
    CardAppend file(fd, path, length);
    // A card file just created is only safe once its directory entry is on disk.
    if (created) syncDirectory(directory, path);
    return file;
  }
  throw FileError("Permission denied", "tfc1 keeps being replaced by another program");
}

std::optional<CardAppend> CardAppend::openForCheck(const std::filesystem::path& directory) {
  const std::filesystem::path path = directory / kCardFileName;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return std::nullopt;
    if (fd < 0) throwFileError(errno, path, "opening");
    const off_t length = lockAndMeasure(fd, path);
    if (length >= 0) return CardAppend(fd, path, length);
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
    readAll(fd_, block.data(), static_cast<std::size_t>(cards) * kRecordSize,
            static_cast<off_t>(first - 1) * static_cast<off_t>(kRecordSize), path_);
    for (std::int32_t k = 0; k < cards; ++k) {
      decodeCardInto(block.data() + static_cast<std::size_t>(k) * kRecordSize, card);
      visit(first + k, card);
    }
  }
}

void CardAppend::writeAll(const std::vector<std::uint8_t>& bytes, off_t offset) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throwFileError(put < 0 ? errno : ENOSPC, path_, "adding cards");
    done += static_cast<std::size_t>(put);
  }
  int result;
  do {
    result = ::fsync(fd_);
  } while (result < 0 && errno == EINTR);
  if (result < 0) throwFileError(errno, path_, "saving to disk");
}

// Cuts the file back to its old length and writes back the part of a record that the new cards
// covered, then syncs; a failure here leaves nothing more to try.
void CardAppend::putBack(const std::vector<std::uint8_t>& tail) const noexcept {
  int result;
  do {
    result = ::ftruncate(fd_, length_);
  } while (result < 0 && errno == EINTR);
  std::size_t done = 0;
  const off_t start = length_ - static_cast<off_t>(tail.size());
  while (done < tail.size()) {
    const ssize_t put =
        ::pwrite(fd_, tail.data() + done, tail.size() - done, start + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  ::fsync(fd_);
}

void CardAppend::append(std::vector<CardRecord> cards) {
  if (cards.empty()) return;
  if (cards.size() > static_cast<std::size_t>(INT32_MAX - cardCount_))
    throw FileError("Bad record number", path_.filename().string() + ": more cards than can be numbered");
  std::vector<std::uint8_t> bytes(cards.size() * kRecordSize);
  for (std::size_t k = 0; k < cards.size(); ++k) {
    cards[k].sequence = cardCount_ + 1 + static_cast<std::int32_t>(k);
    encodeCardInto(cards[k], bytes.data() + k * kRecordSize);
  }
  const off_t offset = static_cast<off_t>(cardCount_) * static_cast<off_t>(kRecordSize);
  // A short tail that the count passed over is written over by the first new card: keep it.
  std::vector<std::uint8_t> tail(offset < length_ ? static_cast<std::size_t>(length_ - offset) : 0);
  if (!tail.empty()) readAll(fd_, tail.data(), tail.size(), offset, path_);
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
