#include "cards/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace tf {

namespace {

// createFresh gives up when a file of the name keeps coming back this many times.
constexpr int kCreateAttempts = 100;
// A walk down the file keeps the kernel reading this far below it, asked for in pieces of
// kReadAheadPiece, the nearest first: many large reads in flight for the disk instead of one
// small read per block, and the next block the walk needs is among the first to arrive.
constexpr off_t kReadAheadBytes = off_t{16} << 20;
constexpr off_t kReadAheadPiece = off_t{1} << 20;

// The first character of the company after its leading blanks, a lower-case letter as its
// capital; a blank when the company is blanks only.
char FirstLetter(const std::uint8_t* record) {
  const std::uint8_t* company = record + layoutOf(Field::company).offset;
  const std::size_t width = layoutOf(Field::company).width;
  std::size_t i = 0;
  while (i < width && company[i] == ' ') ++i;
  if (i == width) return ' ';
  const char first = static_cast<char>(company[i]);
  return first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
}

// The bit of a letter A to Z in a mask; 0 for any other character.
std::uint32_t LetterBit(char letter) {
  return letter >= 'A' && letter <= 'Z' ? std::uint32_t{1} << (letter - 'A') : 0;
}

off_t recordOffset(std::int32_t n) { return static_cast<off_t>(n - 1) * static_cast<off_t>(kRecordSize); }

std::string cardWords(const char* verb, std::int32_t n) {
  return std::string(verb) + " card " + std::to_string(n);
}

// A record number below 1 names no record.
void checkRecordNumber(const std::filesystem::path& path, std::int32_t n, const char* verb) {
  if (n < 1) throw FileError("Bad record number", path.filename().string() + ": " + cardWords(verb, n));
}

int openRetrying(const SystemCalls& calls, const std::filesystem::path& path, int flags) {
  return RetryInterrupted([&] { return calls.open(path.c_str(), flags, 0666); });
}

}  // namespace

std::string fileErrorMessage(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:   // the directory cannot be written: to the user, a refusal like any other
    case EAGAIN:  // a lock held by another program (EWOULDBLOCK is the same number)
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EIO:
      return "Device I/O error";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENAMETOOLONG:
      return "Bad file name";
    case EXDEV:
      return "Rename across disks";
    case EISDIR:
    case ELOOP:  // a symbolic link where a plain file was needed
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case ENOLCK:
      return "Path/File access error";
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return "Disk not ready";
    case EBADMSG:
    case EUCLEAN:
      return "Disk-media error";
    default:
      return "Device I/O error";
  }
}

void throwFileError(int errorNumber, const std::filesystem::path& path, const std::string& doing) {
  throw FileError(fileErrorMessage(errorNumber), path.filename().string() + ": " + doing);
}

RecordFile::RecordFile(int fd, std::filesystem::path path, const SystemCalls& calls)
    : fd_(fd), path_(std::move(path)), calls_(&calls) {}

RecordFile RecordFile::open(const std::filesystem::path& path, const SystemCalls& calls) {
  const int fd = openRetrying(calls, path, O_RDWR | O_CREAT | O_CLOEXEC);
  if (fd < 0) throwFileError(errno, path, "opening");
  RecordFile file(fd, path, calls);
  struct stat status {};
  if (RetryInterrupted([&] { return calls.fstat(fd, &status); }) < 0) file.fail(errno, "opening");
  // A pipe or a device in the card file's place would hang or fail record by record.
  if (!S_ISREG(status.st_mode)) throwFileError(EISDIR, path, "opening: not a plain file");
  return file;
}

