#include "cards/card_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "cards/card_file_checks.h"
#include "os/file_status.h"

namespace tf {

std::optional<CardReader> CardReader::open(const std::filesystem::path& path, const SystemCalls& calls) {
  // Without waiting: a FIFO in the card file's place would block the open until a writer came.
  Descriptor fd = openRetrying(calls, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (!fd.isOpen() && errno == ENOENT) return std::nullopt;
  if (!fd.isOpen()) throwFileError(errno, path, "opening");
  const struct stat status = statusOf(fd, path, "opening");
  checkPlainFile(status, path);
  // The cards are read once from start to end; the kernel may read ahead further.
  calls.fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // Only whole records: a save under way may have left part of one at the end.
  const std::int32_t cardCount =
      checkedCardCount(static_cast<std::uint64_t>(status.st_size) / kRecordSize, path);
  return CardReader(std::move(fd), path, cardCount, status);
}

CardReader::CardReader(Descriptor fd, std::filesystem::path path, std::int32_t cardCount,
                       const struct stat& status)
    : fd_(std::move(fd)),
      path_(std::move(path)),
      cardCount_(cardCount),
      device_(status.st_dev),
      inode_(status.st_ino) {}

bool CardReader::next(CardRecord& card) {
  if (cardNumber_ >= cardCount_) return false;
  const std::int32_t n = cardNumber_ + 1;
  if (n >= blockFirst_ + blockCards_) loadBlock();
  if (n >= blockFirst_ + blockCards_) return false;  // the file became shorter while it was read
  decodeCardInto(block_.data() + static_cast<std::size_t>(n - blockFirst_) * kRecordSize, card);
  cardNumber_ = n;
  return true;
}

CardReader::Records CardReader::nextRecords() {
  if (cardNumber_ >= cardCount_) return {};
  const std::int32_t first = cardNumber_ + 1;
  if (first >= blockFirst_ + blockCards_) loadBlock();
  const std::int32_t count = blockFirst_ + blockCards_ - first;
  if (count <= 0) return {};  // the file became shorter while it was read
  cardNumber_ = first + count - 1;
  const std::size_t start = static_cast<std::size_t>(first - blockFirst_) * kRecordSize;
  return {first, std::span<const std::uint8_t>(block_).subspan(
                     start, static_cast<std::size_t>(count) * kRecordSize)};
}

// Reads the block of records that follows the last card given, up to the count taken at opening.
void CardReader::loadBlock() {
  const std::int32_t first = cardNumber_ + 1;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(RecordFile::kBlockRecords, cardCount_ - cardNumber_));
  block_.resize(wanted * kRecordSize);
  const off_t offset = static_cast<off_t>(first - 1) * static_cast<off_t>(kRecordSize);
  const Transfer got = readAt(fd_.calls(), fd_.get(), block_.data(), block_.size(), offset);
  if (got.error != 0) {
    const auto card = first + static_cast<std::int32_t>(got.bytes / kRecordSize);
    throwFileError(got.error, path_, "reading card " + std::to_string(card));
  }
  blockFirst_ = first;
  blockCards_ = static_cast<std::int32_t>(got.bytes / kRecordSize);
}

}  // namespace tf
