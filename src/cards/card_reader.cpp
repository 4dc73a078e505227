#include "cards/card_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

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

std::optional<CardReader> CardReader::open(const std::filesystem::path& path, const SystemCalls& calls) {
  Descriptor fd(RetryInterrupted([&] { return calls.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); }), calls);
  if (fd.get() < 0 && errno == ENOENT) return std::nullopt;
  if (fd.get() < 0) throwFileError(errno, path, "opening");
  struct stat status {};
  if (RetryInterrupted([&] { return calls.fstat(fd.get(), &status); }) < 0)
    throwFileError(errno, path, "opening");
  // A pipe or a device in the card file's place would hang or never end.
  if (!S_ISREG(status.st_mode)) throwFileError(EISDIR, path, "opening: not a plain file");
  // The cards are read once from start to end; the kernel may read ahead further.
  calls.fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const std::int32_t cardCount = WholeRecords(static_cast<std::uint64_t>(status.st_size), path);
  return CardReader(std::move(fd), path, cardCount);
}

CardReader::CardReader(Descriptor fd, std::filesystem::path path, std::int32_t cardCount)
    : fd_(std::move(fd)), path_(std::move(path)), cardCount_(cardCount) {}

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
  const Transfer got = ReadAt(fd_.calls(), fd_.get(), block_.data(), block_.size(), offset);
  if (got.error != 0) {
    const auto card = first + static_cast<std::int32_t>(got.bytes / kRecordSize);
    throwFileError(got.error, path_, "reading card " + std::to_string(card));
  }
  blockFirst_ = first;
  blockCards_ = static_cast<std::int32_t>(got.bytes / kRecordSize);
}

}  // namespace tf