// A stale entry of the name (a file, or a symbolic link pointing anywhere) is removed, never
// written through; O_EXCL makes the create fail rather than reuse whatever appears in between.
RecordFile RecordFile::createFresh(const std::filesystem::path& path, const SystemCalls& calls) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    if (RetryInterrupted([&] { return calls.unlink(path.c_str()); }) < 0 && errno != ENOENT)
      throwFileError(errno, path, "removing the old file");
    const int fd = openRetrying(calls, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return RecordFile(fd, path, calls);
    if (errno != EEXIST) throwFileError(errno, path, "creating");
  }
  throwFileError(EEXIST, path, "creating: the name keeps being taken");
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      calls_(other.calls_),
      lastRecord_(other.lastRecord_),
      block_(std::move(other.block_)),
      blockOffset_(std::exchange(other.blockOffset_, -1)),
      pending_(std::move(other.pending_)),
      pendingBytes_(std::exchange(other.pendingBytes_, 0)),
      pendingOffset_(other.pendingOffset_),
      lastLoaded_(std::exchange(other.lastLoaded_, -1)),
      askedFrom_(std::exchange(other.askedFrom_, -1)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    calls_ = other.calls_;
    lastRecord_ = other.lastRecord_;
    block_ = std::move(other.block_);
    blockOffset_ = std::exchange(other.blockOffset_, -1);
    pending_ = std::move(other.pending_);
    pendingBytes_ = std::exchange(other.pendingBytes_, 0);
    pendingOffset_ = other.pendingOffset_;
    lastLoaded_ = std::exchange(other.lastLoaded_, -1);
    askedFrom_ = std::exchange(other.askedFrom_, -1);
  }
  return *this;
}

RecordFile::~RecordFile() { release(); }

// Closes without reporting: records still held back are written if they can be.
void RecordFile::release() noexcept {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    // Nothing can be reported from here; a failure that matters was reported by sync().
  }
  calls_->close(fd_);
  fd_ = -1;
}

void RecordFile::close() {
  if (fd_ < 0) return;
  flush();
  const int fd = std::exchange(fd_, -1);
  blockOffset_ = -1;
  // Linux frees the descriptor even when close fails, so it is never closed twice.
  if (calls_->close(fd) < 0 && errno != EINTR) throwFileError(errno, path_, "closing");
}

void RecordFile::fail(int errorNumber, const std::string& doing) const {
  throwFileError(errorNumber, path_, doing);
}

std::uint64_t recordCountOfLength(std::uint64_t length) {
  std::uint64_t count = length / kRecordSize;
  const std::uint64_t tail = length % kRecordSize;
  if (tail > kRecordSize / 2 || (tail == kRecordSize / 2 && count % 2 == 1)) ++count;
  return count;
}

off_t RecordFile::length() {
  flush();
  struct stat status {};
  if (RetryInterrupted([&] { return calls_->fstat(fd_, &status); }) < 0) fail(errno, "measuring");
  return status.st_size;
}

void RecordFile::truncate(off_t length) {
  flush();
  blockOffset_ = -1;
  if (RetryInterrupted([&] { return calls_->ftruncate(fd_, length); }) < 0)
    fail(errno, "restoring its length");
}

std::int32_t RecordFile::recordCount() {
  const std::uint64_t count = recordCountOfLength(static_cast<std::uint64_t>(length()));
  if (count > static_cast<std::uint64_t>(INT32_MAX)) {
    throw FileError("Bad record number", path_.filename().string() + ": more cards than can be numbered");
  }
  return static_cast<std::int32_t>(count);
}

CardRecord RecordFile::read(std::int32_t n) {
  CardRecord card;
  read(n, card);
  return card;
}

void RecordFile::read(std::int32_t n, CardRecord& card) {
  checkRecordNumber(path_, n, "reading");
  flush();
  decodeCardInto(recordBytes(n), card);
  lastRecord_ = n;
}

// The 294 bytes of record n inside the read-ahead block, loading the block that holds it.
const std::uint8_t* RecordFile::recordBytes(std::int32_t n) {
  const off_t offset = recordOffset(n);
  const off_t blockStart = offset - offset % static_cast<off_t>(kBlockBytes);
  if (blockOffset_ != blockStart) loadBlock(blockStart, n);
  return block_.data() + (offset - blockStart);
}

void RecordFile::loadBlock(off_t blockStart, std::int32_t n) {
  block_.resize(kBlockBytes);
  // A walk up, or a jump, starts the read-ahead below afresh.
  if (lastLoaded_ < 0 || blockStart >= lastLoaded_) askedFrom_ = -1;
  if (lastLoaded_ >= 0 && blockStart < lastLoaded_) readAheadBelow(blockStart);
  lastLoaded_ = blockStart;
  blockOffset_ = -1;
  readAt(blockStart, block_.data(), kBlockBytes, n);
  blockOffset_ = blockStart;
}

