#include "cards/record_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tf {

namespace {

// createFresh gives up when a file of the name keeps coming back this many times.
constexpr int kCreateAttempts = 100;
// A walk down the file card by card, or one skipping stretches, keeps the kernel reading this far
// below it, asked for in pieces of kAdvicePiece, the nearest first: many large reads in flight
// for the disk instead of one small read per block, and the next block the walk needs is among
// the first to arrive.
constexpr off_t kReadAheadBytes = off_t{16} << 20;
constexpr off_t kAdvicePiece = off_t{1} << 20;
// A scan's read-ahead thread keeps this far below it, read in pieces that start at
// kFirstThreadPiece and double up to RecordFile::kReadAheadPiece: a card found near the start of
// the walk waits for one small piece, a long walk has the kernel reading large ones.
constexpr off_t kThreadAheadBytes = off_t{64} << 20;
constexpr off_t kFirstThreadPiece = off_t{4} << 20;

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

// Reads the stretch below a walk down the file into the page cache from threads of their own,
// ahead of the walk. Asked for with POSIX_FADV_WILLNEED, the kernel fills the cache page by page
// in the asker's time, which in the walk's own thread came on top of its copying; a plain read
// forward through each piece (one byte a page, on a descriptor of its own, so that the walk's
// reads do not spoil the kernel's sequential read-ahead) is read ahead in large pieces by the
// kernel itself, as for `cat`. Two readers take the pieces in turn: each new piece starts the
// kernel's read-ahead window small again, and with two pieces in flight the disk never waits for
// that. The threads live for one findByLetter only, so none is left while the program waits at a
// prompt or writes; they read nothing into the read-ahead block.
class ReadAheadThread {
 public:
  // `askedFrom` is the file's record of the lowest offset read ahead from; it is brought up to
  // date when the thread stops.
  ReadAheadThread(int fd, const SystemCalls& calls, off_t& askedFrom)
      : fd_(fd), calls_(&calls), fileAskedFrom_(&askedFrom) {}
  ReadAheadThread(const ReadAheadThread&) = delete;
  ReadAheadThread& operator=(const ReadAheadThread&) = delete;
  ~ReadAheadThread() { stop(); }

  // The walk is about to read the block at `blockStart`, below the one before: starts the thread
  // on the first call, wakes it when there is room for another piece, and waits while it has not
  // yet read ahead the piece that holds this block. False when no thread could be started.
  bool follow(off_t blockStart);

 private:
  void start(off_t blockStart);
  void run();
  // Brings the piece from `from` to `to` into the page cache; false when a read failed or the
  // thread was stopped before the end.
  bool readPiece(int own, off_t from, off_t to) const;
  void stop();
  // True when the stretch read ahead falls a whole piece short of the full distance.
  bool due() const {
    return claimedFrom_ > 0 && position_ - claimedFrom_ <= kThreadAheadBytes - RecordFile::kReadAheadPiece;
  }

