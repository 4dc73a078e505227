/*
 * Fills the table of system calls with the platform's own functions, for callers that supply no
 * table of their own.
 */
#include "cards/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace tf {

const SystemCalls& realSystemCalls() {
  // Built once, on the first call, and kept until the program ends, so the reference may be
  // stored. A lambda wraps open because the variadic function does not match the table's
  // three-argument pointer.
  static const SystemCalls calls{
      .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      .close = ::close,
      .pread = ::pread,
      .pwrite = ::pwrite,
      .fsync = ::fsync,
      .fdatasync = ::fdatasync,
      .fstat = [](int fd, struct stat* status) { return ::fstat(fd, status); },
      .stat = [](const char* path, struct stat* status) { return ::stat(path, status); },
      .lstat = [](const char* path, struct stat* status) { return ::lstat(path, status); },
      .flock = ::flock,
      .rename = ::rename,
      .unlink = ::unlink,
      .ftruncate = ::ftruncate,
      .fchmod = ::fchmod,
      .fchown = ::fchown,
      .readlink = ::readlink,
      .fadvise = ::posix_fadvise,
  };
  return calls;
}

}  // namespace tf