// Asks the kernel to read the next stretch below a walk down the file; only advice, so a refusal
// changes nothing.
void RecordFile::readAheadBelow(off_t blockStart) {
  if (askedFrom_ < 0 || askedFrom_ > blockStart) askedFrom_ = blockStart;
  while (askedFrom_ > 0 && blockStart - askedFrom_ < kReadAheadBytes) {
    const off_t from = std::max<off_t>(0, askedFrom_ - kReadAheadPiece);
    calls_->fadvise(fd_, from, askedFrom_ - from, POSIX_FADV_WILLNEED);
    askedFrom_ = from;
  }
}

void LetterMasks::start(off_t length, std::size_t blockBytes) {
  const auto blocks = static_cast<std::size_t>(length / static_cast<off_t>(blockBytes)) + 1;
  const std::size_t perMask = (blocks + kMostMasks - 1) / kMostMasks;
  groupBytes_ = static_cast<off_t>(perMask * blockBytes);
  masks_.assign((blocks + perMask - 1) / perMask, 0);
}

void LetterMasks::add(off_t offset, std::uint32_t mask) {
  const auto group = static_cast<std::size_t>(offset / groupBytes_);
  if (group < masks_.size()) masks_[group] |= mask;
}

off_t LetterMasks::stretchWithout(off_t offset, std::uint32_t bit) const {
  const auto group = static_cast<std::size_t>(offset / groupBytes_);
  if (group >= masks_.size() || (masks_[group] & bit) != 0) return -1;
  return offset - offset % groupBytes_;
}

// Adds the letters of every record of the loaded block to the mask of its stretch.
void RecordFile::noteLetters(LetterMasks& masks) {
  std::uint32_t mask = 0;
  for (std::size_t at = 0; at < kBlockBytes; at += kRecordSize)
    mask |= LetterBit(FirstLetter(block_.data() + at));
  masks.add(blockOffset_, mask);
}

std::int32_t RecordFile::findByLetter(std::int32_t n, char letter, CardRecord& card, LetterMasks* masks) {
  flush();
  const bool recording = masks && !masks->complete_;
  const std::uint32_t bit = LetterBit(letter);
  const bool skipping = masks && masks->complete_ && bit != 0;
  if (recording && masks->masks_.empty()) masks->start(length(), kBlockBytes);
  while (n >= 1) {
    const off_t offset = recordOffset(n);
    const off_t stretch = skipping ? masks->stretchWithout(offset, bit) : -1;
    if (stretch >= 0) {
      n = static_cast<std::int32_t>(stretch / static_cast<off_t>(kRecordSize));
      continue;
    }
    const off_t blockStart = offset - offset % static_cast<off_t>(kBlockBytes);
    if (blockOffset_ != blockStart) loadBlock(blockStart, n);
    if (recording) noteLetters(*masks);
    if (matchInBlock(n, blockStart, letter)) {
      decodeCardInto(block_.data() + (recordOffset(n) - blockStart), card);
      card.stripLeadingBlanks(Field::company);
      lastRecord_ = n;
      return n;
    }
  }
  if (recording) masks->complete_ = true;
  return 0;
}

// Walks n down through the loaded block to the first record whose company begins with the
// letter; true when it found one, else n is left just below the block.
bool RecordFile::matchInBlock(std::int32_t& n, off_t blockStart, char letter) const {
  const auto firstInBlock = static_cast<std::int32_t>(blockStart / static_cast<off_t>(kRecordSize) + 1);
  for (; n >= firstInBlock; --n) {
    if (FirstLetter(block_.data() + (recordOffset(n) - blockStart)) == letter) return true;
  }
  return false;
}

void RecordFile::readRecords(std::int64_t first, std::size_t count, std::uint8_t* bytes) {
  flush();
  const auto n = static_cast<std::int32_t>(first);
  readAt(recordOffset(n), bytes, count * kRecordSize, n);
}

