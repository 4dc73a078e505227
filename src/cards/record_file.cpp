/*
 * Reads and writes numbered records of one file through two buffers: an aligned block that serves
 * single reads, and a run of records that writeNext holds back. Methods such as read, write,
 * length and truncate flush that run before they touch the file, so the file is current when they
 * act. Writes of records end in writeBytes, which also patches the read block, so it need not be
 * loaded again. The last record number, set by read and by the writes, tells writeNext where to go
 * on.
 */
#include "cards/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "cards/card_file_checks.h"
#include "os/file_replacement.h"
#include "os/file_status.h"

namespace tf {

namespace {

std::string cardWords(const char* verb, std::int32_t n) {
  return std::string(verb) + " card " + std::to_string(n);
}

}  // namespace

RecordFile::RecordFile(Descriptor fd, std::filesystem::path path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

RecordFile RecordFile::open(const std::filesystem::path& path, const SystemCalls& calls) {
  // Without waiting: a FIFO in the card file's place is refused, never waited on.
  Descriptor fd = openRetrying(calls, path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC);
  if (!fd.isOpen()) throwFileError(errno, path, "opening");
  // The status comes from the open descriptor, so the file checked is the one that will be used,
  // even if the name changes hands meanwhile.
  checkPlainFile(statusOf(fd, path, "opening"), path);
  return RecordFile(std::move(fd), path);
}

RecordFile RecordFile::createFresh(const std::filesystem::path& path, const SystemCalls& calls) {
  return RecordFile(createFreshFile(calls, path), path);
}

// The other file's state is swapped for a fresh one: a plain move would empty its vectors but
// leave blockOffset and pendingBytes describing them.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)), held_(std::exchange(other.held_, {})) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    // Comes before the new descriptor moves in, because the held records belong to the old file.
    release();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, {});
  }
  return *this;
}

RecordFile::~RecordFile() { release(); }

// Closes without reporting: records still held back are written if they can be.
void RecordFile::release() noexcept {
  if (!fd_.isOpen()) return;
  try {
    flush();
  } catch (...) {
    // Nothing can be reported from here; a failure that matters was reported by sync().
  }
  fd_.close();
}

void RecordFile::close() {
  if (!fd_.isOpen()) return;
  // If this throws, the descriptor is still owned and pendingBytes is already 0, so the destructor
  // closes the file without writing again.
  flush();
  const SystemCalls& calls = fd_.calls();
  const int fd = fd_.release();
  held_.blockOffset = -1;
  // Linux frees the descriptor even when close fails, so it is never closed twice.
  if (calls.close(fd) < 0 && errno != EINTR) throwFileError(errno, path_, "closing");
}

void RecordFile::fail(int errorNumber, const std::string& doing) const {
  throwFileError(errorNumber, path_, doing);
}

// A record number below 1 names no record.
void RecordFile::checkRecordNumber(std::int32_t n, const char* verb) const {
  // Offsets count from record 1, so n = 0 would give byte -294.
  if (n < 1) throw FileError("Bad record number", path_.filename().string() + ": " + cardWords(verb, n));
}

off_t RecordFile::length() {
  flush();
  return statusOf(fd_, path_, "measuring").st_size;
}

void RecordFile::truncate(off_t length) {
  // Held records go out before the cut; flushed later, they could lengthen the file again.
  flush();
  held_.blockOffset = -1;
  if (retryInterrupted([&] { return fd_.calls().ftruncate(fd_.get(), length); }) < 0)
    fail(errno, "restoring its length");
}

std::int32_t RecordFile::recordCount() {
  return checkedCardCount(recordCountOfLength(static_cast<std::uint64_t>(length())), path_);
}

CardRecord RecordFile::read(std::int32_t n) {
  CardRecord card;
  read(n, card);
  return card;
}

void RecordFile::read(std::int32_t n, CardRecord& card) {
  checkRecordNumber(n, "reading");
  flush();
  decodeCardInto(recordBytes(n), card);
  held_.lastRecord = n;
}

// Neither checks n, flushes nor notes the last record; read does all that around it. With
// 131,712-byte blocks, record 450 begins at 132,006, so its block starts at 131,712 and the
// pointer lies 294 bytes in. The pointer's bytes change once another block is loaded.
const std::uint8_t* RecordFile::recordBytes(std::int32_t n, ReadAheadThread* thread) {
  const off_t offset = offsetOf(n);
  const off_t blockStart = offset - offset % static_cast<off_t>(kBlockBytes);
  if (held_.blockOffset != blockStart) loadBlock(blockStart, n, thread);
  return held_.block.data() + (offset - blockStart);
}

void RecordFile::loadBlock(off_t blockStart, std::int32_t n, ReadAheadThread* thread) {
  held_.block.resize(kBlockBytes);
  held_.readAhead.beforeLoading(fd_, blockStart, thread);
  // Marked empty until the read succeeds: a failed read may have overwritten part of the old
  // block.
  held_.blockOffset = -1;
  readBytes(blockStart, held_.block.data(), kBlockBytes, n);
  held_.blockOffset = blockStart;
}

