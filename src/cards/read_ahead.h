// Reading ahead of a walk down a file, which the kernel's own read-ahead (made for walks up) does
// not help: advice to the kernel before each block, and for a scan two threads that read the
// stretch below it into the page cache.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "os/system_calls.h"

namespace tf {

// Every signal blocked on the calling thread while it lives, so that a thread started meanwhile
// takes none: the program's handlers restore the terminal on the main thread.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

class ReadAheadThread;

// What a file remembers of the walk over it between two blocks: the block loaded last, to tell a
// walk down, and the lowest offset read ahead from for it.
class ReadAhead {
 public:
  // A scan's threads read the stretch below it in pieces of at most this many bytes, the nearest
  // first, each from its start up.
  static constexpr off_t kLargestPiece = off_t{16} << 20;

  // The block at `blockStart` is about to be read: a walk down has the stretch below it read
  // ahead, by `thread` when the walk has one that runs, else by advice to the kernel. A walk up,
  // or a jump, starts the read-ahead afresh.
  void beforeLoading(const Descriptor& fd, off_t blockStart, ReadAheadThread* thread);

 private:
  friend class ReadAheadThread;
  void adviseBelow(const Descriptor& fd, off_t blockStart);

  off_t lastLoaded_ = -1;
  off_t askedFrom_ = -1;
};

// Reads the stretch below a walk down the file into the page cache from threads of their own,
// ahead of the walk. Asked for with POSIX_FADV_WILLNEED, the kernel fills the cache page by page
// in the asker's time, which in the walk's own thread came on top of its copying; a plain read
// forward through each piece (one byte a page, on a descriptor of its own, so that the walk's
// reads do not spoil the kernel's sequential read-ahead) is read ahead in large pieces by the
// kernel itself, as for `cat`. Two readers take the pieces in turn: each new piece starts the
// kernel's read-ahead window small again, and with two pieces in flight the disk never waits for
// that. The threads live for one scan only, so none is left while the program waits at a prompt
// or writes; they read nothing into the file's read-ahead block.
class ReadAheadThread {
 public:
  // `state` is the file's record of the walk; it is brought up to date when the threads stop.
  ReadAheadThread(const Descriptor& fd, ReadAhead& state) : fd_(&fd), state_(&state) {}
  ReadAheadThread(const ReadAheadThread&) = delete;
  ReadAheadThread& operator=(const ReadAheadThread&) = delete;
  ~ReadAheadThread() { stop(); }

  // The walk is about to read the block at `blockStart`, below the one before: starts the threads
  // on the first call, wakes them when there is room for another piece, and waits while they have
  // not yet read ahead the piece that holds this block. False when no thread could be started.
  bool follow(off_t blockStart);

 private:
  void start(off_t blockStart);
  void run();
  // Brings the piece from `from` to `to` into the page cache; false when a read failed or the
  // thread was stopped before the end.
  bool readPiece(int own, off_t from, off_t to) const;
  void stop();
  bool due() const;

  const Descriptor* fd_;
  ReadAhead* state_;
  std::mutex mutex_;
  // The threads wait on wake_ for the walk to move down; the walk on asked_ for the threads.
  std::condition_variable wake_;
  std::condition_variable asked_;
  off_t position_ = -1;
  // Everything from askedFrom_ up has been read ahead; the pieces from claimedFrom_ up are taken.
  off_t askedFrom_ = -1;
  off_t claimedFrom_ = -1;
  off_t piece_ = 0;
  // Pieces read while one above them is still being read: their end to their start.
  std::map<off_t, off_t> done_;
  // Also read without the lock, so that a stop does not wait for a piece to be read whole.
  std::atomic<bool> stopping_ = false;
  bool failed_ = false;
  std::array<std::thread, 2> threads_;
};

}  // namespace tf
