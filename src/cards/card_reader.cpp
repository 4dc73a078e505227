#include "cards/card_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace tf {

namespace {

// The whole records in a file of `length` bytes.
std::int32_t WholeRecords(std::uint64_t length, const std::filesystem::path& path) {
  const std::uint64_t count = length / kRecordSize;
  if (count > static_cast<std::uint64_t>(INT32_MAX)) {
    throw FileError("Bad record number", path.filename().string() + ": more cards than can be numbered");
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace

std::optional<CardReader> CardReader::open(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) throwFileError(errno, path, "opening");
  struct stat status {};
  if (::fstat(fd, &status) < 0) {
    const int errorNumber = errno;
    ::close(fd);
    throwFileError(errorNumber, path, "opening");
  }
  // A pipe or a device in the card file's place would hang or never end.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    throwFileError(EISDIR, path, "opening: not a plain file");
  }
  // The cards are read once from start to end; the kernel may read ahead further.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  try {
    return CardReader(fd, path, WholeRecords(static_cast<std::uint64_t>(status.st_size), path));
  } catch (...) {
    ::close(fd);
    throw;
  }
}

CardReader::CardReader(int fd, std::filesystem::path path, std::int32_t cardCount)
    : fd_(fd), path_(std::move(path)), cardCount_(cardCount) {}

CardReader::CardReader(CardReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      cardCount_(other.cardCount_),
      cardNumber_(other.cardNumber_),
      block_(std::move(other.block_)),
      blockFirst_(other.blockFirst_),
      blockCards_(std::exchange(other.blockCards_, 0)) {}

CardReader& CardReader::operator=(CardReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    cardCount_ = other.cardCount_;
    cardNumber_ = other.cardNumber_;
    block_ = std::move(other.block_);
    blockFirst_ = other.blockFirst_;
    blockCards_ = std::exchange(other.blockCards_, 0);
  }
  return *this;
}

CardReader::~CardReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool CardReader::next(CardRecord& card) {
  if (cardNumber_ >= cardCount_) return false;
  const std::int32_t n = cardNumber_ + 1;
  if (n >= blockFirst_ + blockCards_) loadBlock();
  if (n >= blockFirst_ + blockCards_) return false;  // the file became shorter while it was read
  decodeCardInto(block_.data() + static_cast<std::size_t>(n - blockFirst_) * kRecordSize, card);
  cardNumber_ = n;
  return true;
}

// Reads the block of records that follows the last card given, up to the count taken at opening.
void CardReader::loadBlock() {
  const std::int32_t first = cardNumber_ + 1;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(RecordFile::kBlockRecords, cardCount_ - cardNumber_));
  block_.resize(wanted * kRecordSize);
  const off_t offset = static_cast<off_t>(first - 1) * static_cast<off_t>(kRecordSize);
  std::size_t done = 0;
  while (done < block_.size()) {
    const ssize_t got =
        ::pread(fd_, block_.data() + done, block_.size() - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const auto card = first + static_cast<std::int32_t>(done / kRecordSize);
      throwFileError(errno, path_, "reading card " + std::to_string(card));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  blockFirst_ = first;
  blockCards_ = static_cast<std::int32_t>(done / kRecordSize);
}

}  // namespace tf