  int fd_;
  const SystemCalls* calls_;
  off_t* fileAskedFrom_;
  std::mutex mutex_;
  // The thread waits on wake_ for the walk to move down; the walk on asked_ for the thread.
  std::condition_variable wake_;
  std::condition_variable asked_;
  off_t position_ = -1;
  // Everything from askedFrom_ up has been read ahead; the pieces from claimedFrom_ up are taken.
  off_t askedFrom_ = -1;
  off_t claimedFrom_ = -1;
  off_t piece_ = kFirstThreadPiece;
  // Pieces read while one above them is still being read: their end to their start.
  std::map<off_t, off_t> done_;
  // Also read without the lock, so that a stop does not wait for a piece to be read whole.
  std::atomic<bool> stopping_ = false;
  bool failed_ = false;
  std::array<std::thread, 2> threads_;
};

bool ReadAheadThread::follow(off_t blockStart) {
  std::unique_lock lock(mutex_);
  if (failed_) return false;
  position_ = blockStart;
  if (!threads_[0].joinable()) {
    start(blockStart);
    if (failed_) return false;
  }
  if (due()) wake_.notify_all();
  // The walk never reads below what was read ahead: its own small reads would only compete.
  asked_.wait(lock, [&] { return askedFrom_ <= blockStart; });
  return true;
}

// Goes on from what this walk had read ahead already, when that covers the block.
void ReadAheadThread::start(off_t blockStart) {
  const off_t before = *fileAskedFrom_;
  askedFrom_ = before >= 0 && before <= blockStart ? before : blockStart;
  claimedFrom_ = askedFrom_;
  // The thread takes no signal: the program's handlers restore the terminal on the main thread.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  for (std::thread& thread : threads_) {
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      failed_ = !threads_[0].joinable();  // read-ahead is only a help: the walk asks for it itself
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Reads ahead the next piece below whenever there is room for one, the nearest first. Without a
// descriptor of its own (no /proc) it asks with POSIX_FADV_WILLNEED; a read that fails ends the
// read-ahead, and the walk then meets the failure itself.
void ReadAheadThread::run() {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  const int own = RetryInterrupted([&] { return calls_->open(self, O_RDONLY | O_CLOEXEC, 0); });
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Tops the stretch up to the full distance, then sleeps until the walk has used a piece.
    if (claimedFrom_ <= 0 || position_ - claimedFrom_ >= kThreadAheadBytes) {
      wake_.wait(lock);
      continue;
    }
    const off_t to = claimedFrom_;
    const off_t from = std::max<off_t>(0, to - piece_);
    piece_ = std::min(2 * piece_, RecordFile::kReadAheadPiece);
    claimedFrom_ = from;
    lock.unlock();
    bool read = true;
    if (own >= 0) {
      read = readPiece(own, from, to);
    } else {
      calls_->fadvise(fd_, from, to - from, POSIX_FADV_WILLNEED);
    }
    lock.lock();
    // A piece left unfinished by a stop stays to be read; after a failed read none is.
    if (read) {
      done_[to] = from;
      for (auto next = done_.find(askedFrom_); next != done_.end(); next = done_.find(askedFrom_)) {
        askedFrom_ = next->second;
        done_.erase(next);
      }
    } else if (!stopping_) {
      askedFrom_ = claimedFrom_ = 0;
    }
    asked_.notify_one();
  }
  lock.unlock();
  if (own >= 0) calls_->close(own);
}

bool ReadAheadThread::readPiece(int own, off_t from, off_t to) const {
  // A piece already in the page cache (the usual case: a scan of a file read before) is passed
  // over: a read a page of it would only take processor time from the walk. The walk's own
  // descriptor is asked, being open for writing, so the kernel tells the truth about it.
  if (calls_->resident(fd_, from, to - from) == 1) return true;
  static const off_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  char byte = 0;
  for (off_t at = from; at < to; at += page) {
    if (stopping_.load(std::memory_order_relaxed)) return false;
    if (RetryInterrupted([&] { return calls_->pread(own, &byte, 1, at); }) < 0) return false;
  }
  return true;
}

void ReadAheadThread::stop() {
  if (!threads_[0].joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  *fileAskedFrom_ = askedFrom_;
}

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

void RecordFile::loadBlock(off_t blockStart, std::int32_t n, ReadAheadThread* ahead) {
  block_.resize(kBlockBytes);
  const bool walkingDown = lastLoaded_ >= 0 && blockStart < lastLoaded_;
  // A walk up, or a jump, starts the read-ahead below afresh.
  if (!walkingDown) askedFrom_ = -1;
  if (walkingDown && !(ahead && ahead->follow(blockStart))) readAheadBelow(blockStart);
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
    const off_t from = std::max<off_t>(0, askedFrom_ - kAdvicePiece);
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
  // A walk that skips stretches jumps; it asks for its read-ahead itself, jump by jump.
  ReadAheadThread ahead(fd_, *calls_, askedFrom_);
  ReadAheadThread* const walker = skipping ? nullptr : &ahead;
  while (n >= 1) {
    const off_t offset = recordOffset(n);
    const off_t stretch = skipping ? masks->stretchWithout(offset, bit) : -1;
    if (stretch >= 0) {
      n = static_cast<std::int32_t>(stretch / static_cast<off_t>(kRecordSize));
      continue;
    }
    const off_t blockStart = offset - offset % static_cast<off_t>(kBlockBytes);
    if (blockOffset_ != blockStart) loadBlock(blockStart, n, walker);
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