void RecordFile::readRecords(std::int64_t first, std::size_t count, std::uint8_t* bytes) {
  flush();
  const auto n = static_cast<std::int32_t>(first);
  // Goes straight to the file, leaving the block and the last record number as they were.
  readBytes(offsetOf(n), bytes, count * kRecordSize, n);
}

void RecordFile::writeRecords(std::int64_t first, const std::uint8_t* bytes, std::size_t count) {
  flush();
  // With no records, the sum below would set the last record to first - 1.
  if (count == 0) return;
  const auto n = static_cast<std::int32_t>(first);
  writeBytes(offsetOf(n), bytes, count * kRecordSize, n);
  held_.lastRecord = static_cast<std::int32_t>(first + static_cast<std::int64_t>(count) - 1);
}

// A write that overlaps the read-ahead block is copied into it, so later reads see it.
void RecordFile::patchBlock(off_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (held_.blockOffset < 0) return;
  // Only the overlap is copied. With the block at 0, 588 bytes written at 131,418 give start
  // 131,418 and end 131,712, so the first 294 bytes go in.
  const off_t start = std::max(offset, held_.blockOffset);
  const off_t end =
      std::min(offset + static_cast<off_t>(count), held_.blockOffset + static_cast<off_t>(kBlockBytes));
  if (start >= end) return;
  std::memcpy(held_.block.data() + (start - held_.blockOffset), bytes + (start - offset),
              static_cast<std::size_t>(end - start));
}

void RecordFile::readBytes(off_t offset, std::uint8_t* buffer, std::size_t count, std::int32_t n) {
  const Transfer got = readAt(fd_.calls(), fd_.get(), buffer, count, offset);
  if (got.error != 0) fail(got.error, cardWords("reading", n));
  // Clears what a short read left, or bytes of the previous block would show past the end of the
  // file.
  std::memset(buffer + got.bytes, 0, count - got.bytes);
}

void RecordFile::writeBytes(off_t offset, const std::uint8_t* buffer, std::size_t count, std::int32_t n) {
  const Transfer put = writeAt(fd_.calls(), fd_.get(), buffer, count, offset);
  if (put.error != 0) {
    // Part of the write may have reached the file: the block no longer knows what it holds.
    held_.blockOffset = -1;
    fail(put.error, cardWords("writing", n));
  }
  patchBlock(offset, buffer, count);
}

void RecordFile::write(std::int32_t n, const CardRecord& card) {
  checkRecordNumber(n, "writing");
  flush();
  const auto bytes = encodeCard(card);
  writeBytes(offsetOf(n), bytes.data(), bytes.size(), n);
  held_.lastRecord = n;
}

void RecordFile::writeSequence(std::int32_t n, std::int32_t sequence) {
  checkRecordNumber(n, "writing");
  flush();
  CardRecord card;
  card.sequence = sequence;
  const auto bytes = encodeCard(card);
  // Only the sequence bytes of this otherwise default card are written, so the record's other
  // fields stay as they are in the file.
  writeBytes(offsetOf(n), bytes.data(), kSequenceSize, n);
  held_.lastRecord = n;
}

void RecordFile::writeNext(const CardRecord& card) {
  // Checked first because adding 1 to INT32_MAX would overflow.
  if (held_.lastRecord == INT32_MAX) {
    throw FileError("Bad record number", path_.filename().string() + ": writing past the last card number");
  }
  const std::int32_t n = held_.lastRecord + 1;
  if (held_.pendingBytes == 0) {
    held_.pending.resize(kBlockBytes);
    held_.pendingOffset = offsetOf(n);
  }
  encodeCardInto(card, held_.pending.data() + held_.pendingBytes);
  held_.pendingBytes += kRecordSize;
  held_.lastRecord = n;
  // A block is a whole number of records, so the 448th held record meets this exactly and the next
  // cannot run past the buffer.
  if (held_.pendingBytes == kBlockBytes) flush();
}

void RecordFile::flush() {
  if (held_.pendingBytes == 0) return;
  // Needed only for the error message: offset 131,712 gives record 449.
  const auto first = static_cast<std::int32_t>(held_.pendingOffset / static_cast<off_t>(kRecordSize) + 1);
  // A failed write drops what was held back: it is not tried again on the way out.
  const std::size_t count = std::exchange(held_.pendingBytes, 0);
  writeBytes(held_.pendingOffset, held_.pending.data(), count, first);
}

void RecordFile::sync() {
  // fsync covers only what has reached the kernel, so the held records must be written first.
  flush();
  if (retryInterrupted([&] { return fd_.calls().fsync(fd_.get()); }) < 0) fail(errno, "saving to disk");
}

void RecordFile::syncData() {
  flush();
  if (retryInterrupted([&] { return fd_.calls().fdatasync(fd_.get()); }) < 0) fail(errno, "saving to disk");
}

bool RecordFile::tryLock() {
  if (retryInterrupted([&] { return fd_.calls().flock(fd_.get(), LOCK_EX | LOCK_NB); }) == 0) return true;
  // LOCK_NB makes a lock held elsewhere fail with this error instead of waiting.
  if (errno == EWOULDBLOCK) return false;
  fail(errno, "locking");
}

}  // namespace tf