void RecordFile::writeRecords(std::int64_t first, const std::uint8_t* bytes, std::size_t count) {
  flush();
  if (count == 0) return;
  const auto n = static_cast<std::int32_t>(first);
  writeAt(recordOffset(n), bytes, count * kRecordSize, n);
  lastRecord_ = static_cast<std::int32_t>(first + static_cast<std::int64_t>(count) - 1);
}

// A write that overlaps the read-ahead block is copied into it, so later reads see it.
void RecordFile::patchBlock(off_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (blockOffset_ < 0) return;
  const off_t start = std::max(offset, blockOffset_);
  const off_t end =
      std::min(offset + static_cast<off_t>(count), blockOffset_ + static_cast<off_t>(kBlockBytes));
  if (start >= end) return;
  std::memcpy(block_.data() + (start - blockOffset_), bytes + (start - offset),
              static_cast<std::size_t>(end - start));
}

void RecordFile::readAt(off_t offset, std::uint8_t* buffer, std::size_t count, std::int32_t n) {
  const Transfer got = ReadAt(*calls_, fd_, buffer, count, offset);
  if (got.error != 0) fail(got.error, cardWords("reading", n));
  std::memset(buffer + got.bytes, 0, count - got.bytes);
}

void RecordFile::writeAt(off_t offset, const std::uint8_t* buffer, std::size_t count, std::int32_t n) {
  const Transfer put = WriteAt(*calls_, fd_, buffer, count, offset);
  if (put.error != 0) {
    // Part of the write may have reached the file: the block no longer knows what it holds.
    blockOffset_ = -1;
    fail(put.error, cardWords("writing", n));
  }
  patchBlock(offset, buffer, count);
}

void RecordFile::write(std::int32_t n, const CardRecord& card) {
  checkRecordNumber(path_, n, "writing");
  flush();
  const auto bytes = encodeCard(card);
  writeAt(recordOffset(n), bytes.data(), bytes.size(), n);
  lastRecord_ = n;
}

void RecordFile::writeSequence(std::int32_t n, std::int32_t sequence) {
  checkRecordNumber(path_, n, "writing");
  flush();
  CardRecord card;
  card.sequence = sequence;
  const auto bytes = encodeCard(card);
  writeAt(recordOffset(n), bytes.data(), kSequenceSize, n);
  lastRecord_ = n;
}

void RecordFile::writeNext(const CardRecord& card) {
  if (lastRecord_ == INT32_MAX) {
    throw FileError("Bad record number", path_.filename().string() + ": writing past the last card number");
  }
  const std::int32_t n = lastRecord_ + 1;
  if (pendingBytes_ == 0) {
    pending_.resize(kBlockBytes);
    pendingOffset_ = recordOffset(n);
  }
  encodeCardInto(card, pending_.data() + pendingBytes_);
  pendingBytes_ += kRecordSize;
  lastRecord_ = n;
  if (pendingBytes_ == kBlockBytes) flush();
}

void RecordFile::flush() {
  if (pendingBytes_ == 0) return;
  const auto first = static_cast<std::int32_t>(pendingOffset_ / static_cast<off_t>(kRecordSize) + 1);
  // A failed write drops what was held back: it is not tried again on the way out.
  const std::size_t count = std::exchange(pendingBytes_, 0);
  writeAt(pendingOffset_, pending_.data(), count, first);
}

void RecordFile::sync() {
  flush();
  if (RetryInterrupted([&] { return calls_->fsync(fd_); }) < 0) fail(errno, "saving to disk");
}

void RecordFile::syncData() {
  flush();
  if (RetryInterrupted([&] { return calls_->fdatasync(fd_); }) < 0) fail(errno, "saving to disk");
}

bool RecordFile::tryLock() {
  if (RetryInterrupted([&] { return calls_->flock(fd_, LOCK_EX | LOCK_NB); }) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  fail(errno, "locking");
}

void RecordFile::renameTo(const std::filesystem::path& newPath, const std::filesystem::path& shownName) {
  flush();
  if (RetryInterrupted([&] { return calls_->rename(path_.c_str(), newPath.c_str()); }) < 0)
    fail(errno, "renaming to " + newPath.filename().string());
  path_ = shownName.empty() ? newPath : shownName;
}

}  // namespace tf
