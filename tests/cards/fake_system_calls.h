// A programmable stand-in for the system calls of a RecordFile: interruptions, short transfers and
// failures on every descriptor but one.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "cards/record_file.h"

namespace tf::testing::fake {

// Each call fails once with EINTR before it is let through.
inline bool interrupt = false;
// When above 0, a transfer moves at most this many bytes per call.
inline std::size_t chunk = 0;
// Calls on this descriptor never fail (the card file, when the temporary file is the one to fail).
inline int spared = -1;
// When not 0, every pwrite (or fsync) on a descriptor other than `spared` fails with this number.
inline int pwriteError = 0;
inline int fsyncError = 0;
// This many pwrite calls on other descriptors succeed before pwriteError strikes.
inline int pwritesBeforeError = 0;
// pwrite reports 0 bytes written, as no real file would.
inline bool pwriteWritesNothing = false;
// What happened: "pwrite <fd>", "fsync <fd>", "fdatasync <fd>", and the EINTRs given.
inline std::vector<std::string> log;
inline int interruptions = 0;

inline void reset() {
  interrupt = false;
  chunk = 0;
  spared = -1;
  pwriteError = 0;
  fsyncError = 0;
  pwritesBeforeError = 0;
  pwriteWritesNothing = false;
  log.clear();
  interruptions = 0;
}

// True (with errno set) when this call is to be interrupted: every other call while `interrupt`.
inline bool interrupted() {
  static bool letThrough = false;
  if (!interrupt) return false;
  letThrough = !letThrough;
  if (!letThrough) return false;
  ++interruptions;
  errno = EINTR;
  return true;
}

inline std::size_t limited(std::size_t count) { return chunk > 0 ? std::min(count, chunk) : count; }

inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (interrupted()) return -1;
  return ::pread(fd, buffer, limited(count), offset);
}

inline ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (interrupted()) return -1;
  log.push_back("pwrite " + std::to_string(fd));
  if (fd != spared && pwriteWritesNothing) return 0;
  if (fd != spared && pwriteError != 0 && pwritesBeforeError-- <= 0) {
    errno = pwriteError;
    return -1;
  }
  return ::pwrite(fd, buffer, limited(count), offset);
}

inline int fsync(int fd) {
  if (interrupted()) return -1;
  log.push_back("fsync " + std::to_string(fd));
  if (fd != spared && fsyncError != 0) {
    errno = fsyncError;
    return -1;
  }
  return ::fsync(fd);
}

inline int fdatasync(int fd) {
  if (interrupted()) return -1;
  log.push_back("fdatasync " + std::to_string(fd));
  if (fd != spared && fsyncError != 0) {
    errno = fsyncError;
    return -1;
  }
  return ::fdatasync(fd);
}

inline const SystemCalls calls{pread, pwrite, fsync, fdatasync};

// Puts the fake back as it was when a test ends.
struct Reset {
  Reset() { reset(); }
  ~Reset() { reset(); }
};

}  // namespace tf::testing::fake
