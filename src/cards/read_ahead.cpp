#include "cards/read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace tf {

namespace {

// A walk down the file card by card, or one skipping stretches, keeps the kernel reading this far
// below it, asked for in pieces of kAdvicePiece, the nearest first: many large reads in flight
// for the disk instead of one small read per block, and the next block the walk needs is among
// the first to arrive.
constexpr off_t kReadAheadBytes = off_t{16} << 20;
constexpr off_t kAdvicePiece = off_t{1} << 20;
// A scan's read-ahead threads keep this far below it, read in pieces that start at
// kFirstThreadPiece and double up to ReadAhead::kLargestPiece: a card found near the start of the
// walk waits for one small piece, a long walk has the kernel reading large ones.
constexpr off_t kThreadAheadBytes = off_t{64} << 20;
constexpr off_t kFirstThreadPiece = off_t{4} << 20;

}  // namespace

void ReadAhead::beforeLoading(const Descriptor& fd, off_t blockStart, ReadAheadThread* thread) {
  const bool walkingDown = lastLoaded_ >= 0 && blockStart < lastLoaded_;
  if (!walkingDown) askedFrom_ = -1;
  if (walkingDown && !(thread && thread->follow(blockStart))) adviseBelow(fd, blockStart);
  lastLoaded_ = blockStart;
}

// Asks the kernel to read the next stretch below a walk down the file; only advice, so a refusal
// changes nothing.
void ReadAhead::adviseBelow(const Descriptor& fd, off_t blockStart) {
  if (askedFrom_ < 0 || askedFrom_ > blockStart) askedFrom_ = blockStart;
  while (askedFrom_ > 0 && blockStart - askedFrom_ < kReadAheadBytes) {
    const off_t from = std::max<off_t>(0, askedFrom_ - kAdvicePiece);
    fd.calls().fadvise(fd.get(), from, askedFrom_ - from, POSIX_FADV_WILLNEED);
    askedFrom_ = from;
  }
}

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

// True when the stretch read ahead falls a whole piece short of the full distance.
bool ReadAheadThread::due() const {
  return claimedFrom_ > 0 && position_ - claimedFrom_ <= kThreadAheadBytes - ReadAhead::kLargestPiece;
}

// Goes on from what this walk had read ahead already, when that covers the block.
void ReadAheadThread::start(off_t blockStart) {
  const off_t before = state_->askedFrom_;
  askedFrom_ = before >= 0 && before <= blockStart ? before : blockStart;
  claimedFrom_ = askedFrom_;
  piece_ = kFirstThreadPiece;
  const SignalsBlocked blocked;  // the threads take no signal
  for (std::thread& thread : threads_) {
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      failed_ = !threads_[0].joinable();  // read-ahead is only a help: the walk asks for it itself
      break;
    }
  }
}

// Reads ahead the next piece below whenever there is room for one, the nearest first. Without a
// descriptor of its own (no /proc) it asks with POSIX_FADV_WILLNEED; a read that fails ends the
// read-ahead, and the walk then meets the failure itself.
void ReadAheadThread::run() {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_->get());
  const Descriptor own = openRetrying(fd_->calls(), self, O_RDONLY | O_CLOEXEC, 0);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Tops the stretch up to the full distance, then sleeps until the walk has used a piece.
    if (claimedFrom_ <= 0 || position_ - claimedFrom_ >= kThreadAheadBytes) {
      wake_.wait(lock);
      continue;
    }
    const off_t to = claimedFrom_;
    const off_t from = std::max<off_t>(0, to - piece_);
    piece_ = std::min(2 * piece_, ReadAhead::kLargestPiece);
    claimedFrom_ = from;
    lock.unlock();
    bool read = true;
    if (own.isOpen()) {
      read = readPiece(own.get(), from, to);
    } else {
      fd_->calls().fadvise(fd_->get(), from, to - from, POSIX_FADV_WILLNEED);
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
}

bool ReadAheadThread::readPiece(int own, off_t from, off_t to) const {
  // A piece already in the page cache (the usual case: a scan of a file read before) is passed
  // over: a read a page of it would only take processor time from the walk. The walk's own
  // descriptor is asked, being open for writing, so the kernel tells the truth about it.
  const SystemCalls& calls = fd_->calls();
  if (calls.resident(fd_->get(), from, to - from) == 1) return true;
  static const off_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  char byte = 0;
  for (off_t at = from; at < to; at += page) {
    if (stopping_.load(std::memory_order_relaxed)) return false;
    if (retryInterrupted([&] { return calls.pread(own, &byte, 1, at); }) < 0) return false;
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
  state_->askedFrom_ = askedFrom_;
}

}  // namespace tf
